// A small company for the end-of-period tests, written with the company
// file writers: a new company's files, then G/L accounts with balances and
// period amounts, a customer, two items and a freed item slot, a journal,
// daily invoices, cost accumulators with a completed purchase order, a
// backorder and the status cells of a posted period. The values the rolls
// must produce are worked out here from the layouts, never by the program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "maintenance/create_company.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "support/test_company.h"

namespace posting_test {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;  // extension (".L") -> contents

inline constexpr int branch_count = 2;

// An account of the sample ledger: its section, the record it got, and its
// contents before the roll.
struct SampleAccount {
  int section = 0;
  int record = 0;
  common::LedgerRecord value;
};

struct SampleCompany {
  std::map<double, SampleAccount> gl;  // by number; class records and headings included
  SampleAccount customer;
  std::map<int, common::Item> items;  // by record A: items 1 and 7, and the freed slot
  float journal_state = 2;
};

inline common::LedgerRecord account(int16_t cls, double number, std::string name, double period,
                                    double forward, int16_t aux_1 = 0, int16_t aux_2 = 0) {
  return common::LedgerRecord{cls, number, std::move(name), aux_1, aux_2, period, forward};
}

inline common::Item sample_item(int number, int16_t units_ptd, float units_ytd, double cost_ptd,
                                double cost_ytd, double sales_ptd, double sales_ytd) {
  common::Item it;
  it.a.primary_vendor = 3;
  it.a.reorder_point = 5;
  it.a.department_tax = 2;
  it.a.reorder_qty = 24;
  it.a.units_sold_ptd = units_ptd;
  it.a.units_sold_ytd = units_ytd;
  it.a.list_price = 1995;
  it.a.layer_qty = {10, 4, 1};
  it.a.item_key = common::make_item_key(number, "HW");
  it.a.vendor_ref = common::fixed_width("V-" + std::to_string(number), common::vendor_ref_width);
  it.a.description = common::fixed_width("Widget " + std::to_string(number), common::description_width);
  it.a.links = {common::ChainLinks{-1, -1}, common::ChainLinks{-1, -1}, common::ChainLinks{-1, -1}};
  it.b.layer_cost = {1100, 1050, 990};
  it.b.stocking_unit = "EA";
  it.b.branch_qty = {9, 6};
  it.b.cost_of_sales_ptd = cost_ptd;
  it.b.cost_of_sales_ytd = cost_ytd;
  it.b.sales_ptd = sales_ptd;
  it.b.sales_ytd = sales_ytd;
  it.b.qty_on_order = 12;
  it.b.qty_on_backorder = 2;
  return it;
}

// Writes the company under `prefix` (data drive + "I-" + code).
inline SampleCompany write_sample_company(plat::Runtime& rt, std::string_view prefix,
                                          float journal_state = 2) {
  namespace cell = common::status_cell;
  SampleCompany company;
  company.journal_state = journal_state;
  std::vector<std::string> created;
  maintenance::write_new_company_files(rt, prefix, "T-1", created);
  common::CompanyConfig config = common::new_company_config("T-1");
  config.company_name = "ACME HARDWARE";
  config.texts[common::config_text::branch_count] = std::to_string(branch_count);
  common::write_configuration_file(rt, prefix, config);

  // ---- the ledger ----
  common::StatusFile status = common::read_status_file(rt, prefix);
  common::LedgerIndex index = common::load_ledger_index(rt, prefix, status.section_start);
  common::open_ledger_file(rt, prefix);
  const std::vector<common::LedgerRecord> initial = common::initial_ledger();
  for (size_t i = 0; i < initial.size(); ++i)
    company.gl[initial[i].number] = SampleAccount{0, int(i) + 1, initial[i]};
  auto change = [&](double number, double period, double forward, int16_t aux_1 = 0) {
    SampleAccount& a = company.gl.at(number);
    a.value.period_amount = period;
    a.value.balance_forward = forward;
    a.value.aux_1 = aux_1;
    common::write_ledger_record_at(rt, a.record, a.value);
  };
  // A class record and a heading carrying amounts: no roll touches them.
  change(1, 77, 88);
  change(3999.5, 5, 6, 3);
  change(4999.5, 8, 9);
  change(9999, 0, 1234, 4);
  auto add = [&](int section, const common::LedgerRecord& value) {
    const int r = test_support::insert_ledger_account(index, status.section_start, section, value.number);
    common::write_ledger_record_at(rt, r, value);
    return SampleAccount{section, r, value};
  };
  for (const common::LedgerRecord& v : {
           account(1, 1010, "Cash", -4000, 10000),
           account(1, 1200, "Inventory", 12345, 250000),
           account(1, 1300, "Prepaid", 0, -10.5),
           account(2, 2010, "Accounts Payable", -5000, -80000),
           account(4, 4010, "Sales", -12000, -500000, 17, 19),
           account(5, 5010, "Cost of Goods Sold", 7000, 300000, 21, 22),
       })
    company.gl[v.number] = add(0, v);
  company.customer = add(1, account(0, 7, "Jones Supply", 999, 555, 2, 3));
  common::write_ledger_index(rt, prefix, index);
  rt.close(common::slot::ledger);

  // ---- the items: item 1 at records 1-2, item 7 at 3-4, a freed slot at 5-6 ----
  common::open_item_file(rt, prefix);
  company.items[1] = sample_item(1, 12, 140, 3456, 45678, 5000, 70000);
  company.items[3] = sample_item(7, -3, 2.5f, -120, 880, -150, 1100);
  company.items[5] = sample_item(9, 4, 44, 400, 4400, 600, 6600);
  for (const auto& [record, item] : company.items) common::write_item_at(rt, record, item, branch_count);
  rt.close(common::slot::item);
  Bytes index_data(4, 0);
  for (int w : {2, 1, 14, 3, 0, 5}) {
    const auto b = plat::int16_bytes(int16_t(w));
    index_data.insert(index_data.end(), b.begin(), b.end());
  }
  common::write_memory_image(rt, common::slot::sequential, common::company_file(prefix, ".XX"), index_data);

  // ---- the journal, daily invoices, cost accumulators and a backorder ----
  rt.open(common::slot::sequential, common::company_file(prefix, ".J"), plat::FileMode::random,
          common::journal_record_length);
  for (int r = 1; r <= 12; ++r) rt.put(common::slot::sequential, r, Bytes(17, uint8_t(0x40 + r)));
  rt.close(common::slot::sequential);
  common::DailyInvoiceRecord invoice;
  invoice.invoice_number = "1043";
  invoice.date = "06/15/87";
  invoice.customer_number = 7;
  invoice.customer_po = "P-77";
  invoice.lines = {common::DailyInvoiceLine{1, 2, 2, 1995}};
  common::append_daily_invoice(rt, prefix, invoice, 0);
  common::append_daily_invoice(rt, prefix, invoice, 1);
  common::open_cost_file(rt, prefix);
  common::write_department_costs(rt, common::DepartmentCosts{0, 3456, 0, 0, 0, 0, 0, 0, 0, 120});
  common::append_completed_order(rt, "PO1001");
  rt.close(common::slot::address);
  common::BackorderList backorders;
  backorders.insert(common::BackorderEntry{14, 2, 3});
  common::write_backorder_list(rt, prefix, backorders);

  // ---- the status cells of a posted period ----
  const std::map<int, float> cells = {{1, 12}, {2, 57}, {3, 12}, {4, 1043}, {5, 870615}, {6, journal_state},
                                      {7, 12}, {8, 8},  {9, 3},  {10, 4},   {12, 3},     {13, 1},
                                      {14, 2}, {16, 3}, {17, 6}, {19, 1},   {20, 1},     {21, 7},
                                      {22, 2}};
  for (const auto& [c, v] : cells) status.cell(c) = v;
  common::write_status_file(rt, prefix, status);
  return company;
}

inline Bytes with_record(Bytes file, int record, std::span<const uint8_t> bytes) {
  const size_t at = size_t(record - 1) * bytes.size();
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(at));
  return file;
}

