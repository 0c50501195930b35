#include "exchange/ledger_rows.h"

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
  std::vector<IndexPair> out;
  for (int i = status.start(k); i < status.start(k + 1); ++i) {
    if (i < 1 || size_t(i) >= index.size()) common::damaged_file();
    out.push_back(index[size_t(i)]);
  }
  return out;
}

}  // namespace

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

namespace {

// The labels of a payroll employee: the employee's facts, then each amount
// of the period for the month, the quarter and the year.
std::vector<std::string> pr_employee_labels() {
  std::vector<std::string> l = {"Employee Number",
                                "Last Name",
                                "First Name",
                                "Middle Initial",
                                "Address L1",
                                "Address L2",
                                "Address L3",
                                "Social Security Number",
                                "Phone",
                                "Date of Hire",
                                "Date of Termination",
                                "Department Number",
                                "FIT Exempt",
                                "FIT Filing Status",
                                "FIT Exemptions",
                                "SIT Exempt",
                                "SIT Filing Status",
                                "SIT Exemptions",
                                "Pay Type",
                                "Salary Amount",
                                "Rate 1 Rate",
                                "Rate 1 Standard Hours",
                                "Rate 2 Rate",
                                "Rate 2 Standard Hours",
                                "Rate 3 Rate",
                                "Rate 3 Standard Hours",
                                "Commission Schedule No."};
  for (const char* item :
       {"Gross Pay", "Reported Tips", "Sick Pay", "Vacation Pay", "Expense Reim", "Deductions", "Net Pay",
        "Rate 1 Hours", "Rate 2 Hours", "Rate 3 Hours", "Tips Deemed Wages", "Sick Days", "Vacation Days"})
    for (const char* p : {" MTD", " QTD", " YTD"}) l.push_back(std::string(item) + p);
  return l;
}

std::vector<std::string> ar_customer_labels(bool open_item) {
  std::vector<std::string> l = {"Customer Number",    "Customer Name",       "Address L1",
                                "Address L2",         "Address L3",          "Phone",
                                "Account Type",       "Payment Definition",  "User Category",
                                "Times Past Due YTD", "Times Past Due Life", "Credits This Period",
                                "Debits This Period"};
  if (open_item)
    l.insert(l.end(), {"Revolving Balance", "Aging Period 2", "Aging Period 3", "Aging Period 4"});
  else
    l.push_back("Customer Balance");
  l.insert(l.end(), {"Finance Charges YTD", "Total Charges YTD", "High Balance"});
  return l;
}

std::vector<std::string> ap_vendor_labels() {
  return {"Vendor Number",
          "Vendor Name",
          "Address L1",
          "Address L2",
          "Address L3",
          "Phone",
          "Due Days",
          "Discount Days",
          "Discount Percent",
          "Current Purchases",
          "Current Payments",
          "High Balance",
          "Balance Forward",
          "Current Activity",
          "Year To Date",
          "Balance Fwd Purchases",
          "Balance Fwd Payments",
          "YTD Payments",
          "YTD Purchases"};
}

std::vector<std::string> ic_item_labels() {
  std::vector<std::string> l = {
      "Item Number",    "Description",   "Primary Vendor No.",  "Vendor Reference",  "Category",
      "Department No.", "Unit Measure",  "List Price",          "Period Turn",       "Annual Turn",
      "On Hand L1",     "Cost L1",       "On Hand L2",          "Cost L2",           "On Hand L3",
      "Cost L3",        "Total On Hand", "Total Extended Cost", "Quantity On Order", "Quantity On Backorder",
      "Period Sales",   "Period Cost",   "YTD Sales",           "YTD Cost",          "Reorder Quantity",
      "Central"};
  for (int b = 1; b <= 10; ++b) l.push_back("BR" + std::to_string(b));
  l.push_back("Reorder Point");
  return l;
}

}  // namespace

