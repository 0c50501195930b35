/*
 * Turns the records of each kind of ledger into rows for two outputs, the DIF file and the
 * worksheet. LedgerReader::open picks the index entries to export and opens the record files; row
 * then reads the records of one entry into a values structure, a column builder lays these out,
 * and row_of splits them into the two outputs. The same builders, given blank values, produce the
 * labels, so labels and data cannot drift apart. open must come before row, and once only per
 * reader, because several kinds append to entries_. close ends the reading.
 */
#include "exchange/ledger_rows.h"

#include <algorithm>

#include "common/address_file.h"
#include "common/company_config.h"
#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/record_access.h"
#include "common/screen.h"
#include "platform/numbers.h"

namespace exchange {

namespace {

constexpr int ledger_index_starts = 8;

// The index entries of section k of a ledger index.
std::vector<IndexPair> section_entries(const std::vector<IndexPair>& index, const ModuleStatus& status,
                                       int k) {
  // The section runs from its own start up to, but not including, the next one: starts of 10 and
  // 13 give entries 10, 11 and 12, and equal starts give none. Entry 0 is never taken, and a start
  // outside the index is treated as a damaged file.
  std::vector<IndexPair> out;
  for (int i = status.start(k); i < status.start(k + 1); ++i) {
    if (i < 1 || size_t(i) >= index.size()) common::damaged_file();
    out.push_back(index[size_t(i)]);
  }
  return out;
}

}  // namespace

// Tells apart ledgers of the same sort by who supplies them: customers come from receivables, the
// general ledger or, for another supplier, inventory, and vendors likewise. On false, kind is left
// as it was, so the caller must not use it.
bool ledger_kind_of(const OfferedLedger& ledger, LedgerKind& kind) {
  if (ledger.ledger == Module::ga) {
    kind = LedgerKind::ga_general;
    return true;
  }
  if (ledger.ledger == Module::ic) {
    kind = LedgerKind::ic_items;
    return true;
  }
  if (ledger.ledger == Module::pr) {
    kind = ledger.supplier == Module::pr ? LedgerKind::pr_employees : LedgerKind::ga_employees;
    return true;
  }
  if (ledger.ledger == Module::ar && ledger.supplier == Module::ar) {
    kind = LedgerKind::ar_customers;
    return true;
  }
  if (ledger.ledger == Module::ar && ledger.supplier != Module::ar) {
    kind = ledger.supplier == Module::ga ? LedgerKind::ga_customers : LedgerKind::ic_customers;
    return true;
  }
  if (ledger.ledger == Module::ap && ledger.supplier == Module::ap) {
    kind = LedgerKind::ap_vendors;
    return true;
  }
  if (ledger.ledger == Module::ap && ledger.supplier != Module::ap) {
    kind = ledger.supplier == Module::ga ? LedgerKind::ga_vendors : LedgerKind::ic_vendors;
    return true;
  }
  return false;
}

// The DIF cells keep the order of the list, while the worksheet cells go to the place each column
// names. Places 0, 1 and 3 make a row of four cells with the third left at its default. If two
// columns name the same place, the later one wins.
LedgerRow row_of(const std::vector<LedgerColumn>& columns) {
  LedgerRow r;
  int sheet_columns = 0;
  for (const LedgerColumn& c : columns) sheet_columns = std::max(sheet_columns, c.sheet + 1);
  r.wks.resize(size_t(sheet_columns));
  for (const LedgerColumn& c : columns) {
    if (c.dif) r.dif.push_back(*c.dif);
    // The worksheet takes its own cell where there is one and otherwise the DIF cell, so a column
    // with a worksheet place must carry at least one of the two.
    if (c.sheet != no_sheet) r.wks[size_t(c.sheet)] = c.wks ? *c.wks : *c.dif;
  }
  return r;
}

namespace {

// What the columns of each ledger show of a record, read and worked out by
// the reader; blank values give the labels and places alone.

struct ItemValues {
  // The number is already halved from the index key, as ic_item_row does.
  double number = 0;
  common::ItemRecordA a;
  common::ItemRecordB b;
  std::string description, vendor_ref, category, unit;  // trailing blanks removed
  double on_hand = 0, extended_cost = 0, central = 0;
  std::array<double, 10> branches{};  // branches not in use: 0
};

// An account, customer or vendor of a general or an inventory ledger file.
struct AccountValues {
  int number = 0;
  common::LedgerRecord record;
  std::array<std::string, 3> address;  // the I/C customer and vendor lists
};

struct ReceivableValues {
  int number = 0;
  ArCustomerRecord customer;  // aged when open item
  // Decides between four aging columns and a single balance, and so also how many columns the row
  // has.
  double definition = 0;      // the payment definition's amount
  bool open_item = true;
};

struct EmployeeAccountValues {
  double number = 0;
  std::string name;
  // Per account month, quarter and year to date, each with the month.
  std::array<std::array<double, 3>, ga_max_exported_accounts> accounts{};
  // This also fixes where the net pay columns start, so the labels and the rows must be built with
  // the same number.
  int in_sheet = 0;  // the accounts the worksheet shows
};

struct PayrollValues {
  PrEmployeeRecord employee;
  // Item n of the payroll table is at n - 1 in each period.
  std::array<std::array<double, pr_period_items>, 3> periods{};  // month, quarter, year to date
};

constexpr std::array<const char*, 3> period_suffixes = {" MTD", " QTD", " YTD"};

// The list gives the DIF order and the number in each entry the worksheet place, so the two can be
// changed separately. The places run from 0 to 36 without a gap; a new column needs a free place
// or the later ones moved.
std::vector<LedgerColumn> item_columns(const ItemValues& v) {
  const common::ItemRecordA& a = v.a;
  const common::ItemRecordB& b = v.b;
  std::vector<LedgerColumn> c = {
      {"Item Number", integer_cell(v.number), 0},
      {"Description", text_cell(v.description), 1},
      {"Primary Vendor No.", integer_cell(a.primary_vendor), 2},
      {"Vendor Reference", text_cell(v.vendor_ref), 3},
      {"Category", text_cell(v.category), 4},
      {"Department No.", integer_cell(a.department()), 5, centred_cell(std::to_string(a.department()))},
      {"Unit Measure", text_cell(v.unit), 6, centred_cell(v.unit)},
      {"List Price", amount_cell(a.list_price), 13},
      {"Period Turn", quantity_cell(a.units_sold_ptd), 11},
      {"Annual Turn", quantity_cell(a.units_sold_ytd), 12}};
  // Each cost layer takes two neighbouring places: the first 14 and 15, the second 16 and 17, the
  // third 18 and 19. The totals follow at 20.
  for (size_t l = 0; l < 3; ++l) {
    const std::string n = std::to_string(l + 1);
    c.push_back({"On Hand L" + n, quantity_cell(a.layer_qty[l]), 14 + 2 * int(l)});
    c.push_back({"Cost L" + n, amount_cell(b.layer_cost[l]), 15 + 2 * int(l)});
  }
  c.insert(c.end(), {{"Total On Hand", quantity_cell(v.on_hand), 20},
                     {"Total Extended Cost", amount_cell(v.extended_cost), 21},
                     {"Quantity On Order", integer_cell(b.qty_on_order), 9},
                     {"Quantity On Backorder", integer_cell(b.qty_on_backorder), 10},
                     {"Period Sales", amount_cell(b.sales_ptd), 22},
                     {"Period Cost", amount_cell(b.cost_of_sales_ptd), 23},
                     {"YTD Sales", amount_cell(b.sales_ytd), 24},
                     {"YTD Cost", amount_cell(b.cost_of_sales_ytd), 25},
                     {"Reorder Quantity", integer_cell(a.reorder_qty), 8},
                     {"Central", quantity_cell(v.central), 26}});
  // All ten branches get a column even when fewer are in use, so the row is as wide for every
  // company and agrees with the labels.
  for (size_t br = 0; br < v.branches.size(); ++br)
    c.push_back({"BR" + std::to_string(br + 1), quantity_cell(v.branches[br]), 27 + int(br)});
  c.push_back({"Reorder Point", integer_cell(a.reorder_point), 7});
  return c;
}

// The general ledger and the customers and vendors of a general or an
// inventory ledger file.
std::vector<LedgerColumn> account_columns(LedgerKind kind, const AccountValues& v) {
  const common::LedgerRecord& r = v.record;
  // The balance forward does not include the current period: 1200.00 forward and -200.00 of
  // activity give 1000.00 for the year.
  const double ytd = r.balance_forward + r.period_amount;
  if (kind == LedgerKind::ic_customers || kind == LedgerKind::ic_vendors) {
    // The lists' balances are in the DIF file only.
    return {{"Account Name", text_cell(r.name), 1},
            {"Address L1", text_cell(v.address[0]), 2},
            {"Address L2", text_cell(v.address[1]), 3},
            {"Address L3", text_cell(v.address[2]), 4},
            {.label = "Balance Forward", .dif = amount_cell(r.balance_forward)},
            {.label = "Current Activity", .dif = amount_cell(r.period_amount)},
            {.label = "Year To Date Balance", .dif = amount_cell(ytd)},
            {"Account Number", integer_cell(v.number), 0}};
  }
  std::vector<LedgerColumn> c = {{"Account Name", text_cell(r.name), 1},
                                 {"Balance Forward", amount_cell(r.balance_forward), 2},
                                 {"Current Activity", amount_cell(r.period_amount), 3},
                                 {"Year To Date Balance", amount_cell(ytd), 4},
                                 {"Account Number", integer_cell(v.number), 0}};
  // Only the general ledger has these three. Its class_or_address is a category, whereas the
  // inventory lists use the same field as the number of an address record.
  if (kind == LedgerKind::ga_general)
    c.insert(c.end(), {{"Department", integer_cell(ga_department(v.number)), 5},
                       {"Account Type", integer_cell(ga_account_type(v.number)), 6},
                       {"Account Category", integer_cell(r.class_or_address), 7}});
  return c;
}

// Due days, discount days and discount per cent as DIF texts: the decimal
// text without a leading blank, a single blank for 0.
std::string term_text(int16_t v) { return v == 0 ? std::string(" ") : std::to_string(v); }

// The worksheet shows the terms as numbers (the discount per cent, stored
// x 100, as a currency number), and purchases and the high balance with
// their sign turned.
std::vector<LedgerColumn> payable_columns(double number, const ApVendorRecord& v) {
  // The balances add purchases and payments with their stored signs. With d[0] = -500, d[1] = 200,
  // d[2] = -1000 and d[3] = 800, the balance forward is -200, the current activity -300 and the
  // year to date -500. The year's purchases are -1500 in the DIF file and 1500 in the worksheet.
  const auto& d = v.amounts;
  return {{"Vendor Number", integer_cell(number), 0},
          {"Vendor Name", text_cell(v.name), 1},
          {"Address L1", text_cell(v.address[0]), 2},
          {"Address L2", text_cell(v.address[1]), 3},
          {"Address L3", text_cell(v.address[2]), 4},
          {"Phone", text_cell(v.phone), 5},
          {"Due Days", text_cell(term_text(v.terms[0])), 6, integer_cell(v.terms[0])},
          {"Discount Days", text_cell(term_text(v.terms[1])), 7, integer_cell(v.terms[1])},
          {"Discount Percent", text_cell(term_text(v.terms[2])), 8, amount_cell(v.terms[2])},
          {"Current Purchases", amount_cell(d[0]), 15, amount_cell(-d[0])},
          {"Current Payments", amount_cell(d[1]), 16},
          {"High Balance", amount_cell(d[5]), 9, amount_cell(-d[5])},
          {"Balance Forward", amount_cell(d[3] + d[2]), 10},
          {"Current Activity", amount_cell(d[0] + d[1]), 11},
          {"Year To Date", amount_cell(d[3] + d[2] + d[0] + d[1]), 12},
          {"Balance Fwd Purchases", amount_cell(d[2]), 13, amount_cell(-d[2])},
          {"Balance Fwd Payments", amount_cell(d[3]), 14},
          {"YTD Payments", amount_cell(d[3] + d[1]), 18},
          {"YTD Purchases", amount_cell(d[2] + d[0]), 17, amount_cell(-(d[2] + d[0]))}};
}

std::vector<LedgerColumn> receivable_columns(const ReceivableValues& v) {
  const ArCustomerRecord& c = v.customer;
  const auto& a = c.amounts;
  const std::string type(1, c.account_type);
  std::vector<LedgerColumn> columns = {{"Customer Number", integer_cell(v.number), 0},
                                       {"Customer Name", text_cell(c.name), 1},
                                       {"Address L1", text_cell(c.address[0]), 2},
                                       {"Address L2", text_cell(c.address[1]), 3},
                                       {"Address L3", text_cell(c.address[2]), 4},
                                       {"Phone", text_cell(phone_text(c.phone)), 5},
                                       {"Account Type", text_cell(type), 6, centred_cell(type)},
                                       {"Payment Definition", amount_cell(v.definition), 7},
                                       {"User Category", text_cell(c.user_category), 8},
                                       {"Times Past Due YTD", integer_cell(c.counters[2]), 9},
                                       {"Times Past Due Life", integer_cell(c.counters[3]), 10},
                                       {"Credits This Period", amount_cell(-a[7]), 11},
                                       {"Debits This Period", amount_cell(-a[8]), 12}};
  // An open item customer shows four aging amounts, another customer one balance, which also takes
  // in a[9]. The caller passes the same choice for labels and rows, or they would no longer match.
  if (v.open_item)
    columns.insert(columns.end(), {{"Revolving Balance", amount_cell(a[0]), 13},
                                   {"Aging Period 2", amount_cell(a[1]), 14},
                                   {"Aging Period 3", amount_cell(a[2]), 15},
                                   {"Aging Period 4", amount_cell(a[3]), 16}});
  else
    columns.push_back({"Customer Balance", amount_cell(a[0] + a[1] + a[2] + a[3] + a[9]), 13});
  // The size can serve as the next place because the columns so far fill places 0 upward, one
  // each. There are 13 before the choice, so the last three start at 17 for open item customers
  // and at 14 for the others.
  const int next = int(columns.size());
  columns.insert(columns.end(), {{"Finance Charges YTD", amount_cell(a[4]), next},
                                 {"Total Charges YTD", amount_cell(a[5]), next + 1},
                                 {"High Balance", amount_cell(a[6]), next + 2}});
  return columns;
}

// Every account in the DIF file; the worksheet shows the accounts kept and
// sums them into the employee's net pay.
std::vector<LedgerColumn> employee_account_columns(const EmployeeAccountValues& v) {
  std::vector<LedgerColumn> c = {{"Account Name", text_cell(v.name), 1},
                                 {"Account Number", integer_cell(v.number), 0}};
  // Only accounts the worksheet shows are added, so net pay equals the sum of the columns beside
  // it. The DIF file gets the accounts but no net pay.
  std::array<double, 3> net{};
  for (int a = 0; a < ga_max_exported_accounts; ++a)
    for (size_t k = 0; k < 3; ++k) {
      const double x = v.accounts[size_t(a)][k];
      const bool shown = a < v.in_sheet;
      // Accounts take three places each after number and name: the quarter of the second account
      // (a = 1, k = 1) goes to 2 + 3 + 1 = 6. Accounts past in_sheet still reach the DIF file.
      c.push_back({"Account" + std::to_string(a + 1) + period_suffixes[k], amount_cell(x),
                   shown ? 2 + 3 * a + int(k) : no_sheet});
      if (shown) net[k] += x;
    }
  for (size_t k = 0; k < 3; ++k)
    c.push_back({.sheet = 2 + 3 * v.in_sheet + int(k), .wks = amount_cell(net[k])});
  return c;
}

// The payroll items of the month, quarter and year to date: DIF label (none
// for the worksheet's own), the items summed, the first of the three
// worksheet columns and whether the worksheet shows hundredths there.
struct PayrollItems {
  const char* label;
  // Both ends are counted from 1 and included, so 9 to 14 sums six items.
  int from, to;
  // Month, quarter and year take this place and the two after it, so the entries must lie three
  // apart. no_sheet keeps the sum out of the worksheet.
  int sheet;
  bool hundredths;
};
// The order of the labelled entries is the order of the DIF columns; the worksheet goes by the
// place numbers alone. The places from 27 to 77 are filled without a gap.
constexpr PayrollItems payroll_items[] = {
    {"Gross Pay", 1, 1, 27, false},
    {"Reported Tips", 2, 2, 30, false},
    {"Sick Pay", 3, 3, 33, false},
    {"Vacation Pay", 4, 4, 36, false},
    {"Expense Reim", 5, 5, 39, false},
    // The worksheet gives the deductions one by one: FICA, FIT, SIT, the
    // others, E.I.C.; the DIF file their sum.
    {nullptr, 6, 6, 42, false},
    {nullptr, 7, 7, 45, false},
    {nullptr, 8, 8, 48, false},
    {nullptr, 9, 14, 51, false},
    {nullptr, 15, 15, 54, false},
    {"Deductions", 6, 14, no_sheet, false},
    {"Net Pay", 16, 16, 60, false},
    {"Rate 1 Hours", 17, 17, 63, true},
    {"Rate 2 Hours", 18, 18, 66, true},
    {"Rate 3 Hours", 19, 19, 69, true},
    {"Tips Deemed Wages", 20, 20, 57, false},
    {"Sick Days", 21, 21, 72, true},
    {"Vacation Days", 22, 22, 75, true},
};

// The employee's facts are numbers where they are counts; the worksheet
// shows salary and rates as typed, with 2 and 3 decimals.
std::vector<LedgerColumn> payroll_columns(const PayrollValues& v) {
  const PrEmployeeRecord& e = v.employee;
  // The employee record holds these facts as text, so they are converted before they go into
  // number cells.
  const auto number = [](const std::string& text) { return plat::val(text); };
  std::vector<LedgerColumn> c = {
      {"Employee Number", integer_cell(number(e.number)), 0},
      {"Last Name", text_cell(e.last_name), 1},
      {"First Name", text_cell(e.first_name), 2},
      {"Middle Initial", text_cell(e.middle_initial), 3},
      {"Address L1", text_cell(e.address[0]), 4},
      {"Address L2", text_cell(e.address[1]), 5},
      {"Address L3", text_cell(e.address[2]), 6},
      {"Social Security Number", text_cell(e.social_security), 7},
      {"Phone", text_cell(e.phone), 8},
      {"Date of Hire", text_cell(e.hire_date), 9},
      {"Date of Termination", text_cell(e.termination_date), 10},
      {"Department Number", text_cell(e.department), 11},
      {"FIT Exempt", text_cell(e.fit_exempt), 12},
      {"FIT Filing Status", text_cell(e.fit_status), 13},
      {"FIT Exemptions", integer_cell(number(e.fit_exemptions)), 14},
      {"SIT Exempt", text_cell(e.sit_exempt), 15},
      {"SIT Filing Status", text_cell(e.sit_status), 16},
      {"SIT Exemptions", integer_cell(number(e.sit_exemptions)), 17},
      {"Pay Type", text_cell(e.pay_type), 18},
      {"Salary Amount", integer_cell(number(e.salary)), 19, typed_amount_cell(number(e.salary), 2)}};
  // Rate and standard hours alternate: the first rate takes places 20 and 21, the third 24 and 25.
  // The commission schedule follows at 26 and the period items from 27.
  for (size_t r = 0; r < 3; ++r) {
    const std::string name = "Rate " + std::to_string(r + 1);
    const double rate = number(e.rate[r]);
    c.push_back({name + " Rate", integer_cell(rate), 20 + 2 * int(r), typed_amount_cell(rate, 3)});
    c.push_back({name + " Standard Hours", integer_cell(number(e.standard_hours[r])), 21 + 2 * int(r)});
  }
  c.push_back({"Commission Schedule No.", integer_cell(number(e.commission)), 26});
  for (const PayrollItems& g : payroll_items)
    for (size_t p = 0; p < 3; ++p) {
      double sum = 0;
      // The items are numbered from 1 in the table but stored from 0, hence n - 1.
      for (int n = g.from; n <= g.to; ++n) sum += v.periods[p][size_t(n - 1)];
      // Adding the period to no_sheet would turn it into a different number, which row_of would no
      // longer recognise as having no place.
      const int sheet = g.sheet == no_sheet ? no_sheet : g.sheet + int(p);
      const Cell wks = g.hundredths ? hundredths_cell(sum) : amount_cell(sum);
      if (g.label)
        c.push_back({g.label + std::string(period_suffixes[p]), amount_cell(sum), sheet, wks});
      else
        c.push_back({.sheet = sheet, .wks = wks});
    }
  return c;
}

}  // namespace

// Runs the real column builders on blank values, so that a column added to a builder shows up here
// with its label and place. open_item matters only for receivables customers and employee_accounts
// only for general ledger employees; the other kinds ignore them.
std::vector<LedgerColumn> blank_columns(LedgerKind kind, bool open_item, int employee_accounts) {
  switch (kind) {
    case LedgerKind::pr_employees:
      return payroll_columns({});
    case LedgerKind::ga_employees:
      return employee_account_columns({.in_sheet = employee_accounts});
    case LedgerKind::ar_customers:
      return receivable_columns({.open_item = open_item});
    case LedgerKind::ap_vendors:
      return payable_columns(0, {});
    case LedgerKind::ic_items:
      return item_columns({});
    case LedgerKind::ga_general:
    case LedgerKind::ga_customers:
    case LedgerKind::ga_vendors:
    case LedgerKind::ic_customers:
    case LedgerKind::ic_vendors:
      return account_columns(kind, {});
  }
  return {};
}

// Columns without a DIF cell are passed over just as row_of passes them over, which keeps one
// label for each value of a row.
std::vector<std::string> dif_labels(LedgerKind kind, bool open_item) {
  std::vector<std::string> labels;
  for (const LedgerColumn& c : blank_columns(kind, open_item))
    if (c.dif) labels.push_back(c.label);
  return labels;
}

int ga_department(int number) {
  // Only accounts 4000 to 9998 have a department, given by the last digit with 0 standing for 10:
  // 4123 gives 3, 4120 gives 10, and 3999 and 9999 give 0.
  if (number < 4000 || number >= 9999) return 0;
  const int d = number % 10;
  return d == 0 ? 10 : d;
}

int ga_account_type(int number) {
  struct Range {
    int low, high, type;
  };
  // Both ends of a range belong to it, and together they cover 1000 to 9999 without overlap: 1499
  // gives 11, 1500 gives 12, 8499 gives 42 and 8500 gives 62. A number outside gives 0.
  static constexpr Range ranges[] = {{1000, 1499, 11}, {1500, 1799, 12}, {1800, 1999, 13}, {2000, 2599, 21},
                                     {2600, 2999, 22}, {3000, 3999, 31}, {4000, 4999, 41}, {5000, 5999, 51},
                                     {6000, 7999, 61}, {8000, 8499, 42}, {8500, 9998, 62}, {9999, 9999, 43}};
  for (const Range& r : ranges)
    if (number >= r.low && number <= r.high) return r.type;
  return 0;
}

Module LedgerReader::supplier() const {
  switch (kind_) {
    case LedgerKind::pr_employees:
      return Module::pr;
    case LedgerKind::ga_general:
    case LedgerKind::ga_customers:
    case LedgerKind::ga_vendors:
    case LedgerKind::ga_employees:
      return Module::ga;
    case LedgerKind::ap_vendors:
      return Module::ap;
    case LedgerKind::ar_customers:
      return Module::ar;
    // What remains are the inventory items and the customers and vendors of the inventory ledger.
    default:
      return Module::ic;
  }
}

std::string LedgerReader::file(std::string_view extension) const {
  return module_file(drive_, supplier(), company_, extension);
}

void LedgerReader::open_receivables() {
  const ModuleConfig config = read_module_config(rt_, file(".CNF"), Module::ar);
  // A number absent from the configuration counts as 0, so a short configuration means open item
  // accounts and a finance rate of 0.
  auto number = [&](int i) { return size_t(i) < config.numbers.size() ? config.numbers[size_t(i)] : 0.0; };
  ar_open_item_ = number(ar_balance_method_number) == 0;
  ar_finance_rate_ = number(ar_finance_rate_number);
  for (int d = 0; d < 3; ++d) aging_days_[size_t(d)] = int(number(ar_first_aging_days_number + d));
  constexpr int ar_index_starts = 7;
  const ModuleStatus status = read_module_status(rt_, file(".S"), ar_index_starts);
  const std::vector<IndexPair> index = read_index_image(rt_, file(".X"));
  // Section 4 lists the customers, which become the rows. Section 2 lists the payment definitions,
  // kept aside for ar_customer_row to look up amounts in.
  entries_ = section_entries(index, status, 4);
  payment_definitions_ = section_entries(index, status, 2);
  rt_.open(common::slot::ledger, file(".CL"), plat::FileMode::random, ar_customer_record_length);
  rt_.open(common::slot::address, file(".RL"), plat::FileMode::random, ar_payment_record_length);
}

namespace {

// Opens another module's record file that must be there: opening a record
// file would otherwise create it, and this module never writes theirs.
void open_existing(plat::Runtime& rt, int slot, const std::string& name, int record_length) {
  if (rt.find(name).empty()) plat::raise(plat::err::file_not_found);
  rt.open(slot, name, plat::FileMode::random, record_length);
}

// P/R record files: the employee file and the three period files.
namespace pr_slot {
constexpr int employees = common::slot::ledger;
// The period files borrow the item and address slots, which is possible because the payroll reader
// opens no item or address file. Slot 6 stays clear of slot 5, where the DIF writer has its file
// open while rows are read.
constexpr std::array<int, 3> periods = {common::slot::item, common::slot::address, 6};
}  // namespace pr_slot
constexpr std::array<const char*, 3> pr_period_files = {".MTD", ".QTD", ".YTD"};

}  // namespace

void LedgerReader::open_payroll() {
  employee_count_ = read_pr_employee_count(rt_, file(".S"));
  // The count is believed only as far as the files hold the employees.
  open_existing(rt_, pr_slot::employees, file(".EMP"), pr_employee_record_length);
  // The product is worked out in 64 bits so that a large count from a damaged status file cannot
  // overflow before the comparison.
  if (rt_.lof(pr_slot::employees) <
      int64_t(employee_count_) * pr_employee_records * pr_employee_record_length)
    common::damaged_file();
  // The last employee's last record needs only its 12 amounts.
  const int64_t amounts_bytes = 8 * (pr_period_items / pr_period_records);
  // All period records but the last must be there in full. With two records an employee, 10
  // employees need 19 whole records and the amounts of the twentieth. Without employees the
  // formula would count back from zero, so that case asks for no bytes.
  const int64_t period_bytes =
      employee_count_ == 0
          ? 0
          : (int64_t(employee_count_) * pr_period_records - 1) * pr_period_record_length + amounts_bytes;
  for (size_t p = 0; p < pr_period_files.size(); ++p) {
    open_existing(rt_, pr_slot::periods[p], file(pr_period_files[p]), pr_period_record_length);
    if (rt_.lof(pr_slot::periods[p]) < period_bytes) common::damaged_file();
  }
}

void LedgerReader::open() {
  if (kind_ == LedgerKind::ar_customers) {
    open_receivables();
    return;
  }
  if (kind_ == LedgerKind::pr_employees) {
    open_payroll();
    return;
  }
  const std::string prefix = file("");
  // Payables keep their status in another form, read further down, so this one stays blank for
  // them.
  const ModuleStatus status = kind_ == LedgerKind::ap_vendors
                                  ? ModuleStatus{}
                                  : read_module_status(rt_, file(".S"), ledger_index_starts);
  if (kind_ == LedgerKind::ic_items) {
    common::CompanyConfig config;
    common::read_configuration_file(rt_, prefix, config);
    // The count limits how many branches ic_item_row reads from an item.
    branch_count_ = common::branch_count(config);
    const std::vector<IndexPair> index = read_index_image(rt_, file(".XX"));
    // Cell 16 is the first entry past the items: a value of 5 gives entries 1 to 4, and 1 gives an
    // empty ledger.
    const int end = int(status.cell(16));
    for (int i = 1; i < end; ++i) {
      if (size_t(i) >= index.size()) common::damaged_file();
      entries_.push_back(index[size_t(i)]);
    }
    common::open_item_file(rt_, prefix);
    return;
  }
  const std::vector<IndexPair> index = read_index_image(rt_, file(".X"));
  if (kind_ == LedgerKind::ap_vendors) {
    // Vendors are the entries cell 14 - 1 to cell 15 - 2 of the index.
    const std::vector<double> cells = read_ap_status_cells(rt_, file(".S"));
    // A missing cell counts as 0. If both are missing, the loop would run from -1 to -2 and so
    // takes no vendor. Values of 10 and 15 take entries 9 to 13.
    const auto cell = [&](size_t i) { return i < cells.size() ? int(cells[i]) : 0; };
    for (int i = cell(14) - 1; i <= cell(15) - 2; ++i) {
      if (i < 1 || size_t(i) >= index.size()) common::damaged_file();
      entries_.push_back(index[size_t(i)]);
    }
    rt_.open(common::slot::ledger, file(".10"), plat::FileMode::random, ap_vendor_record_length);
    return;
  }
  switch (kind_) {
    // A key is twice the account number, which makes room for the half numbers of headings. Key
    // 2000 is account 1000 and is kept; key 2001 is 1000.5 and key 1998 is 999, and both are left
    // out.
    case LedgerKind::ga_general:
      // Headings (x999.5) and class titles (below 1000) are not exported.
      for (const IndexPair& e : section_entries(index, status, 0))
        if (e.key % 2 == 0 && e.key / 2 >= 1000) entries_.push_back(e);
      break;
    case LedgerKind::ga_customers:
    case LedgerKind::ic_customers:
      entries_ = section_entries(index, status, 1);
      break;
    case LedgerKind::ga_employees: {
      entries_ = section_entries(index, status, 3);
      const ModuleConfig config = read_module_config(rt_, file(".CNF"), Module::ga);
      // The configured accounts decide how many amounts are read for an employee and how many the
      // worksheet shows.
      employee_accounts_ = config.employee_accounts;
      break;
    }
    // Only the vendors of the general and inventory ledgers are left here; the other kinds have a
    // case above or have already returned.
    default:
      entries_ = section_entries(index, status, 2);
      break;
  }
  common::open_ledger_file(rt_, prefix);
  // Only the inventory lists show addresses, and ledger_record_row reads this file for just these
  // two kinds.
  if (kind_ == LedgerKind::ic_customers || kind_ == LedgerKind::ic_vendors) {
    common::open_address_file(rt_, prefix);
    address_open_ = true;
  }
}

LedgerRow LedgerReader::row(int i) {
  // Payroll rows have no index entries: employees follow one another in the file and are numbered
  // from 1, so row 0 is employee 1. For the other kinds a row past the end throws out of at().
  if (kind_ == LedgerKind::pr_employees) return pr_employee_row(i + 1);
  const IndexPair& e = entries_.at(size_t(i));
  switch (kind_) {
    case LedgerKind::ic_items:
      return ic_item_row(e);
    case LedgerKind::ap_vendors:
      return ap_vendor_row(e);
    case LedgerKind::ar_customers:
      return ar_customer_row(e);
    case LedgerKind::ga_employees:
      return ga_employee_row(e);
    default:
      return ledger_record_row(e);
  }
}

LedgerRow LedgerReader::ic_item_row(const IndexPair& e) {
  const common::Item item = common::read_item_at(rt_, e.record);
  ItemValues v{.number = double(e.key / 2), .a = item.a, .b = item.b};
  v.description = common::right_trim(item.a.description);
  v.vendor_ref = common::right_trim(item.a.vendor_ref);
  v.category = item.a.category();
  v.unit = common::right_trim(item.b.stocking_unit);
  v.on_hand = item.a.quantity_on_hand();
  // Each layer is valued at its own cost: 10 at 2.00 and 5 at 3.00, with the third layer empty,
  // give 35.00.
  for (size_t l = 0; l < 3; ++l) v.extended_cost += item.a.layer_qty[l] * item.b.layer_cost[l];
  // Central stock is what the branches do not hold. With 100 on hand and branches of 30 and 20 it
  // is 50. The loop stops at the branches in use, so the rest stay 0 and are not subtracted.
  v.central = v.on_hand;
  for (size_t br = 0; br < size_t(branch_count_); ++br) {
    v.central -= item.b.branch_qty[br];
    v.branches[br] = item.b.branch_qty[br];
  }
  return row_of(item_columns(v));
}

LedgerRow LedgerReader::ledger_record_row(const IndexPair& e) {
  AccountValues v{.number = e.key / 2, .record = common::read_ledger_record_at(rt_, e.record)};
  // Address records 0, 6 and 7 are no addresses (the file's header area).
  const int address = v.record.class_or_address;
  // The kind has to be tested as well as the number, because in a general ledger file the field is
  // not used as an address and the address file is not open. Without an address the three lines
  // stay blank.
  if ((kind_ == LedgerKind::ic_customers || kind_ == LedgerKind::ic_vendors) && address != 0 &&
      address != 6 && address != 7) {
    const common::AddressRecord ad = common::read_address_record(rt_, address);
    for (size_t l = 0; l < 3; ++l) v.address[l] = common::right_trim(ad.lines[l]);
  }
  return row_of(account_columns(kind_, v));
}

// A vendor takes two records in a row, and the index points to the first.
LedgerRow LedgerReader::ap_vendor_row(const IndexPair& e) {
  const ApVendorRecord v =
      decode_ap_vendor(rt_.get(common::slot::ledger, e.record), rt_.get(common::slot::ledger, e.record + 1));
  return row_of(payable_columns(e.key / 2, v));
}

LedgerRow LedgerReader::ga_employee_row(const IndexPair& e) {
  const common::LedgerExtensionView view = common::read_ledger_extension_view_at(rt_, e.record);
  std::vector<std::array<double, 3>> accounts;
  // Only as many accounts are read as the configuration names. The remaining places in v.accounts
  // stay 0, so the DIF row keeps its full width.
  common::read_ledger_extension_records(rt_, view, accounts, employee_accounts_.size());
  EmployeeAccountValues v{
      .number = double(e.key / 2), .name = view.head.name, .in_sheet = int(employee_accounts_.size())};
  // Quarter and year to date do not yet hold the month.
  for (size_t a = 0; a < accounts.size() && a < v.accounts.size(); ++a) {
    // The month is added to both longer periods: stored amounts of 100, 250 and 900 become 100 for
    // the month, 350 for the quarter and 1000 for the year. Leaving it out would make them lag
    // behind the month shown beside them.
    const std::array<double, 3>& m = accounts[a];
    v.accounts[a] = {m[0], m[1] + m[0], m[2] + m[0]};
  }
  return row_of(employee_account_columns(v));
}

LedgerRow LedgerReader::pr_employee_row(int k) {
  // Records count from 1 and an employee has three, so employee 1 starts at record 1 and employee
  // 2 at record 4. The period files have two each, which puts employee 2 in records 3 and 4.
  const int first = pr_employee_records * k - 2;
  PayrollValues v{.employee = decode_pr_employee(rt_.get(pr_slot::employees, first),
                                                 rt_.get(pr_slot::employees, first + 1),
                                                 rt_.get(pr_slot::employees, first + 2))};
  for (size_t p = 0; p < 3; ++p)
    v.periods[p] = decode_pr_period(rt_.get(pr_slot::periods[p], pr_period_records * k - 1),
                                    rt_.get(pr_slot::periods[p], pr_period_records * k));
  return row_of(payroll_columns(v));
}

LedgerRow LedgerReader::ar_customer_row(const IndexPair& e) {
  // The key is the customer number itself here; it is not halved as in the other indexed ledgers.
  ReceivableValues v{.number = e.key,
                     .customer = decode_ar_customer(rt_.get(common::slot::ledger, e.record),
                                                    rt_.get(common::slot::ledger, e.record + 1)),
                     .open_item = ar_open_item_};
  ArCustomerRecord& c = v.customer;
  // The stored value is shown as it stands unless the account type says otherwise: type A shows 0,
  // and type P treats the value as a code to look up.
  v.definition = c.payment_definition;
  if (c.account_type == 'A') {
    v.definition = 0;
  } else if (c.account_type == 'P') {
    // The amount of the payment definition whose code is the stored value.
    v.definition = 0;
    // The first definition with a matching code is used. If there is none, the amount stays at the
    // 0 set above.
    for (const IndexPair& p : payment_definitions_) {
      if (p.key != int(c.payment_definition)) continue;
      const std::vector<uint8_t> r = rt_.get(common::slot::address, p.record);
      v.definition =
          plat::mbf8_to_double(std::span<const uint8_t>(r).subspan(ar_payment_amount_offset).first<8>());
      break;
    }
  }
  // Aging works on the record in v before the columns are built, so the row shows the aged
  // amounts. Customers with a single balance are left as read.
  if (ar_open_item_) age_open_item(c, ar_finance_rate_);
  return row_of(receivable_columns(v));
}

// This closes every open file of the runtime, not just those of the reader, so an export file must
// be complete before it is called.
void LedgerReader::close() { rt_.close_all(); }

}  // namespace exchange
