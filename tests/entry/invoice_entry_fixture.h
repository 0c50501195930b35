// C03SLE on the headless machine with the real launcher. A set-up program
// lays out the company "ACME01" on drive B: (departments 1 and 2 with their
// sales accounts, a sales tax of 5 %, two customers, items with their
// layers), puts the item index into block 4 as the queue runner would and
// chains C03SLE. Stand-ins for the queue runner and the forms program
// record what they find and end the session.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/program_fixture.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/invoice_entry.h"
#include "journal_entry_fixture.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "maintenance/create_company.h"
#include "support/entry_fixture.h"

namespace invoice_test {

using entry_test::Bytes;
using entry_test::make_item;
using entry_test::prefix;
using entry_test::TestItem;

inline constexpr int index_capacity = 20;
inline constexpr double shared_memory_size = 12000;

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

class InvoiceEntryTest : public entry_fixture::EntryFixture {
 protected:
  void start(std::string_view keys) {
    launcher.reset();
    hm.reset();
    road.clear();
    shots.clear();
    reached_queue_runner = false;
    hand_in_header.clear();
    setup.current = {1, 13, 0};
    setup.queue = {{1, 21, 0}, {1, 22, 0}};
    table.add("C03SLE", [] { return std::make_unique<entry::InvoiceEntry>(); });
    setup_runs = 0;
    // The first run grows the shared memory as the queue runner would, so
    // that block 5 finds room; the second lays out the company.
    add("C03SET", [this](common_test::TestProgram& p) {
      if (setup_runs++ == 0) p.hand_over_to_launcher(1, "C03SET.EXE", "", shared_memory_size);
      build_company(p.rt());
      if (with_runtime) with_runtime(p.rt());
      if (after_setup) after_setup();
      p.rt().chain("C:C03SLE");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      for (int n = 1; n <= launcher::session_field::size; ++n) session_at_queue_runner[size_t(n)] = s.byte(n);
      reached_queue_runner = true;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    add("C03FRM", [this](common_test::TestProgram& p) {
      const auto block = common::find_hand_in_block(p.rt(), p.ctx());
      if (block) {
        hand_in_header = block->header();
        hand_in = common::read_invoice_hand_in(*block);
      }
      command_at_forms = p.session().byte(62);
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
  }

  InvoiceCompany company;
  std::function<void()> after_setup;
  std::function<void(plat::Runtime&)> with_runtime;
  bool reached_queue_runner = false;
  std::array<int, launcher::session_field::size + 1> session_at_queue_runner{};
  std::vector<uint8_t> hand_in_header;
  common::InvoiceHandIn hand_in;
  int command_at_forms = 0;
  int setup_runs = 0;

 private:
  void add_ledger(plat::Runtime& rt, common::LedgerIndex& index, common::SectionStarts& starts, int section,
                  int number, std::string name) {
    ASSERT_EQ(common::make_room(index, starts), 0);
    const int p = common::insertion_position(index, starts, section, number);
    const int record = common::insert_entry(index, starts, p, section);
    index.entries[size_t(p)].key = common::ledger_key(number);
    common::LedgerRecord r;
    r.class_or_address =
        int16_t(section == common::ledger_section::gl_accounts ? common::account_class(number) : 0);
    r.number = number;
    r.name = std::move(name);
    common::write_ledger_record_at(rt, record, r);
  }

  void build_company(plat::Runtime& rt) {
    std::vector<std::string> created;
    maintenance::write_new_company_files(rt, prefix, "T-2024", created);

    common::CompanyConfig config = common::new_company_config("T-2024");
    config.company_name = "Acme Supply";
    namespace n = common::config_number;
    config.numbers[n::receivable_account] = receivable;
    config.numbers[n::invoice_numbering_method] = company.numbering_method;
    config.numbers[n::cash_account] = cash;
    config.numbers[n::sales_tax_account] = sales_tax;
    config.numbers[n::department_count] = 2;
    config.texts[common::config_text::sales_tax_percent] = company.tax_percent;
    for (const auto& [number, value] : company.config_numbers) config.numbers[size_t(number)] = value;
    config.texts[common::config_text::option_bits] = company.option_bits;
    config.texts[common::config_text::branch_count] = std::to_string(company.branch_count);
    common::write_configuration_file(rt, prefix, config);

    common::PromptAccounts prompts;
    prompts.department_sales_account(1) = sales_1;
    prompts.department_sales_account(2) = sales_2;
    common::write_prompt_accounts_file(rt, prefix, prompts);

    common::StatusFile status = common::new_company_status(770101);
    common::LedgerIndex index = common::new_company_ledger_index();
    common::open_ledger_file(rt, prefix);
    namespace sec = common::ledger_section;
    for (const auto& [number, name] : std::map<int, std::string>{{cash, "Cash"},
                                                                 {receivable, "Accounts Receivable"},
                                                                 {sales_tax, "Sales Tax Payable Account"},
                                                                 {sales_1, "Sales Hardware"},
                                                                 {sales_2, "Sales Garden"},
                                                                 {cost_of_sales_1, "Cost Of Sales"}})
      if (std::find(company.missing_accounts.begin(), company.missing_accounts.end(), number) ==
          company.missing_accounts.end())
        add_ledger(rt, index, status.section_start, sec::gl_accounts, number, name);
    add_ledger(rt, index, status.section_start, sec::customers, customer, std::string(customer_name));
    add_ledger(rt, index, status.section_start, sec::customers, 9, "Other Customer");
    rt.close(common::slot::ledger);
    common::write_ledger_index(rt, prefix, index);

    plat::Memory& m = rt.machine().memory();
    const auto area = launcher::LauncherArea::find(m);
    ASSERT_TRUE(area.has_value());
    launcher::SharedMemory shared(*area);
    shared.allocate_block(4, common::index_entry_size * (index_capacity + 1));
    const uint16_t block = shared.block_address(4);
    const launcher::SessionBlock session(m, area->segment(), area->block_address(3));
    session.set_company_code("ACME01");
    session.set_today_date(company.today);
    session.set_index_capacity(index_capacity);
    session.set_index_loaded(1);
    session.set_print_destination(uint8_t(company.print_destination));
    entry_fixture::clear_item_index(rt, area->segment(), block, index_capacity);
    common::open_item_file(rt, prefix);
    std::vector<TestItem> items = company.items;
    std::sort(items.begin(), items.end(),
              [](const TestItem& a, const TestItem& b) { return a.number < b.number; });
    int k = 0;
    for (const TestItem& t : items) {
      ++k;
      const int record = 2 * k - 1;
      common::write_item_at(rt, record, make_item(t), company.branch_count);
      entry_fixture::put_item_index_entry(rt, area->segment(), block, k, t.number, record);
    }
    rt.close(common::slot::item);
    namespace c = common::status_cell;
    status.cell(c::item_index_end) = float(k + 1);
    status.cell(c::item_records_allocated) = float(2 * k);
    status.cell(c::item_partition_count) = 1;
    status.cell(c::item_lowest_number) = items.empty() ? 0.0f : float(items.front().number);
    status.cell(c::item_highest_number) = items.empty() ? 0.0f : float(items.back().number);
    status.cell(c::item_count) = float(k);
    status.cell(c::last_invoice_number) = company.last_invoice;
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace invoice_test
