// The exports opened in the spreadsheet programs the README names: the item
// ledger and the general ledger as DIF files and as worksheets read back by
// LibreOffice Calc and by Gnumeric with every row and value, the worksheets'
// totals shown, and a price typed as 3.10 read back equal to 3.1; the payroll
// ledger read back by Gnumeric.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "export_company.h"
#include "spreadsheet_readers.h"
#include "worksheet_records.h"

namespace {

using exchange_test::ExportTest;
using exchange_test::Grid;
namespace fs = std::filesystem;

// A value a file holds: a number, or a text.
struct Value {
  bool is_number = false;
  double number = 0;
  std::string text;
};

// The data rows of a DIF file: after each BOT the items up to the next BOT
// or EOD, numbers (type 0) and strings (type 1, between quotation marks).
std::vector<std::vector<Value>> dif_rows(const std::string& file) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < file.size();) {
    const size_t end = file.find("\r\n", at);
    lines.push_back(file.substr(at, end - at));
    at = end == std::string::npos ? file.size() : end + 2;
  }
  std::vector<std::vector<Value>> rows;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& head = lines[i];
    if (head == "-1,0" && lines[i + 1] == "BOT") {
      rows.emplace_back();
    } else if (!rows.empty() && head.rfind("0,", 0) == 0 && lines[i + 1] == "V") {
      rows.back().push_back({true, std::strtod(head.c_str() + 2, nullptr), {}});
    } else if (!rows.empty() && head == "1,0") {
      const std::string& s = lines[i + 1];
      rows.back().push_back({false, 0, s.size() >= 2 ? s.substr(1, s.size() - 2) : s});
    } else {
      continue;
    }
    ++i;
  }
  return rows;
}

struct SheetCell {
  int row, column;
  Value value;
};

// The cells of a worksheet file: labels without their alignment prefix,
// integers and numbers; FORMULA cells apart.
void sheet_cells(const std::vector<uint8_t>& file, std::vector<SheetCell>& cells,
                 std::vector<SheetCell>& formulas) {
  using namespace exchange_test::wks_op;
  for (const exchange_test::WksRecord& r : exchange_test::records(file)) {
    if (r.op == label) {
      const std::string text(r.body.begin() + 6, r.body.end() - 1);
      cells.push_back({r.row(), r.column(), {false, 0, text}});
    } else if (r.op == integer) {
      cells.push_back({r.row(), r.column(), {true, double(int16_t(r.body[5] | r.body[6] << 8)), {}}});
    } else if (r.op == number) {
      cells.push_back({r.row(), r.column(), {true, r.number(), {}}});
    } else if (r.op == formula) {
      formulas.push_back({r.row(), r.column(), {true, r.number(), {}}});
    }
  }
}

std::string at(const Grid& g, int row, int column) {
  if (row < 0 || size_t(row) >= g.size() || column < 0 || size_t(column) >= g[size_t(row)].size()) return {};
  return g[size_t(row)][size_t(column)];
}

void expect_read(const Value& v, const std::string& read) {
  if (v.is_number) {
    ASSERT_FALSE(read.empty()) << "expected " << v.number;
    EXPECT_EQ(std::strtod(read.c_str(), nullptr), v.number) << "read \"" << read << "\"";
  } else {
    EXPECT_EQ(read, v.text);
  }
}

class SpreadsheetReadBackTest : public ExportTest {
 protected:
  // The general ledger and the item ledger, each as a DIF file and as a
  // worksheet, with the widget's list price entered as 3.10.
  std::vector<fs::path> export_two_ledgers() {
    with_ga = true;
    widget_list_price = 310;
    command_runs = 2;
    // G/A installed: 1 general ledger, 3 item ledger.
    start(
        "1<Enter>1<Enter><Enter>3<Enter><Enter><F1>"
        "2<Enter>1<Enter><Enter>gl<Enter>3<Enter><Enter>items<Enter><F1>");
    std::vector<fs::path> files;
    for (const char* f : {"G-ACME01.DGL", "I-ACME01.DIL", "GL.WKS", "ITEMS.WKS"}) {
      files.push_back(host(f));
      EXPECT_TRUE(fs::exists(files.back())) << f;
    }
    return files;
  }

  fs::path host(const std::string& name) const { return hm->dos().drive('C')->folder / name; }
  fs::path work() const { return hm->dos().drive('C')->folder / "~readers"; }

