// The worksheet layouts of the exported ledgers and the writing of the
// worksheet files: title, column headings and names, the rows, the totals
// block with its SUM formulas.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ledger_rows.h"
#include "exchange/worksheet_file.h"
#include "platform/runtime.h"

namespace exchange {

// A heading text may start with a marker: "$" (a money column, totalled)
// or character 175 (shown right-aligned). Markers never reach the file.
inline constexpr char money_mark = '$';
inline constexpr char right_mark = '\xAF';

struct WorksheetColumn {
  std::string first;   // first heading line
  std::string second;  // second heading line
  int width = 0;
  bool money() const { return first.find(money_mark) != std::string::npos; }
};

struct WorksheetLayout {
  int rows_per_file = 0;
  std::vector<WorksheetColumn> columns;
  // The totals block is written once for each mark, over the columns whose
  // first heading holds it (and no earlier mark): the money columns, and
  // for the payroll ledger also the hours and days.
  std::vector<std::string> totals_marks = {std::string(1, money_mark)};
};

// A/R: `open_item` and the aging days d1 to d3 shape the balance columns.
// G/A employees: one MTD, QTD, YTD group per account name.
WorksheetLayout worksheet_layout(LedgerKind kind, bool open_item = true, std::array<int, 3> aging_days = {},
                                 const std::vector<std::string>& employee_accounts = {});
// Every ledger but the I/C customer and vendor lists gets a totals block.
bool has_totals(LedgerKind kind);

// The column's range name: the two lines joined (a first line ending in "-"
// loses the hyphen, else a blank between), leading markers and blanks
// removed, cut to 15 characters.
std::string column_name(const WorksheetColumn& column);

// The bytes of one worksheet file: `rows` are this file's rows, `all_rows`
// the ledger's rows in all files (for the range names).
wks::Bytes worksheet_bytes(std::string_view title, const WorksheetLayout& layout, bool totals,
                           const std::vector<std::vector<Cell>>& rows, int all_rows);

// The files' names: base + ".WKS", then base + k + ".WKS" for k = 1, 2, ...
std::string worksheet_file_name(std::string_view base, int k);

// The number of files a ledger of `rows` rows needs (at least one).
int worksheet_file_count(LedgerKind kind, int rows);
// Whether every file name of `files` files fits 8 characters: the name
// plus the digits of the last file number. Longer names would have the
// further files' numbers cut off and write over one another.
bool worksheet_names_fit(std::string_view name, int files);

// Writes every file of a ledger from an opened reader in slot 5; `progress`
// is told after every row. Errors go to the caller's trap; `created` names
// the file being written when this writer made it (not when it replaces a
// file that was there), for the caller to erase after a failed write.
void write_worksheet_files(plat::Runtime& rt, std::string_view base, std::string_view title, LedgerKind kind,
                           LedgerReader& reader, const std::function<void(int)>& progress,
                           std::string& created);

}  // namespace exchange