std::vector<std::string> dif_labels(LedgerKind kind, bool open_item) {
  switch (kind) {
    case LedgerKind::pr_employees:
      return pr_employee_labels();
    case LedgerKind::ga_employees: {
      std::vector<std::string> l = {"Account Name", "Account Number"};
      for (int a = 1; a <= ga_max_exported_accounts; ++a)
        for (const char* p : {" MTD", " QTD", " YTD"}) l.push_back("Account" + std::to_string(a) + p);
      return l;
    }
    case LedgerKind::ar_customers:
      return ar_customer_labels(open_item);
    case LedgerKind::ga_general:
      return {"Account Name",   "Balance Forward", "Current Activity", "Year To Date Balance",
              "Account Number", "Department",      "Account Type",     "Account Category"};
    case LedgerKind::ga_customers:
    case LedgerKind::ga_vendors:
      return {"Account Name", "Balance Forward", "Current Activity", "Year To Date Balance",
              "Account Number"};
    case LedgerKind::ic_customers:
    case LedgerKind::ic_vendors:
      return {"Account Name",    "Address L1",       "Address L2",           "Address L3",
              "Balance Forward", "Current Activity", "Year To Date Balance", "Account Number"};
    case LedgerKind::ap_vendors:
      return ap_vendor_labels();
    case LedgerKind::ic_items:
      return ic_item_labels();
  }
  return {};
}

int ga_department(int number) {
  if (number < 4000 || number >= 9999) return 0;
  const int d = number % 10;
  return d == 0 ? 10 : d;
}

int ga_account_type(int number) {
  struct Range {
    int low, high, type;
  };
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
    default:
      return Module::ic;
  }
}

std::string LedgerReader::file(std::string_view extension) const {
  return module_file(drive_, supplier(), company_, extension);
}

void LedgerReader::open_receivables() {
  const ModuleConfig config = read_module_config(rt_, file(".CNF"), Module::ar);
  auto number = [&](int i) { return size_t(i) < config.numbers.size() ? config.numbers[size_t(i)] : 0.0; };
  ar_open_item_ = number(ar_balance_method_number) == 0;
  ar_finance_rate_ = number(ar_finance_rate_number);
  for (int d = 0; d < 3; ++d) aging_days_[size_t(d)] = int(number(ar_first_aging_days_number + d));
  constexpr int ar_index_starts = 7;
  const ModuleStatus status = read_module_status(rt_, file(".S"), ar_index_starts);
  const std::vector<IndexPair> index = read_index_image(rt_, file(".X"));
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
constexpr std::array<int, 3> periods = {common::slot::item, common::slot::address, 6};
}  // namespace pr_slot
constexpr std::array<const char*, 3> pr_period_files = {".MTD", ".QTD", ".YTD"};

}  // namespace

void LedgerReader::open_payroll() {
  employee_count_ = read_pr_employee_count(rt_, file(".S"));
  // The count is believed only as far as the files hold the employees.
  open_existing(rt_, pr_slot::employees, file(".EMP"), pr_employee_record_length);
  if (rt_.lof(pr_slot::employees) <
      int64_t(employee_count_) * pr_employee_records * pr_employee_record_length)
    common::damaged_file();
  // The last employee's last record needs only its 12 amounts.
  const int64_t amounts_bytes = 8 * (pr_period_items / pr_period_records);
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
  const ModuleStatus status = kind_ == LedgerKind::ap_vendors
                                  ? ModuleStatus{}
                                  : read_module_status(rt_, file(".S"), ledger_index_starts);
  if (kind_ == LedgerKind::ic_items) {
    common::CompanyConfig config;
    common::read_configuration_file(rt_, prefix, config);
    branch_count_ = common::branch_count(config);
    const std::vector<IndexPair> index = read_index_image(rt_, file(".XX"));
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
    const auto cell = [&](size_t i) { return i < cells.size() ? int(cells[i]) : 0; };
    for (int i = cell(14) - 1; i <= cell(15) - 2; ++i) {
      if (i < 1 || size_t(i) >= index.size()) common::damaged_file();
      entries_.push_back(index[size_t(i)]);
    }
    rt_.open(common::slot::ledger, file(".10"), plat::FileMode::random, ap_vendor_record_length);
    return;
  }
  switch (kind_) {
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
      employee_accounts_ = config.employee_accounts;
      break;
    }
    default:
      entries_ = section_entries(index, status, 2);
      break;
  }
  common::open_ledger_file(rt_, prefix);
  if (kind_ == LedgerKind::ic_customers || kind_ == LedgerKind::ic_vendors) {
    common::open_address_file(rt_, prefix);
    address_open_ = true;
  }
}