  // Every row and value of the file as the reader shows it.
  void expect_read_back(const fs::path& file, const std::string& csv) {
    SCOPED_TRACE(file.filename().string());
    ASSERT_FALSE(csv.empty()) << "the reader could not open the file";
    const Grid grid = exchange_test::parse_csv(csv);
    if (exchange_test::is_dif(file)) {
      const auto rows = dif_rows(exchange_test::read_host_file(file));
      ASSERT_FALSE(rows.empty());
      ASSERT_EQ(grid.size(), rows.size()) << csv;
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
          SCOPED_TRACE(::testing::Message() << "row " << r << " column " << c);
          expect_read(rows[r][c], at(grid, int(r), int(c)));
        }
      return;
    }
    std::vector<SheetCell> cells, formulas;
    sheet_cells(hm->dos().read_all("C:" + file.filename().string()), cells, formulas);
    ASSERT_FALSE(formulas.empty());
    for (const SheetCell& c : cells) {
      SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
      expect_read(c.value, at(grid, c.row, c.column));
    }
    // Each total the sum of the column's numbers above it.
    for (const SheetCell& f : formulas) {
      double sum = 0;
      for (const SheetCell& c : cells)
        if (c.column == f.column && c.row < f.row && c.value.is_number) sum += c.value.number;
      SCOPED_TRACE(::testing::Message() << "total in row " << f.row << " column " << f.column);
      EXPECT_DOUBLE_EQ(std::strtod(at(grid, f.row, f.column).c_str(), nullptr), sum);
    }
  }

  // The widget's list price as the item worksheet reads back, and its total
  // (the readers write every digit of the value they hold).
  static void expect_typed_price(const std::string& items_csv) {
    const Grid grid = exchange_test::parse_csv(items_csv);
    EXPECT_EQ(std::strtod(at(grid, 5, 13).c_str(), nullptr), 3.1);
    EXPECT_EQ(std::strtod(at(grid, 10, 13).c_str(), nullptr), 3.1);
  }
};

TEST_F(SpreadsheetReadBackTest, LibreOfficeCalcReadsBothLedgersInBothFormats) {
  INVCTL_NEED_PROGRAM("soffice");
  const std::vector<fs::path> files = export_two_ledgers();
  const std::map<std::string, std::string> csv = exchange_test::libreoffice_csv(files, work());
  for (const fs::path& f : files) {
    const auto it = csv.find(f.filename().string());
    expect_read_back(f, it == csv.end() ? std::string() : it->second);
  }
  const auto items = csv.find("ITEMS.WKS");
  ASSERT_NE(items, csv.end());
  expect_typed_price(items->second);
}

TEST_F(SpreadsheetReadBackTest, GnumericReadsBothLedgersInBothFormats) {
  INVCTL_NEED_PROGRAM("ssconvert");
  for (const fs::path& f : export_two_ledgers()) {
    const std::string csv = exchange_test::gnumeric_csv(f, work());
    expect_read_back(f, csv);
    if (f.filename() == "ITEMS.WKS") expect_typed_price(csv);
  }
}

// A spreadsheet program reads the payroll ledger back, where one is
// installed (Gnumeric's ssconvert reads both DIF and worksheet files).
struct SpreadsheetRead {
  const char* keys;
  const char* file;
  const char* importer;
};
class SpreadsheetReadTest : public ExportTest, public ::testing::WithParamInterface<SpreadsheetRead> {};

TEST_P(SpreadsheetReadTest, ASpreadsheetReadsThePayrollLedgerBack) {
  INVCTL_NEED_PROGRAM("ssconvert");
  const SpreadsheetRead& c = GetParam();
  with_pr = true;
  start(c.keys);
  const auto host = [&](const char* n) { return (hm->dos().drive('C')->folder / n).string(); };
  const std::string cmd = std::string("ssconvert --export-type=Gnumeric_stf:stf_csv --import-type=") +
                          c.importer + " '" + host(c.file) + "' '" + host("PAYCSV.CSV") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<uint8_t> csv = hm->dos().read_all("C:PAYCSV.CSV");
  const std::string t(csv.begin(), csv.end());
  EXPECT_NE(t.find("SMITH"), std::string::npos) << t;
  // The worksheet holds the salary and the rate as typed.
  EXPECT_NE(t.find(",1234.5"), std::string::npos) << t;
  EXPECT_NE(t.find(",12.34"), std::string::npos) << t;
  EXPECT_NE(t.find(",1500"), std::string::npos) << t;
}

INSTANTIATE_TEST_SUITE_P(Formats, SpreadsheetReadTest,
                         ::testing::Values(SpreadsheetRead{"1<Enter>3<Enter><Enter><Enter><F1>",
                                                           "P-ACME01.DEL", "Gnumeric_dif:dif"},
                                           SpreadsheetRead{"2<Enter>3<Enter><Enter>pay<Enter><Enter><F1>",
                                                           "PAY.WKS", "Gnumeric_lotus:lotus"}));

}  // namespace
