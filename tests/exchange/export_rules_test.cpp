// The rules of the export that need no screen: the other modules' numbers,
// the ledgers offered, the DIF lines and the worksheet records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/dif_file.h"
#include "exchange/ledger_rows.h"
#include "exchange/other_module_files.h"
#include "exchange/worksheet_export.h"
#include "exchange/worksheet_file.h"
#include "exchange/worksheet_layout.h"
#include "worksheet_records.h"

namespace {

using namespace exchange;

// Blanks are dropped before the digits are paired, so they only group the expected bytes for
// reading. An odd digit at the end is ignored.
std::vector<uint8_t> hex(std::string_view text) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// One negative part makes the combined magnitude negative, not just its own share: 0, -1, 5 is
// -(32767 + 5) = -32772 and not -32762.
TEST(OtherModuleFiles, TripleNumberMakesTheWholeValueNegative) {
  EXPECT_EQ(triple_number(0, -1, 5), -(1.0 * 32767 + 5));
  EXPECT_EQ(triple_number(1, 2, 3), 32767.0 * 32767 + 2 * 32767 + 3);
  EXPECT_EQ(triple_number(-1, 0, 7), -(32767.0 * 32767 + 7));
  EXPECT_EQ(triple_number(0, 0, 0), 0);
}

// Zero means no phone. The leading 1 is dropped in both lengths, and an area code is set off with
// a slash.
TEST(OtherModuleFiles, PhoneTextByLength) {
  EXPECT_EQ(phone_text(0), "");
  EXPECT_EQ(phone_text(15551234), "555-1234");
  EXPECT_EQ(phone_text(12125551234.0), "212/555-1234");
}

// Keys are stored in signed 16-bit words, so those above 32767 come in negative: -2 is FFFE hex,
// or 65534. The key is returned as stored, without halving: 84 stays 84.
TEST(OtherModuleFiles, NegativeIndexKeysReadUnsigned) {
  EXPECT_EQ(index_key_value(int16_t(-2)), 65534);
  EXPECT_EQ(index_key_value(84), 84);
}

TEST(OtherModuleFiles, StoredPasswordOfLine1) {
  // The literal is split after each \x14 because a hex escape takes in every hex digit that
  // follows; the A of ABCDEF would otherwise become part of it.
  EXPECT_EQ(stored_password_of_line1("ACME\x14"
                                     "ABCDEF\x14"
                                     "R1"),
            "ABCDEF");
}

// Reduces the offer to its shown names in their order, so the comparisons below check the sequence
// as well as the choice.
std::vector<std::string> names(const InstalledModules& m) {
  std::vector<std::string> out;
  for (const OfferedLedger& o : offered_ledgers(m)) out.push_back(o.shown_name);
  return out;
}

// A ledger that several modules could supply is offered once. With G/A and A/R installed, A/R
// supplies the customers while G/A still supplies employees and vendors; with G/A and I/C, the
// customers come from G/A.
TEST(OfferedLedgers, SupplyingModuleFollowsWhatIsInstalled) {
  // G/A, A/R, I/C, J/C, P/R, A/P
  EXPECT_EQ(names({false, false, true, false, false, false}),
            (std::vector<std::string>{"I/C Customer List", "I/C-Inventory Item Ledger", "I/C Vendor List"}));
  EXPECT_EQ(names({true, true, false, false, false, false}),
            (std::vector<std::string>{"G/A-General Ledger", "A/R Customer Ledger", "G/A Employee Ledger",
                                      "G/A Vendor Ledger"}));
  EXPECT_EQ(names({false, false, false, false, true, true}),
            (std::vector<std::string>{"P/R Employee Ledger", "A/P Vendor Ledger"}));
  EXPECT_TRUE(names({}).empty());
  const auto grid = offered_ledgers({true, false, true, false, false, false});
  // The grid names have a blank after the module where the shown names of the general and item
  // ledgers have a hyphen.
  EXPECT_EQ(grid[0].grid_shown_name, "G/A General Ledger");
  EXPECT_EQ(grid[1].grid_shown_name, "G/A Customer Ledger");
  EXPECT_EQ(grid[2].grid_shown_name, "I/C Inventory Item Ledger");
}

// For types 41, 42, 61 and 62 the department is the last digit, with 0 read as 10: 4013 gives 3
// and 4010 gives 10. The cases of other types give department 0, even 9999 with its last digit 9.
TEST(GeneralLedgerRules, DepartmentAndAccountType) {
  struct Case {
    int number, department, type;
  };
  for (const Case& c :
       {Case{4010, 10, 41}, Case{4013, 3, 41}, Case{3500, 0, 31}, Case{9999, 0, 43}, Case{8200, 10, 42},
        Case{8202, 2, 42}, Case{1000, 0, 11}, Case{1799, 0, 12}, Case{2600, 0, 22}, Case{8500, 10, 62},
        Case{999, 0, 0}, Case{9998, 8, 62}, Case{6000, 10, 61}}) {
    EXPECT_EQ(ga_department(c.number), c.department) << c.number;
    EXPECT_EQ(ga_account_type(c.number), c.type) << c.number;
  }
}

// The header states the row count (TUPLES) and column count (VECTORS) ahead of the data, so the
// rows must be counted before anything is written. Amounts go out in whole cents here: -1250 is
// written as -1250, whereas the worksheet cells further down hold decimal values.
TEST(DifLines, HeaderRowsAndEnd) {
  EXPECT_EQ(dif_file_name('B', "G-", "ACME01", "GL"), "B:G-ACME01.DGL");
  EXPECT_EQ(dif_header_lines("Title", 12, {"A", "B"}),
            (std::vector<std::string>{"TABLE", "0,1", "\"Title\"", "TUPLES", "0,12", "\"\"", "VECTORS", "0,2",
                                      "\"\"", "LABEL", "1,0", "\"A\"", "LABEL", "2,0", "\"B\"", "DATA", "0,0",
                                      "\"\""}));
  // Every string goes between quotation marks, blanks and a quotation mark
  // inside kept; numbers lose every blank.
  EXPECT_EQ(dif_row_lines({text_cell("Cash"), amount_cell(-1250), integer_cell(1000), quantity_cell(1.5),
                           text_cell("12\" PIPE  "), text_cell("")}),
            (std::vector<std::string>{"-1,0", "BOT", "1,0", "\"Cash\"", "0,-1250", "V", "0,1000", "V",
                                      "0,1.5", "V", "1,0", "\"12\" PIPE  \"", "1,0", "\"\""}));
  // The end mark opens with the same -1,0 line as a row; only the word after it tells EOD from
  // BOT.
  EXPECT_EQ(dif_end_lines(), (std::vector<std::string>{"-1,0", "EOD"}));
}

// Seven characters at most leaves room for one digit within the eight of a DOS file name. File 0
// gets no digit, file 2 gets a 2.
TEST(WorksheetNames, FileNameRule) {
  for (const char* ok : {"ACME", "ACME_1", "A", "1234567"}) EXPECT_TRUE(worksheet_name_valid(ok)) << ok;
  for (const char* bad : {"", "AC.ME", "ACME-1", "ABCDEFGH", "A B", "A[B"})
    EXPECT_FALSE(worksheet_name_valid(bad)) << bad;
  EXPECT_EQ(worksheet_file_name("B:ACME", 0), "B:ACME.WKS");
  EXPECT_EQ(worksheet_file_name("B:ACME", 2), "B:ACME2.WKS");
}

// Each record is a type word, a length word and the body, with low bytes first. The length counts
// the body only, so a changed field changes the length too.
TEST(WorksheetRecords, GoldenBytes) {
  EXPECT_EQ(wks::bof(), hex("0000 0200 0404"));
  EXPECT_EQ(wks::eof(), hex("0100 0000"));
  EXPECT_EQ(wks::window1(), hex("0700 1F00 0200 0500 71 00 0600 0400 1400 0200 0500 0200 0500 0000 0000 "
                                "0400 0400 4800 00"));
  EXPECT_EQ(wks::colw1(3, 18), hex("0800 0300 0300 12"));
  // Length 7 is a format byte, column, row and a 16-bit value; -2 is stored as FE FF.
  EXPECT_EQ(wks::integer(0, 5, -2), hex("0D00 0700 00 0000 0500 FEFF"));
  EXPECT_EQ(wks::number(0x22, 2, 6, 1.5), hex("0E00 0D00 22 0200 0600 000000000000F83F"));
  // Length 10 is the format byte, column, row, the alignment character 27 hex, three characters of
  // text and the closing zero.
  EXPECT_EQ(wks::label('\'', 1, 2, "No."), hex("0F00 0A00 75 0100 0200 27 4E6F2E 00"));
  // The 17-character name is cut to 15 and closed with a zero. The range after it is column 2,
  // rows 5 to 7.
  EXPECT_EQ(wks::name("Balance Forward X", 2, 5, 7),
            hex("0B00 1800 42616C616E636520466F7277617264 00 0200 0500 0200 0700"));
  // 254 rows: the totals sit at row 5 + 254 + 3; the range starts at row 4;
  // the formula holds its total, 1.5.
  EXPECT_EQ(wks::sum_formula(0x22, 2, 262, 1.5),
            hex("1000 1B00 22 0200 0601 000000000000F83F 0C00 02 0080 FEBE 0080 FEBF 50 01 03"));
}

// Every number cell holds the nearest double of its decimal value (a price
// of 3.10 is the double 3.1, which a spreadsheet finds equal to 3.1), and
// every SUM formula the total it gives, for readers that show stored values.
TEST(WorksheetCells, NumbersAreTheirDecimalValuesAndTotalsTheirColumnsSums) {
  // The layout has six columns and each row below gives six cells in the same order. Three data
  // rows stay under rows_per_file.
  WorksheetLayout layout;
  layout.rows_per_file = 10;
  layout.columns = {{"", "No.", 5},    {"", "Name", 10},        {"$", "Price", 18},
                    {"$", "Rate", 12}, {"Hours", "\xAFMTD", 8}, {"", "On Hand", 8}};
  // The cell kinds scale differently: amount_cell(310) is 3.10 and hundredths_cell(1850) is 18.5,
  // while typed_amount_cell takes the decimal value itself with its number of places.
  const std::vector<std::vector<Cell>> rows = {
      {integer_cell(1), text_cell("A"), amount_cell(310), typed_amount_cell(12.345, 3), hundredths_cell(1850),
       quantity_cell(7)},
      {integer_cell(2), text_cell("B"), amount_cell(220), typed_amount_cell(0.1, 3), hundredths_cell(5),
       quantity_cell(3)},
      {integer_cell(3), text_cell("C"), amount_cell(-12345), typed_amount_cell(3.3, 3), hundredths_cell(0),
       quantity_cell(-1)}};
  // The finished bytes are parsed back into records, so the checks see what a spreadsheet would
  // read. Columns and rows count from 0, and the first data row is 5.
  const std::vector<exchange_test::WksRecord> rs =
      exchange_test::records(worksheet_bytes("T", layout, true, rows, 3));
  struct Case {
    int column, row;
    double value;
  };
  for (const Case& c :
       {Case{2, 5, 3.1}, Case{2, 6, 2.2}, Case{2, 7, -123.45}, Case{3, 5, 12.345}, Case{3, 6, 0.1},
        Case{3, 7, 3.3}, Case{4, 5, 18.5}, Case{4, 6, 0.05}, Case{5, 5, 7}}) {
    SCOPED_TRACE(::testing::Message() << "column " << c.column << " row " << c.row);
    const exchange_test::WksRecord* r =
        exchange_test::cell_at(rs, exchange_test::wks_op::number, c.column, c.row);
    ASSERT_TRUE(r);
    // An exact comparison on purpose of the rule above: a value off by its last binary digit
    // fails.
    EXPECT_EQ(r->number(), c.value);
  }
  // The totals sit two rows below the "=" row, which leaves a row free under
  // the last data row (7): 3.10 + 2.20 - 123.45 and 12.345 + 0.100 + 3.300, each the nearest
  // double of the decimal sum.
  for (const Case& c : {Case{2, 11, -118.15}, Case{3, 11, 15.745}}) {
    SCOPED_TRACE(::testing::Message() << "total of column " << c.column);
    const exchange_test::WksRecord* r =
        exchange_test::cell_at(rs, exchange_test::wks_op::formula, c.column, c.row);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->number(), c.value);
  }
  // The hours column has numbers but gets no total; in this layout the two columns headed $ have
  // one.
  EXPECT_EQ(exchange_test::cell_at(rs, exchange_test::wks_op::formula, 4, 11), nullptr);
}

