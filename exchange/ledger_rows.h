// The rows of an exported ledger: what each ledger gives per record, in the
// order and with the cell kinds of the DIF file and of the worksheet.
//
// A ledger is read in one pass through its index (LedgerReader); each record
// becomes a LedgerRow holding the DIF values and the worksheet cells.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/other_module_files.h"
#include "platform/runtime.h"

namespace exchange {

enum class CellKind {
  text,          // left-aligned label
  centred_text,  // centred label
  integer,       // a whole number
  quantity,      // comma format, no decimals
  amount,        // currency: the value in units of the last decimal (cents for 2)
  hundredths,    // fixed format with 2 decimals: the value in hundredths
};

struct Cell {
  CellKind kind = CellKind::text;
  std::string text;
  double value = 0;  // cents for amounts
  int decimals = 2;  // amounts: the decimals shown (the value is in units of the last)
  bool is_text() const { return kind == CellKind::text || kind == CellKind::centred_text; }
};
inline Cell text_cell(std::string t) { return {CellKind::text, std::move(t), 0}; }
inline Cell centred_cell(std::string t) { return {CellKind::centred_text, std::move(t), 0}; }
inline Cell integer_cell(double v) { return {CellKind::integer, {}, v}; }
inline Cell quantity_cell(double v) { return {CellKind::quantity, {}, v}; }
inline Cell amount_cell(double v) { return {CellKind::amount, {}, v}; }
// A typed amount shown with `decimals` decimals (3 for pay rates).
inline Cell typed_amount_cell(double typed, int decimals) {
  double units = typed;
  for (int d = 0; d < decimals; ++d) units *= 10;
  return {CellKind::amount, {}, std::nearbyint(units), decimals};
}
inline Cell hundredths_cell(double v) { return {CellKind::hundredths, {}, v}; }

struct LedgerRow {
  std::vector<Cell> dif;  // DIF order: texts are strings, the rest numbers
  std::vector<Cell> wks;  // worksheet order and kinds
};

// One column of an exported ledger: its DIF label and cell, and its place
// and cell in the worksheet, which orders some columns otherwise and shows
// some values in another form. A column may stand in one file only.
inline constexpr int no_sheet = -1;
struct LedgerColumn {
  std::string label;        // the DIF label; empty: the worksheet only
  std::optional<Cell> dif;  // the DIF cell; none: the worksheet only
  int sheet = no_sheet;     // the worksheet column; no_sheet: the DIF only
  std::optional<Cell> wks;  // the worksheet cell where it differs from the DIF cell
};
// A row from its columns: the DIF cells in table order, the worksheet cells
// at their places.
LedgerRow row_of(const std::vector<LedgerColumn>& columns);

// The kinds of ledger this module can write.
enum class LedgerKind {
  ga_general,
  ga_customers,
  ga_vendors,
  ic_items,
  ic_customers,
  ic_vendors,
  ap_vendors,
  ar_customers,
  ga_employees,
  pr_employees,
};

// The kind of an offered ledger; false when its rows are not built here.
bool ledger_kind_of(const OfferedLedger& ledger, LedgerKind& kind);

// The columns of a kind for a blank record, for their labels and places
// (A/R: `open_item` chooses the balances; G/A employees: the worksheet
// shows `employee_accounts` accounts).
std::vector<LedgerColumn> blank_columns(LedgerKind kind, bool open_item = true, int employee_accounts = 0);
// The DIF column labels of a kind (A/R: `open_item` chooses the set).
std::vector<std::string> dif_labels(LedgerKind kind, bool open_item = true);

// G/A account rules by account number.
int ga_department(int number);    // 4000 <= number < 9999: number MOD 10 (0 read as 10), else 0
int ga_account_type(int number);  // 11 .. 62, 43 for 9999; 0 outside the table

// Reads a ledger: the row count is known after open(), then the rows in
// index order. Files are in slots 1 to 4; close() closes them.
class LedgerReader {
 public:
  LedgerReader(plat::Runtime& rt, LedgerKind kind, std::string data_drive, std::string company)
      : rt_(rt), kind_(kind), drive_(std::move(data_drive)), company_(std::move(company)) {}
  // Reads the status file and index of the supplying module and opens its
  // record files. Errors go to the caller's trap.
  void open();
  int row_count() const { return kind_ == LedgerKind::pr_employees ? employee_count_ : int(entries_.size()); }
  LedgerKind kind() const { return kind_; }
  std::vector<std::string> labels() const { return dif_labels(kind_, ar_open_item_); }
  // A/R: the balance method and the last days of aging periods 1 to 3.
  bool open_item() const { return ar_open_item_; }
  const std::array<int, 3>& aging_days() const { return aging_days_; }
  // G/A employees: the names of the expense accounts exported (at most 8).
  const std::vector<std::string>& employee_accounts() const { return employee_accounts_; }
  LedgerRow row(int i);  // 0-based
  void close();

 private:
  Module supplier() const;
  std::string file(std::string_view extension) const;
  LedgerRow ic_item_row(const IndexPair& e);
  LedgerRow ledger_record_row(const IndexPair& e);
  LedgerRow ap_vendor_row(const IndexPair& e);
  LedgerRow ar_customer_row(const IndexPair& e);
  LedgerRow ga_employee_row(const IndexPair& e);
  LedgerRow pr_employee_row(int employee);
  void open_receivables();
  void open_payroll();
  plat::Runtime& rt_;
  LedgerKind kind_;
  std::string drive_;
  std::string company_;
  std::vector<IndexPair> entries_;
  int branch_count_ = 0;
  bool address_open_ = false;
  bool ar_open_item_ = true;
  double ar_finance_rate_ = 0;
  std::array<int, 3> aging_days_{};
  std::vector<IndexPair> payment_definitions_;
  std::vector<std::string> employee_accounts_;
  int employee_count_ = 0;
};

}  // namespace exchange
