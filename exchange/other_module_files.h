// What the export programs read of the suite's other modules and of this
// module's own files: which modules are installed for a company, their
// configuration (password, the few numbers the export needs), their status
// files (row counts, index sections) and their index images. Nothing here
// writes to another module's files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

namespace exchange {

// The modules in the order of the ledger table; J/C is never looked for.
enum class Module { ga = 1, ar = 2, ic = 3, jc = 4, pr = 5, ap = 6 };

struct LedgerTableRow {
  std::string_view code;         // "GL": the ledger's part of the DIF extension
  std::string_view name;         // C99TAB's spelling
  std::string_view grid_name;    // C99GRID's spelling
  std::string_view prefix;       // the file prefix of its native module
  std::string_view module_name;  // "G/A"
};
inline constexpr std::array<LedgerTableRow, 6> ledger_table = {{
    {"GL", "G/A-General Ledger", "G/A General Ledger", "G-", "G/A"},
    {"CL", "Customer Ledger", "Customer Ledger", "A-", "A/R"},
    {"IL", "I/C-Inventory Item Ledger", "I/C Inventory Item Ledger", "I-", "I/C"},
    {"JL", "J/C-Job Cost Stuff", "J/C Job Cost Stuff", "J-", "J/C"},
    {"EL", "Employee Ledger", "Employee Ledger", "P-", "P/R"},
    {"VL", "Vendor Ledger", "Vendor Ledger", "AP", "A/P"},
}};
inline const LedgerTableRow& ledger_row(Module m) { return ledger_table[size_t(int(m) - 1)]; }
inline std::string_view module_prefix(Module m) { return ledger_row(m).prefix; }
inline std::string_view module_name(Module m) { return ledger_row(m).module_name; }

// A module's file: drive ("B:") + prefix + company code + extension.
std::string module_file(std::string_view drive, Module m, std::string_view company,
                        std::string_view extension);

// The modules installed for a company: index k - 1 for module k.
using InstalledModules = std::array<bool, 6>;
inline bool installed(const InstalledModules& mods, Module m) { return mods[size_t(int(m) - 1)]; }

// One ledger offered for export: the ledger's row and the module that
// supplies it (the name shown tells which).
struct OfferedLedger {
  Module ledger = Module::ga;    // the row of the ledger table
  Module supplier = Module::ga;  // whose files are read
  std::string shown_name;        // "A/R Customer Ledger", "I/C Vendor List"
  std::string grid_shown_name;   // C99GRID's spelling of the same
};
// The ledgers offered, in ledger-table order, with the supplying module of
// the shared ledgers chosen by what is installed.
std::vector<OfferedLedger> offered_ledgers(const InstalledModules& mods);

// 16-bit key of another module's index as a number: a negative word stands
// for its unsigned value.
int index_key_value(int16_t key);

// A/R's three-part number (p1, p2, p3).
double triple_number(int16_t p1, int16_t p2, int16_t p3);
// The customer phone of A/R from its stored value (leading digit 1 before
// the digits): "" for 0, "555-1234", "212/555-1234".
std::string phone_text(double stored);

struct IndexPair {
  int key = 0;  // as index_key_value gives it
  int record = 0;
};
// An index image (".X", ".XX") read whole in file slot 1; entry 0 included.
std::vector<IndexPair> read_index_image(plat::Runtime& rt, std::string_view name);

// A status file of the form: n, n cells, `starts` section starts.
struct ModuleStatus {
  std::vector<double> cells;  // [0] unused; cells 1..n
  std::vector<int> starts;    // section starts 0..
  double cell(int i) const { return i >= 1 && size_t(i) < cells.size() ? cells[size_t(i)] : 0; }
  int start(int k) const { return k >= 0 && size_t(k) < starts.size() ? starts[size_t(k)] : 0; }
  // Entries of section k (from start k to start k + 1).
  int section_size(int k) const { return start(k + 1) - start(k); }
};
// G/A, I/C (8 starts) and A/R (7 starts) status files, in slot 1.
ModuleStatus read_module_status(plat::Runtime& rt, std::string_view name, int starts);

// The A/P status file: a count and that many amounts, then a count and that
// many cells (returned, [0] unused). Cells 14 and 15 bound its vendors.
std::vector<double> read_ap_status_cells(plat::Runtime& rt, std::string_view name);

// A/P vendor records (".10"): two 120-byte records per vendor.
inline constexpr int ap_vendor_record_length = 120;
struct ApVendorRecord {
  std::string name;  // trailing blanks removed, as the address lines and phone
  std::array<std::string, 3> address;
  std::string phone;
  std::array<int16_t, 3> terms{};   // due days, discount days, discount per cent
  std::array<double, 6> amounts{};  // D0 .. D5, cents
};
ApVendorRecord decode_ap_vendor(std::span<const uint8_t> first, std::span<const uint8_t> second);

// A/R customer records (".CL"): two 108-byte records per customer; payment
// definitions (".RL") of 34 bytes with their amount at byte 4.
inline constexpr int ar_customer_record_length = 108;
inline constexpr int ar_payment_record_length = 34;
inline constexpr size_t ar_payment_amount_offset = 4;
struct ArCustomerRecord {
  std::string name;
  std::array<std::string, 3> address;
  double phone = 0;  // stored form, phone_text() shows it
  char account_type = 'A';
  double payment_definition = 0;
  std::string user_category;
  std::array<double, 10> amounts{};
  std::array<int16_t, 5> counters{};
};
ArCustomerRecord decode_ar_customer(std::span<const uint8_t> first, std::span<const uint8_t> second);
// The open-item aging of the export (amounts 0 to 3 and 9); `finance_rate`
// is per cent x 100.
void age_open_item(ArCustomerRecord& c, double finance_rate);
// A/R configuration numbers.
inline constexpr int ar_balance_method_number = 1;  // 0 open item, 1 balance forward
inline constexpr int ar_finance_rate_number = 10;
inline constexpr int ar_first_aging_days_number = 11;

// P/R: the status file is 30 numbers (cells 1 to 30), cell 6 the number of
// employees; ".EMP" holds three 128-byte records an employee (employee k at
// records 3k - 2 to 3k) with every field as text; ".MTD", ".QTD" and ".YTD"
// hold two 100-byte records an employee (k at 2k - 1 and 2k), 12 amounts a
// record, so 24 items a file.
inline constexpr int pr_status_cells = 30;
inline constexpr int pr_employee_count_cell = 6;
inline constexpr int pr_employee_record_length = 128;
inline constexpr int pr_employee_records = 3;
inline constexpr int pr_period_record_length = 100;
inline constexpr int pr_period_records = 2;
inline constexpr int pr_period_items = 24;
// The number of employees, from the P/R status file in slot 1.
int read_pr_employee_count(plat::Runtime& rt, std::string_view name);

// The fields of an employee this module exports, as stored (blank-padded).
struct PrEmployeeRecord {
  std::string number, last_name, first_name, middle_initial;
  std::array<std::string, 3> address;
  std::string social_security, fit_exempt, fit_status, fit_exemptions, sit_exempt, sit_status, sit_exemptions,
      pay_type, salary;
  std::array<std::string, 3> rate, standard_hours;
  std::string commission, hire_date, termination_date, department, phone;
};
PrEmployeeRecord decode_pr_employee(std::span<const uint8_t> first, std::span<const uint8_t> second,
                                    std::span<const uint8_t> third);
// Items 1 to 24 of one period file (index 0 is item 1), from the
// employee's two records there.
std::array<double, pr_period_items> decode_pr_period(std::span<const uint8_t> first,
                                                     std::span<const uint8_t> second);

// What the export needs of a module's configuration, in slot 1.
struct ModuleConfig {
  std::string password_stored;                 // 6 characters
  std::vector<double> numbers;                 // G/A: 0..18
  std::vector<std::string> employee_accounts;  // G/A: the names of the employee accounts
};
// Throws the platform's error (53 when missing) to the caller's trap.
ModuleConfig read_module_config(plat::Runtime& rt, std::string_view name, Module m);
// The stored password of line 1 (name, separator, password, separator, tag);
// the stored "XXXXXX" when the line has no separator.
std::string stored_password_of_line1(std::string_view line);

// G/A configuration number 10: the expense accounts kept per employee.
inline constexpr int ga_employee_account_count_number = 10;
inline constexpr int ga_max_exported_accounts = 8;

}  // namespace exchange