LedgerRow LedgerReader::row(int i) {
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
  LedgerRow r;
  const common::Item item = common::read_item_at(rt_, e.record);
  const common::ItemRecordA& a = item.a;
  const common::ItemRecordB& b = item.b;
  const double number = e.key / 2;
  const double on_hand = a.quantity_on_hand();
  double extended = 0;
  for (size_t l = 0; l < 3; ++l) extended += a.layer_qty[l] * b.layer_cost[l];
  double central = on_hand;
  for (int br = 0; br < branch_count_; ++br) central -= b.branch_qty[size_t(br)];
  auto branch = [&](int br) { return br < branch_count_ ? b.branch_qty[size_t(br)] : 0.0; };
  const std::string description = common::right_trim(a.description);
  const std::string vendor_ref = common::right_trim(a.vendor_ref);
  const std::string category = a.category();
  const std::string unit = common::right_trim(b.stocking_unit);
  r.dif = {integer_cell(number),
           text_cell(description),
           integer_cell(a.primary_vendor),
           text_cell(vendor_ref),
           text_cell(category),
           integer_cell(a.department()),
           text_cell(unit),
           amount_cell(a.list_price),
           quantity_cell(a.units_sold_ptd),
           quantity_cell(a.units_sold_ytd),
           quantity_cell(a.layer_qty[0]),
           amount_cell(b.layer_cost[0]),
           quantity_cell(a.layer_qty[1]),
           amount_cell(b.layer_cost[1]),
           quantity_cell(a.layer_qty[2]),
           amount_cell(b.layer_cost[2]),
           quantity_cell(on_hand),
           amount_cell(extended),
           integer_cell(b.qty_on_order),
           integer_cell(b.qty_on_backorder),
           amount_cell(b.sales_ptd),
           amount_cell(b.cost_of_sales_ptd),
           amount_cell(b.sales_ytd),
           amount_cell(b.cost_of_sales_ytd),
           integer_cell(a.reorder_qty),
           quantity_cell(central)};
  for (int br = 0; br < 10; ++br) r.dif.push_back(quantity_cell(branch(br)));
  r.dif.push_back(integer_cell(a.reorder_point));
  r.wks = {integer_cell(number),
           text_cell(description),
           integer_cell(a.primary_vendor),
           text_cell(vendor_ref),
           text_cell(category),
           centred_cell(std::to_string(a.department())),
           centred_cell(unit),
           integer_cell(a.reorder_point),
           integer_cell(a.reorder_qty),
           integer_cell(b.qty_on_order),
           integer_cell(b.qty_on_backorder),
           quantity_cell(a.units_sold_ptd),
           quantity_cell(a.units_sold_ytd),
           amount_cell(a.list_price),
           quantity_cell(a.layer_qty[0]),
           amount_cell(b.layer_cost[0]),
           quantity_cell(a.layer_qty[1]),
           amount_cell(b.layer_cost[1]),
           quantity_cell(a.layer_qty[2]),
           amount_cell(b.layer_cost[2]),
           quantity_cell(on_hand),
           amount_cell(extended),
           amount_cell(b.sales_ptd),
           amount_cell(b.cost_of_sales_ptd),
           amount_cell(b.sales_ytd),
           amount_cell(b.cost_of_sales_ytd),
           quantity_cell(central)};
  for (int br = 0; br < 10; ++br) r.wks.push_back(quantity_cell(branch(br)));
  return r;
}