// Each ledger's table of columns: the DIF columns the labels name, and every
// column of the worksheet layout filled exactly once.
TEST(LedgerColumns, EveryKindFillsItsDifLabelsAndEachWorksheetColumnOnce) {
  // One line per ledger kind and variant. The expected DIF count stays at 26 however many employee
  // accounts are kept, while A/R drops from 20 to 17 columns without open items.
  struct Case {
    const char* name;
    LedgerKind kind;
    bool open_item;
    int employee_accounts;
    size_t dif_columns;
  };
  for (const Case& c : {Case{"general ledger", LedgerKind::ga_general, true, 0, 8},
                        Case{"G/A customers", LedgerKind::ga_customers, true, 0, 5},
                        Case{"G/A vendors", LedgerKind::ga_vendors, true, 0, 5},
                        Case{"G/A employees, none kept", LedgerKind::ga_employees, true, 0, 26},
                        Case{"G/A employees, three kept", LedgerKind::ga_employees, true, 3, 26},
                        Case{"G/A employees, eight kept", LedgerKind::ga_employees, true, 8, 26},
                        Case{"A/R open item", LedgerKind::ar_customers, true, 0, 20},
                        Case{"A/R balance forward", LedgerKind::ar_customers, false, 0, 17},
                        Case{"items", LedgerKind::ic_items, true, 0, 37},
                        Case{"P/R employees", LedgerKind::pr_employees, true, 0, 66},
                        Case{"A/P vendors", LedgerKind::ap_vendors, true, 0, 19},
                        Case{"I/C customers", LedgerKind::ic_customers, true, 0, 8},
                        Case{"I/C vendors", LedgerKind::ic_vendors, true, 0, 8}}) {
    SCOPED_TRACE(c.name);
    const std::vector<LedgerColumn> columns = blank_columns(c.kind, c.open_item, c.employee_accounts);
    // The layout takes the account names, so their number must equal the employee_accounts given
    // to blank_columns, or the two column counts would not agree.
    const std::vector<std::string> names(size_t(c.employee_accounts), "Account");
    const size_t sheet_columns = worksheet_layout(c.kind, c.open_item, {30, 60, 90}, names).columns.size();
    std::vector<int> filled(sheet_columns, 0);
    size_t dif = 0;
    for (const LedgerColumn& col : columns) {
      // A label and a DIF value belong together: a column that has one without the other would
      // shift the labels against the data.
      EXPECT_EQ(col.label.empty(), !col.dif.has_value()) << col.label;
      if (col.dif) ++dif;
      // Columns that exist only in the DIF file are passed over before the range checks, which
      // apply to real worksheet positions.
      if (col.sheet == no_sheet) continue;
      EXPECT_TRUE(col.dif || col.wks) << col.sheet;
      // The two assertions end the test before a wrong position is used as an index into filled.
      ASSERT_GE(col.sheet, 0);
      ASSERT_LT(size_t(col.sheet), sheet_columns) << col.label;
      ++filled[size_t(col.sheet)];
    }
    EXPECT_EQ(dif, c.dif_columns);
    EXPECT_EQ(dif_labels(c.kind, c.open_item).size(), c.dif_columns);
    // A 0 here is a worksheet column nothing fills, and a 2 is one that two table entries both
    // claim.
    for (size_t i = 0; i < sheet_columns; ++i) EXPECT_EQ(filled[i], 1) << "worksheet column " << i;
    EXPECT_EQ(row_of(columns).wks.size(), sheet_columns);
  }
}

