// C03RCV on the headless machine with the real launcher: a set-up program
// lays out a small company "ACME01" on drive B: from the file layouts (a new
// company's files, G/L accounts for inventory, payables and two purchase
// prompts, vendors 10 and 30, three items, one open purchase order of
// vendor 10 with two lines), puts the item index into block 4 and chains
// C03RCV. Stand-ins for the queue runner and the forms program record what
// they find and end the session.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/hand_in_block.h"
#include "common/item_file.h"
#include "common/program_fixture.h"
#include "common/prompt_accounts.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/programs.h"
#include "launcher/session_block.h"
#include "support/entry_fixture.h"

namespace rcv_test {

using Bytes = std::vector<uint8_t>;

inline constexpr std::string_view prefix = "B:I-ACME01";
inline constexpr int index_capacity = 20;
inline constexpr int shared_memory_size = 12000;
inline constexpr int cash = 1100, receivable = 1200, inventory = 1300, payable = 2100, sales_tax = 2300,
                     capital = 3900, cost_of_sales = 5010, freight = 5100, duty = 5200, overage = 8000,
                     shrink = 8500;

struct RcvItem {
  int number = 0;
  int vendor = 10;
  std::array<double, 3> qty{};
  std::array<double, 3> cost{};
  double list_price = 0;
  double on_order = 0;
  std::array<double, 2> branch{};
};

struct RcvOrderLine {
  int item = 0;
  int quantity = 0;
  double unit_cost = 0;
};

struct RcvCompany {
  std::string today = "03/15/86";
  uint8_t print_destination = 0;  // the screen
  int branches = 0;
  int option_bits = 2;  // LIFO
  std::array<int16_t, 4> prompts = {0, freight, 0, duty};
  std::vector<RcvItem> items = {
      {1, 10, {3, 0, 0}, {400, 0, 0}, 600, 10, {}},
      {2, 10, {20, 5, 0}, {250, 200, 0}, 450, 6, {}},
      {3, 30, {0, 0, 0}, {100, 0, 0}, 150, 0, {}},
  };
  // One open order of vendor 10: head in record 1, lines in 2 and 3.
  std::vector<RcvOrderLine> order = {{1, 10, 400}, {2, 6, 250}};
  std::string po_number = "03108601";
};

inline common::Item make_rcv_item(const RcvItem& t) {
  common::Item it;
  it.a.primary_vendor = int16_t(t.vendor);
  it.a.department_tax = 1;
  it.a.item_key = common::make_item_key(t.number, "AB");
  it.a.vendor_ref = common::fixed_width("REF" + std::to_string(t.number), common::vendor_ref_width);
  it.a.description = common::fixed_width("Part " + std::to_string(t.number), common::description_width);
  it.a.list_price = t.list_price;
  it.a.layer_qty = t.qty;
  it.b.layer_cost = t.cost;
  it.b.qty_on_order = t.on_order;
  it.b.branch_qty[0] = t.branch[0];
  it.b.branch_qty[1] = t.branch[1];
  it.b.stocking_unit = "EA";
  return it;
}

// Writes the company's files under `files_prefix` on an open runtime, the item
// index going to `put_index`.
inline void write_rcv_company(plat::Runtime& rt, std::string_view files_prefix, const RcvCompany& company,
                              const test_support::PutIndexEntry& put_index) {
  namespace cn = common::config_number;
  common::CompanyConfig config = test_support::test_config();
  config.numbers[cn::inventory_account] = inventory;
  config.numbers[cn::payable_account] = payable;
  config.numbers[cn::capital_income_account] = capital;
  config.numbers[cn::department_count] = 1;
  // The rest of a complete configuration, so that the module menu runs the
  // company's commands.
  config.numbers[cn::receivable_account] = receivable;
  config.numbers[cn::cash_account] = cash;
  config.numbers[cn::sales_tax_account] = sales_tax;
  config.numbers[cn::department_cost_of_sales_account(1)] = cost_of_sales;
  config.numbers[cn::department_shrink_account(1)] = shrink;
  config.numbers[cn::department_overage_account(1)] = overage;
  config.texts[common::config_text::option_bits] = " " + std::to_string(company.option_bits);
  config.texts[common::config_text::branch_count] = std::to_string(company.branches);
  common::StatusFile status = test_support::write_new_company(rt, files_prefix, config);
  common::PromptAccounts prompts;
  for (size_t i = 0; i < company.prompts.size(); ++i)
    prompts.purchase_prompt_account(int(i) + 1) = company.prompts[i];
  common::write_prompt_accounts_file(rt, files_prefix, prompts);

  namespace s = common::ledger_section;
  test_support::write_ledger(rt, files_prefix,
                             {{s::gl_accounts, cash, "Cash"},
                              {s::gl_accounts, receivable, "Receivables"},
                              {s::gl_accounts, inventory, "Inventory"},
                              {s::gl_accounts, payable, "Accounts Payable"},
                              {s::gl_accounts, sales_tax, "Sales Tax"},
                              {s::gl_accounts, capital, "Capital"},
                              {s::gl_accounts, cost_of_sales, "Cost of Sales"},
                              {s::gl_accounts, overage, "Overage"},
                              {s::gl_accounts, shrink, "Shrinkage"},
                              {s::gl_accounts, freight, "Freight In Charges"},
                              {s::gl_accounts, duty, "Import Duty"},
                              {s::vendors, 10, "Ajax Parts"},
                              {s::vendors, 30, "Zenith Supply"}},
                             status);
  test_support::write_items(rt, files_prefix, test_support::numbered_items(company.items, make_rcv_item),
                            company.branches, status, put_index);
  if (!company.order.empty()) {
    test_support::TestOrder order{10, company.po_number, 860310, {}};
    for (const RcvOrderLine& l : company.order) order.lines.push_back({l.item, l.quantity, l.unit_cost});
    test_support::write_open_orders(rt, files_prefix, {order}, status);
  }
  common::write_status_file(rt, files_prefix, status);
}

class MerchandiseReceivedTest : public entry_fixture::EntryFixture {
 protected:
  void start(std::string_view keys) {
    begin({1, 12, 0}, {{1, 21, 0}, {1, 22, 0}});
    entry::register_programs(table);
    add_set_up(
        "C03RCV", [this](plat::Runtime& rt) { build_company(rt); }, shared_memory_size);
    add_queue_runner();
    if (!real_forms)
      add("C03FRM", [this](common_test::TestProgram& p) {
        keep_session(p.session());
        const auto block = common::find_hand_in_block(p.rt(), p.ctx());
        if (block) hand_in = common::read_received_lines_hand_in(*block);
        ++forms_runs;
        // Like C03FRM after the labels: back to the program of the command.
        if (forms_return) p.chain_to_program("RCV");
        p.hand_over_to_launcher(0, "", "", 0);
      });
    boot_with_drive_b(keys);
  }