// The rows of the general ledger and of the customer and vendor accounts
// kept in a general or an inventory ledger file.
LedgerRow LedgerReader::ledger_record_row(const IndexPair& e) {
  LedgerRow r;
  const common::LedgerRecord rec = common::read_ledger_record_at(rt_, e.record);
  const int number = e.key / 2;
  const double ytd = rec.balance_forward + rec.period_amount;
  switch (kind_) {
    case LedgerKind::ga_general:
      r.dif = {text_cell(rec.name),
               amount_cell(rec.balance_forward),
               amount_cell(rec.period_amount),
               amount_cell(ytd),
               integer_cell(number),
               integer_cell(ga_department(number)),
               integer_cell(ga_account_type(number)),
               integer_cell(rec.class_or_address)};
      r.wks = {integer_cell(number),
               text_cell(rec.name),
               amount_cell(rec.balance_forward),
               amount_cell(rec.period_amount),
               amount_cell(ytd),
               integer_cell(ga_department(number)),
               integer_cell(ga_account_type(number)),
               integer_cell(rec.class_or_address)};
      break;
    case LedgerKind::ga_customers:
    case LedgerKind::ga_vendors:
      r.dif = {text_cell(rec.name), amount_cell(rec.balance_forward), amount_cell(rec.period_amount),
               amount_cell(ytd), integer_cell(number)};
      r.wks = {integer_cell(number), text_cell(rec.name), amount_cell(rec.balance_forward),
               amount_cell(rec.period_amount), amount_cell(ytd)};
      break;
    default: {
      // Address records 0, 6 and 7 are no addresses (the file's header area).
      std::array<std::string, 3> lines;
      const int address = rec.class_or_address;
      if (address != 0 && address != 6 && address != 7) {
        const common::AddressRecord ad = common::read_address_record(rt_, address);
        for (size_t l = 0; l < 3; ++l) lines[l] = common::right_trim(ad.lines[l]);
      }
      r.dif = {text_cell(rec.name),
               text_cell(lines[0]),
               text_cell(lines[1]),
               text_cell(lines[2]),
               amount_cell(rec.balance_forward),
               amount_cell(rec.period_amount),
               amount_cell(ytd),
               integer_cell(number)};
      r.wks = {integer_cell(number), text_cell(rec.name), text_cell(lines[0]), text_cell(lines[1]),
               text_cell(lines[2])};
      break;
    }
  }
  return r;
}

namespace {

// Due days, discount days and discount per cent as DIF texts: the decimal
// text without a leading blank, a single blank for 0.
std::string term_text(int16_t v) { return v == 0 ? std::string(" ") : std::to_string(v); }

}  // namespace

LedgerRow LedgerReader::ap_vendor_row(const IndexPair& e) {
  const ApVendorRecord v =
      decode_ap_vendor(rt_.get(common::slot::ledger, e.record), rt_.get(common::slot::ledger, e.record + 1));
  const auto& d = v.amounts;
  const double number = e.key / 2;
  LedgerRow r;
  r.dif = {integer_cell(number),
           text_cell(v.name),
           text_cell(v.address[0]),
           text_cell(v.address[1]),
           text_cell(v.address[2]),
           text_cell(v.phone),
           text_cell(term_text(v.terms[0])),
           text_cell(term_text(v.terms[1])),
           text_cell(term_text(v.terms[2])),
           amount_cell(d[0]),
           amount_cell(d[1]),
           amount_cell(d[5]),
           amount_cell(d[3] + d[2]),
           amount_cell(d[0] + d[1]),
           amount_cell(d[3] + d[2] + d[0] + d[1]),
           amount_cell(d[2]),
           amount_cell(d[3]),
           amount_cell(d[3] + d[1]),
           amount_cell(d[2] + d[0])};
  // The worksheet shows purchases and the high balance with their sign
  // turned, and the discount per cent (stored x 100) as a currency number.
  r.wks = {integer_cell(number),
           text_cell(v.name),
           text_cell(v.address[0]),
           text_cell(v.address[1]),
           text_cell(v.address[2]),
           text_cell(v.phone),
           integer_cell(v.terms[0]),
           integer_cell(v.terms[1]),
           amount_cell(v.terms[2]),
           amount_cell(-d[5]),
           amount_cell(d[3] + d[2]),
           amount_cell(d[0] + d[1]),
           amount_cell(d[3] + d[2] + d[0] + d[1]),
           amount_cell(-d[2]),
           amount_cell(d[3]),
           amount_cell(-d[0]),
           amount_cell(d[1]),
           amount_cell(-(d[2] + d[0])),
           amount_cell(d[3] + d[1])};
  return r;
}

