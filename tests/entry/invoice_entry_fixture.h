// C03SLE on the headless machine with the real launcher. A set-up program
// lays out the company "ACME01" on drive B: (departments 1 and 2 with their
// sales accounts, a sales tax of 5 %, two customers, items with their
// layers), puts the item index into block 4 as the queue runner would and
// chains C03SLE. Stand-ins for the queue runner and the forms program
// record what they find and end the session.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/hand_in_block.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/program_fixture.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/invoice_entry.h"
#include "journal_entry_fixture.h"
#include "launcher/session_block.h"
#include "support/entry_fixture.h"

namespace invoice_test {

using entry_test::Bytes;
using entry_test::make_item;
using entry_test::prefix;
using entry_test::TestItem;

inline constexpr int index_capacity = 20;
inline constexpr int shared_memory_size = 12000;

// The accounts of the test company.
inline constexpr int cash = 1010;
inline constexpr int receivable = 1100;
inline constexpr int sales_tax = 2300;
inline constexpr int sales_1 = 4010;
inline constexpr int sales_2 = 4020;
inline constexpr int cost_of_sales_1 = 5010;
inline constexpr int customer = 5;
inline constexpr std::string_view customer_name = "Baker Hardware";

struct InvoiceCompany {
  std::string option_bits = " 2";  // LIFO
  int branch_count = 0;
  int numbering_method = 1;
  float last_invoice = 41;
  int print_destination = 1;
  std::string today = "03/15/86";
  std::string tax_percent = "5";
  // Accounts of the chart left out of the ledger, and configuration
  // numbers set besides the fixed ones.
  std::vector<int> missing_accounts;
  std::map<int, float> config_numbers;
  std::vector<TestItem> items = {
      {1, "Widget", 1, {6, 4, 0}, {100, 90, 0}, {}},
      {2, "Gadget", 2, {10, 0, 0}, {100, 0, 0}, {}},
      {3, "Gizmo", 1, {0, 0, 0}, {0, 0, 0}, {}},
  };
};

// The cost accumulators of the company's ".M" file.
inline common::DepartmentCosts cost_accumulators(plat::HeadlessMachine& hm) {
  plat::Runtime rt(hm.machine(), "TEST");
  common::open_cost_file(rt, prefix);
  const common::DepartmentCosts costs = common::read_department_costs(rt);
  rt.close(common::slot::address);
  return costs;
}

// The company's backorder list as C03SLE leaves it: `count` entries.
inline common::BackorderList backorder_list(plat::HeadlessMachine& hm, int count) {
  plat::Runtime rt(hm.machine(), "TEST");
  return common::load_backorder_list(rt, prefix, count);
}

// Lays out a backorder list and its count, and the items' quantities on
// backorder (by record A), before C03SLE starts.
inline std::function<void(plat::Runtime&)> with_backorders(std::vector<common::BackorderEntry> entries,
                                                           std::map<int, double> owed) {
  return [entries, owed](plat::Runtime& rt) {
    common::BackorderList list;
    for (const auto& e : entries) list.insert(e);
    common::write_backorder_list(rt, prefix, list);
    common::StatusFile s = common::read_status_file(rt, prefix);
    s.cell(common::status_cell::backorder_count) = float(list.count());
    common::write_status_file(rt, prefix, s);
    common::open_item_file(rt, prefix);
    for (const auto& [record, quantity] : owed) {
      common::Item item = common::read_item_at(rt, record);
      item.b.qty_on_backorder = quantity;
      common::write_item_at(rt, record, item, 0);
    }
    rt.close(common::slot::item);
  };
}

class InvoiceEntryTest : public entry_fixture::EntryFixture {
 protected:
  void start(std::string_view keys) {
    begin({1, 13, 0}, {{1, 21, 0}, {1, 22, 0}});
    hand_in_header.clear();
    table.add("C03SLE", [] { return std::make_unique<entry::InvoiceEntry>(); });
    add_set_up(
        "C03SLE",
        [this](plat::Runtime& rt) {
          build_company(rt);
          if (with_runtime) with_runtime(rt);
        },
        shared_memory_size);
    add_queue_runner();
    add("C03FRM", [this](common_test::TestProgram& p) {
      const auto block = common::find_hand_in_block(p.rt(), p.ctx());
      if (block) {
        hand_in_header = block->header();
        hand_in = common::read_invoice_hand_in(*block);
      }
      command_at_forms = p.session().byte(62);
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot_with_drive_b(keys);
  }

  InvoiceCompany company;
  std::function<void(plat::Runtime&)> with_runtime;
  std::vector<uint8_t> hand_in_header;
  common::InvoiceHandIn hand_in;
  int command_at_forms = 0;

 private:
  void build_company(plat::Runtime& rt) {
    common::CompanyConfig config = test_support::test_config();
    namespace n = common::config_number;
    config.numbers[n::receivable_account] = receivable;
    config.numbers[n::invoice_numbering_method] = float(company.numbering_method);
    config.numbers[n::cash_account] = cash;
    config.numbers[n::sales_tax_account] = sales_tax;
    config.numbers[n::department_count] = 2;
    config.texts[common::config_text::sales_tax_percent] = company.tax_percent;
    for (const auto& [number, value] : company.config_numbers) config.numbers[size_t(number)] = value;
    config.texts[common::config_text::option_bits] = company.option_bits;
    config.texts[common::config_text::branch_count] = std::to_string(company.branch_count);
    common::StatusFile status = test_support::write_new_company(rt, prefix, config);

    common::PromptAccounts prompts;
    prompts.department_sales_account(1) = sales_1;
    prompts.department_sales_account(2) = sales_2;
    common::write_prompt_accounts_file(rt, prefix, prompts);

    namespace sec = common::ledger_section;
    std::vector<test_support::LedgerAccount> accounts;
    for (const auto& [number, name] : std::map<int, std::string>{{cash, "Cash"},
                                                                 {receivable, "Accounts Receivable"},
                                                                 {sales_tax, "Sales Tax Payable Account"},
                                                                 {sales_1, "Sales Hardware"},
                                                                 {sales_2, "Sales Garden"},
                                                                 {cost_of_sales_1, "Cost Of Sales"}})
      if (std::find(company.missing_accounts.begin(), company.missing_accounts.end(), number) ==
          company.missing_accounts.end())
        accounts.push_back({sec::gl_accounts, double(number), name});
    accounts.push_back({sec::customers, customer, std::string(customer_name)});
    accounts.push_back({sec::customers, 9, "Other Customer"});
    test_support::write_ledger(rt, prefix, accounts, status);

    // Room in the index for every item of the company, at least the usual 20.
    const int capacity = std::max(index_capacity, int(company.items.size()));
    const common::IndexBlockRef block = test_support::set_up_entry_session(rt, company.today, capacity);
    test_support::session_block(rt).set_print_destination(uint8_t(company.print_destination));
    test_support::write_items(rt, prefix, test_support::numbered_items(company.items, make_item),
                              company.branch_count, status, block);
    status.cell(common::status_cell::last_invoice_number) = company.last_invoice;
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace invoice_test