// A name joins the two heading lines with a blank, or directly when the first ends in a hyphen,
// leaves out $ and the AF hex character, and is cut to 15 characters.
TEST(WorksheetLayouts, ColumnNamesAndShapes) {
  EXPECT_EQ(column_name({"Cate-", "gory", 5}), "Category");
  EXPECT_EQ(column_name({"", "Account Name", 28}), "Account Name");
  // The cut falls right after a blank, which stays: 5 + 1 + 8 + 1 characters make 15.
  EXPECT_EQ(column_name({"$Total", "Extended Cost", 18}), "Total Extended ");
  EXPECT_EQ(column_name({"\xAFReorder", "Quantity", 9}), "Reorder Quantit");
  const WorksheetLayout items = worksheet_layout(LedgerKind::ic_items);
  // The number of rows per file depends on the ledger: 500 for items against 1800 for the general
  // ledger.
  EXPECT_EQ(items.rows_per_file, 500);
  EXPECT_EQ(items.columns.size(), 37u);
  EXPECT_EQ(items.columns.back().width, 10);
  EXPECT_EQ(worksheet_layout(LedgerKind::ga_general).columns.size(), 8u);
  EXPECT_EQ(worksheet_layout(LedgerKind::ga_general).rows_per_file, 1800);
  EXPECT_EQ(worksheet_layout(LedgerKind::ic_vendors).columns[0].first, "Vendor");
  EXPECT_EQ(dif_labels(LedgerKind::ic_items).size(), 37u);
  EXPECT_FALSE(has_totals(LedgerKind::ic_customers));
}

}  // namespace