LedgerRow LedgerReader::ga_employee_row(const IndexPair& e) {
  const common::LedgerExtensionView view = common::read_ledger_extension_view_at(rt_, e.record);
  std::vector<std::array<double, 3>> accounts;
  common::read_ledger_extension_records(rt_, view, accounts, employee_accounts_.size());
  const double number = e.key / 2;
  LedgerRow r;
  r.dif = {text_cell(view.head.name), integer_cell(number)};
  r.wks = {integer_cell(number), text_cell(view.head.name)};
  std::array<double, 3> net{};
  for (size_t a = 0; a < size_t(ga_max_exported_accounts); ++a) {
    // Quarter and year to date do not yet hold the month.
    const std::array<double, 3> m = a < accounts.size() ? accounts[a] : std::array<double, 3>{};
    const std::array<double, 3> v = {m[0], m[1] + m[0], m[2] + m[0]};
    for (double x : v) r.dif.push_back(amount_cell(x));
    if (a < employee_accounts_.size()) {
      for (size_t k = 0; k < 3; ++k) {
        r.wks.push_back(amount_cell(v[k]));
        net[k] += v[k];
      }
    }
  }
  for (double x : net) r.wks.push_back(amount_cell(x));
  return r;
}

LedgerRow LedgerReader::pr_employee_row(int k) {
  const int first = pr_employee_records * k - 2;
  const PrEmployeeRecord e =
      decode_pr_employee(rt_.get(pr_slot::employees, first), rt_.get(pr_slot::employees, first + 1),
                         rt_.get(pr_slot::employees, first + 2));
  // Items 1 to 24 of the month, quarter and year to date.
  std::array<std::array<double, pr_period_items>, 3> period{};
  for (size_t p = 0; p < 3; ++p)
    period[p] = decode_pr_period(rt_.get(pr_slot::periods[p], pr_period_records * k - 1),
                                 rt_.get(pr_slot::periods[p], pr_period_records * k));
  const auto item = [&](size_t p, int n) { return period[p][size_t(n - 1)]; };
  const auto items = [&](size_t p, int from, int to) {
    double sum = 0;
    for (int n = from; n <= to; ++n) sum += item(p, n);
    return sum;
  };
  const auto number = [](const std::string& text) { return plat::val(text); };

  LedgerRow r;
  r.dif = {
      integer_cell(number(e.number)), text_cell(e.last_name),        text_cell(e.first_name),
      text_cell(e.middle_initial),    text_cell(e.address[0]),       text_cell(e.address[1]),
      text_cell(e.address[2]),        text_cell(e.social_security),  text_cell(e.phone),
      text_cell(e.hire_date),         text_cell(e.termination_date), text_cell(e.department),
      text_cell(e.fit_exempt),        text_cell(e.fit_status),       integer_cell(number(e.fit_exemptions)),
      text_cell(e.sit_exempt),        text_cell(e.sit_status),       integer_cell(number(e.sit_exemptions)),
      text_cell(e.pay_type),          integer_cell(number(e.salary))};
  for (size_t k3 = 0; k3 < 3; ++k3) {
    r.dif.push_back(integer_cell(number(e.rate[k3])));
    r.dif.push_back(integer_cell(number(e.standard_hours[k3])));
  }
  r.dif.push_back(integer_cell(number(e.commission)));
  // Gross pay, tips, sick and vacation pay, expense reimbursement, the
  // deductions (items 6 to 14) summed, net pay, the hours at the three
  // rates, tips deemed wages, sick and vacation days.
  struct Group {
    int from, to;
  };
  static constexpr Group dif_groups[] = {{1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 14}, {16, 16},
                                         {17, 17}, {18, 18}, {19, 19}, {20, 20}, {21, 21}, {22, 22}};
  for (const Group& g : dif_groups)
    for (size_t p = 0; p < 3; ++p) r.dif.push_back(amount_cell(items(p, g.from, g.to)));

  // The worksheet gives the deductions one by one, and the money in its
  // formats: salary with 2 decimals and rates with 3 as typed, hours and
  // days in hundredths.
  r.wks = {integer_cell(number(e.number)),
           text_cell(e.last_name),
           text_cell(e.first_name),
           text_cell(e.middle_initial),
           text_cell(e.address[0]),
           text_cell(e.address[1]),
           text_cell(e.address[2]),
           text_cell(e.social_security),
           text_cell(e.phone),
           text_cell(e.hire_date),
           text_cell(e.termination_date),
           text_cell(e.department),
           text_cell(e.fit_exempt),
           text_cell(e.fit_status),
           integer_cell(number(e.fit_exemptions)),
           text_cell(e.sit_exempt),
           text_cell(e.sit_status),
           integer_cell(number(e.sit_exemptions)),
           text_cell(e.pay_type),
           typed_amount_cell(number(e.salary), 2)};
  for (size_t k3 = 0; k3 < 3; ++k3) {
    r.wks.push_back(typed_amount_cell(number(e.rate[k3]), 3));
    r.wks.push_back(integer_cell(number(e.standard_hours[k3])));
  }
  r.wks.push_back(integer_cell(number(e.commission)));
  static constexpr Group money_groups[] = {{1, 1}, {2, 2}, {3, 3},  {4, 4},   {5, 5},   {6, 6},
                                           {7, 7}, {8, 8}, {9, 14}, {15, 15}, {20, 20}, {16, 16}};
  for (const Group& g : money_groups)
    for (size_t p = 0; p < 3; ++p) r.wks.push_back(amount_cell(items(p, g.from, g.to)));
  for (int n : {17, 18, 19, 21, 22})
    for (size_t p = 0; p < 3; ++p) r.wks.push_back(hundredths_cell(item(p, n)));
  return r;
}

