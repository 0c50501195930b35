#include "exchange/ledger_rows.h"

#include "common/address_file.h"
#include "common/company_config.h"
#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/record_access.h"
#include "common/screen.h"

namespace exchange {

namespace {

constexpr int ledger_index_starts = 8;

// The index entries of section k of a ledger index.
std::vector<IndexPair> section_entries(const std::vector<IndexPair>& index, const ModuleStatus& status, int k) {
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

std::vector<std::string> dif_labels(LedgerKind kind) {
  switch (kind) {
    case LedgerKind::ga_general:
      return {"Account Name",   "Balance Forward", "Current Activity", "Year To Date Balance",
              "Account Number", "Department",      "Account Type",     "Account Category"};
    case LedgerKind::ga_customers:
    case LedgerKind::ga_vendors:
      return {"Account Name", "Balance Forward", "Current Activity", "Year To Date Balance", "Account Number"};
    case LedgerKind::ic_customers:
    case LedgerKind::ic_vendors:
      return {"Account Name",    "Address L1",       "Address L2",           "Address L3",
              "Balance Forward", "Current Activity", "Year To Date Balance", "Account Number"};
    case LedgerKind::ap_vendors:
      return {"Vendor Number",   "Vendor Name",          "Address L1",       "Address L2",
              "Address L3",      "Phone",                "Due Days",         "Discount Days",
              "Discount Percent", "Current Purchases",   "Current Payments", "High Balance",
              "Balance Forward", "Current Activity",     "Year To Date",     "Balance Fwd Purchases",
              "Balance Fwd Payments", "YTD Payments",    "YTD Purchases"};
    case LedgerKind::ic_items: {
      std::vector<std::string> l = {"Item Number",
                                    "Description",
                                    "Primary Vendor No.",
                                    "Vendor Reference",
                                    "Category",
                                    "Department No.",
                                    "Unit Measure",
                                    "List Price",
                                    "Period Turn",
                                    "Annual Turn",
                                    "On Hand L1",
                                    "Cost L1",
                                    "On Hand L2",
                                    "Cost L2",
                                    "On Hand L3",
                                    "Cost L3",
                                    "Total On Hand",
                                    "Total Extended Cost",
                                    "Quantity On Order",
                                    "Quantity On Backorder",
                                    "Period Sales",
                                    "Period Cost",
                                    "YTD Sales",
                                    "YTD Cost",
                                    "Reorder Quantity",
                                    "Central"};
      for (int b = 1; b <= 10; ++b) l.push_back("BR" + std::to_string(b));
      l.push_back("Reorder Point");
      return l;
    }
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
    case LedgerKind::ga_general:
    case LedgerKind::ga_customers:
    case LedgerKind::ga_vendors:
      return Module::ga;
    case LedgerKind::ap_vendors:
      return Module::ap;
    default:
      return Module::ic;
  }
}

std::string LedgerReader::file(std::string_view extension) const {
  return module_file(drive_, supplier(), company_, extension);
}

void LedgerReader::open() {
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
  const IndexPair& e = entries_.at(size_t(i));
  LedgerRow r;
  if (kind_ == LedgerKind::ic_items) {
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

  if (kind_ == LedgerKind::ap_vendors) return ap_vendor_row(e);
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
  const ApVendorRecord v = decode_ap_vendor(rt_.get(common::slot::ledger, e.record),
                                            rt_.get(common::slot::ledger, e.record + 1));
  const auto& d = v.amounts;
  const double number = e.key / 2;
  LedgerRow r;
  r.dif = {integer_cell(number),   text_cell(v.name),
           text_cell(v.address[0]), text_cell(v.address[1]),
           text_cell(v.address[2]), text_cell(v.phone),
           text_cell(term_text(v.terms[0])), text_cell(term_text(v.terms[1])),
           text_cell(term_text(v.terms[2])), amount_cell(d[0]),
           amount_cell(d[1]),       amount_cell(d[5]),
           amount_cell(d[3] + d[2]), amount_cell(d[0] + d[1]),
           amount_cell(d[3] + d[2] + d[0] + d[1]), amount_cell(d[2]),
           amount_cell(d[3]),       amount_cell(d[3] + d[1]),
           amount_cell(d[2] + d[0])};
  // The worksheet shows purchases and the high balance with their sign
  // turned, and the discount per cent (stored x 100) as a currency number.
  r.wks = {integer_cell(number),     text_cell(v.name),        text_cell(v.address[0]),
           text_cell(v.address[1]),  text_cell(v.address[2]),  text_cell(v.phone),
           integer_cell(v.terms[0]), integer_cell(v.terms[1]), amount_cell(v.terms[2]),
           amount_cell(-d[5]),       amount_cell(d[3] + d[2]), amount_cell(d[0] + d[1]),
           amount_cell(d[3] + d[2] + d[0] + d[1]),
           amount_cell(-d[2]),       amount_cell(d[3]),        amount_cell(-d[0]),
           amount_cell(d[1]),        amount_cell(-(d[2] + d[0])), amount_cell(d[3] + d[1])};
  return r;
}

void LedgerReader::close() { rt_.close_all(); }

}  // namespace exchange
