// C03JNL on the headless machine with the real launcher. A stand-in start-up
// chain makes the session, then a set-up program lays out a small company
// "ACME01" on drive B: with the common writers (a new company's files, a
// configuration with the inventory, shrink and overage accounts, a few G/L
// accounts, items with their layers) and puts the item index into block 4
// as the queue runner would, then chains C03JNL. A stand-in queue runner
// records the command queue it finds and ends the session.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/program_fixture.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/programs.h"
#include "launcher/session_block.h"
#include "platform/keyboard.h"
#include "support/entry_fixture.h"

namespace entry_test {

using Bytes = std::vector<uint8_t>;

inline constexpr std::string_view prefix = "B:I-ACME01";
inline constexpr int index_capacity = 20;

// The accounts of the test company.
inline constexpr int cash = 1010;
inline constexpr int inventory = 1200;
inline constexpr int purchases = 5010;
inline constexpr int overage_1 = 8100;
inline constexpr int overage_2 = 8101;
inline constexpr int shrink_1 = 8600;
inline constexpr int shrink_2 = 8601;

struct TestItem {
  int number = 0;
  std::string description;
  int department = 1;
  std::array<double, 3> qty{};
  std::array<double, 3> cost{};
  std::array<double, 10> branches{};
};

// What the test company holds besides the fixed accounts.
struct CompanySpec {
  std::string option_bits = " 2";  // LIFO
  int branch_count = 0;
  float last_journal_entry = 41;
  std::string today = "03/15/86";
  std::vector<TestItem> items = {
      {1, "Widget", 1, {6, 4, 0}, {100, 90, 0}, {}},
      {2, "Gadget", 2, {10, 0, 0}, {100, 0, 0}, {}},
      {3, "Gizmo", 1, {0, 0, 0}, {0, 0, 0}, {}},
  };
};

// The item records as the set-up writes them: distinct link words, so that
// a rewrite that lost them would show.
inline common::Item make_item(const TestItem& t) {
  common::Item it;
  it.a.primary_vendor = 7;
  it.a.department_tax = uint8_t(t.department);
  it.a.item_key = common::make_item_key(t.number, "AB");
  it.a.vendor_ref = common::fixed_width("REF", common::vendor_ref_width);
  it.a.description = common::fixed_width(t.description, common::description_width);
  it.a.list_price = 250;
  it.a.layer_qty = t.qty;
  for (int o = 0; o < common::sort_order_count; ++o)
    it.a.links[size_t(o)] = common::ChainLinks{int16_t(100 + t.number), int16_t(200 + o)};
  it.b.layer_cost = t.cost;
  it.b.branch_qty = t.branches;
  it.b.stocking_unit = "EA";
  it.b.sales_ytd = 12345;
  return it;
}

class JournalEntryTest : public entry_fixture::EntryFixture {
 protected:
  // Starts C03JNL for menu command `command` (14, 15 or 16) with the keys
  // typed. Queued behind it: commands 21 to 26. A test may start again.
  void start(int command, std::string_view keys) {
    begin({1, uint8_t(command), 0}, {{1, 21, 0}, {1, 22, 0}, {1, 23, 0}, {1, 24, 0}, {1, 25, 0}, {1, 26, 0}});
    entry::register_programs(table);
    add_set_up("C03JNL", [this](plat::Runtime& rt) { build_company(rt); });
    add_queue_runner();
    boot_with_drive_b(keys);
  }

  static common::JournalEntryBuffer gj(float date, std::string reference,
                                       std::vector<std::pair<int, double>> lines, std::string text) {
    common::JournalEntryBuffer e;
    e.kind = common::JournalKind::general_journal;
    e.date = date;
    e.reference = std::move(reference);
    for (const auto& [account, amount] : lines)
      e.lines.push_back(common::JournalLine{int16_t(account), 0, amount, 0, 0});
    e.text = std::move(text);
    return e;
  }

  // The first screen at a key wait that showed `text`, or the last screen.
  const common_test::Shot& shot_with(std::string_view text) const {
    for (const auto& s : shots)
      for (const auto& r : s.rows)
        if (r.find(text) != std::string::npos) return s;
    return shots.back();
  }
  CompanySpec company;

 private:
  void build_company(plat::Runtime& rt) {
    common::CompanyConfig config = test_support::test_config();
    namespace n = common::config_number;
    config.numbers[n::inventory_account] = inventory;
    config.numbers[n::department_count] = 2;
    config.numbers[size_t(n::department_shrink_account(1))] = shrink_1;
    config.numbers[size_t(n::department_shrink_account(2))] = shrink_2;
    config.numbers[size_t(n::department_overage_account(1))] = overage_1;
    config.numbers[size_t(n::department_overage_account(2))] = overage_2;
    config.texts[common::config_text::option_bits] = company.option_bits;
    config.texts[common::config_text::branch_count] = std::to_string(company.branch_count);
    common::StatusFile status = test_support::write_new_company(rt, prefix, config);

    namespace s = common::ledger_section;
    test_support::write_ledger(rt, prefix,
                               {{s::gl_accounts, cash, "Cash"},
                                {s::gl_accounts, inventory, "Inventory"},
                                {s::gl_accounts, purchases, "Purchases"},
                                {s::gl_accounts, overage_1, "Overage Dept 1"},
                                {s::gl_accounts, overage_2, "Overage Dept 2"},
                                {s::gl_accounts, shrink_1, "Shrink Dept 1"},
                                {s::gl_accounts, shrink_2, "Shrink Dept 2"}},
                               status);

    // The items, and their index where the queue runner leaves it: block 4.
    const common::IndexBlockRef block = test_support::set_up_entry_session(rt, company.today, index_capacity);
    test_support::write_items(rt, prefix, test_support::numbered_items(company.items, make_item),
                              company.branch_count, status, block);
    status.cell(common::status_cell::last_journal_entry_number) = company.last_journal_entry;
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace entry_test