  common::OpenPoList open_list() {
    plat::Runtime rt(hm->machine(), "TEST");
    return common::load_open_order_list(rt, prefix, status());
  }
  std::vector<std::string> completed_orders() {
    plat::Runtime rt(hm->machine(), "TEST");
    common::open_cost_file(rt, prefix);
    std::vector<std::string> out = common::read_completed_orders(rt);
    rt.close(common::slot::address);
    return out;
  }
  // The journal records in use, as the status file counts them.
  Bytes journal() {
    const Bytes j = file(".J");
    const size_t used =
        size_t(status().cell(common::status_cell::journal_records_used)) * common::journal_record_length;
    return Bytes(j.begin(), j.begin() + std::ptrdiff_t(std::min(used, j.size())));
  }
  RcvCompany company;
  int forms_runs = 0;
  bool forms_return = false;
  bool real_forms = false;  // the real C03FRM instead of the stand-in
  common::ReceivedLinesHandIn hand_in;

 private:
  void build_company(plat::Runtime& rt) {
    const common::IndexBlockRef block = test_support::set_up_entry_session(rt, company.today, index_capacity);
    test_support::session_block(rt).set_print_destination(company.print_destination);
    write_rcv_company(rt, prefix, company, [&](int k, int number, int record) {
      test_support::put_item_index_entry(rt, block, k, number, record);
    });
  }
};

}  // namespace rcv_test