// The ledger file with these accounts' records written anew.
inline Bytes ledger_with(Bytes file, const std::vector<SampleAccount>& accounts) {
  for (const SampleAccount& a : accounts)
    file = with_record(file, a.record, common::encode_ledger_record(a.value));
  return file;
}

// The item file with these items' records written anew.
inline Bytes items_with(Bytes file, const std::map<int, common::Item>& items) {
  for (const auto& [record, item] : items) {
    file = with_record(file, record, common::encode_item_a(item.a));
    file = with_record(file, record + 1, common::encode_item_b(item.b, branch_count));
  }
  return file;
}

// The status file as the writer lays it out: the count, 22 cells, 8 starts.
inline Bytes status_text(const std::map<int, std::string>& cells, const std::vector<int>& starts) {
  std::string text = " 22 \r\n";
  for (int c = 1; c <= 22; ++c) text += (cells.count(c) ? cells.at(c) : std::string(" 0 ")) + "\r\n";
  for (int s : starts) text += " " + std::to_string(s) + " \r\n";
  return Bytes(text.begin(), text.end());
}

// A cost accumulator file of ten zeros and the end mark -1.
inline Bytes fresh_cost_file() {
  Bytes b(80, 0);
  b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0x80, 0x81});
  return b;
}

}  // namespace posting_test