LedgerRow LedgerReader::ar_customer_row(const IndexPair& e) {
  ArCustomerRecord c = decode_ar_customer(rt_.get(common::slot::ledger, e.record),
                                          rt_.get(common::slot::ledger, e.record + 1));
  double definition = c.payment_definition;
  if (c.account_type == 'A') {
    definition = 0;
  } else if (c.account_type == 'P') {
    // The amount of the payment definition whose code is the stored value.
    definition = 0;
    for (const IndexPair& p : payment_definitions_) {
      if (p.key != int(c.payment_definition)) continue;
      const std::vector<uint8_t> r = rt_.get(common::slot::address, p.record);
      definition =
          plat::mbf8_to_double(std::span<const uint8_t>(r).subspan(ar_payment_amount_offset).first<8>());
      break;
    }
  }
  if (ar_open_item_) age_open_item(c, ar_finance_rate_);
  const auto& a = c.amounts;
  const std::string type(1, c.account_type);
  LedgerRow r;
  r.dif = {integer_cell(e.key),
           text_cell(c.name),
           text_cell(c.address[0]),
           text_cell(c.address[1]),
           text_cell(c.address[2]),
           text_cell(phone_text(c.phone)),
           text_cell(type),
           amount_cell(definition),
           text_cell(c.user_category),
           integer_cell(c.counters[2]),
           integer_cell(c.counters[3]),
           amount_cell(-a[7]),
           amount_cell(-a[8])};
  r.wks = {integer_cell(e.key),         text_cell(c.name),           text_cell(c.address[0]),
           text_cell(c.address[1]),     text_cell(c.address[2]),     text_cell(phone_text(c.phone)),
           centred_cell(type),          amount_cell(definition),     text_cell(c.user_category),
           integer_cell(c.counters[2]), integer_cell(c.counters[3]), amount_cell(-a[7]),
           amount_cell(-a[8])};
  std::vector<Cell> balances;
  if (ar_open_item_)
    balances = {amount_cell(a[0]), amount_cell(a[1]), amount_cell(a[2]), amount_cell(a[3])};
  else
    balances = {amount_cell(a[0] + a[1] + a[2] + a[3] + a[9])};
  for (const Cell& b : balances) {
    r.dif.push_back(b);
    r.wks.push_back(b);
  }
  for (size_t i : {4u, 5u, 6u}) {
    r.dif.push_back(amount_cell(a[i]));
    r.wks.push_back(amount_cell(a[i]));
  }
  return r;
}

void LedgerReader::close() { rt_.close_all(); }

}  // namespace exchange
