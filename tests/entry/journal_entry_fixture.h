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
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/program_fixture.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/programs.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "maintenance/create_company.h"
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
    launcher.reset();
    hm.reset();
    road.clear();
    shots.clear();
    reached_queue_runner = false;
    session_at_queue_runner = {};
    setup.current = {1, uint8_t(command), 0};
    setup.queue = {{1, 21, 0}, {1, 22, 0}, {1, 23, 0}, {1, 24, 0}, {1, 25, 0}, {1, 26, 0}};
    entry::register_programs(table);
    add_plain("C03SET", [this](plat::Runtime& rt) {
      build_company(rt);
      if (after_setup) after_setup();
      rt.chain("C:C03JNL");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      for (int n = 1; n <= launcher::session_field::size; ++n) session_at_queue_runner[size_t(n)] = s.byte(n);
      reached_queue_runner = true;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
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
  int session_byte(int n) const { return session_at_queue_runner[size_t(n)]; }

  CompanySpec company;
  std::function<void()> after_setup;
  bool reached_queue_runner = false;
  std::array<int, launcher::session_field::size + 1> session_at_queue_runner{};

 private:
  void add_account(plat::Runtime& rt, common::LedgerIndex& index, common::SectionStarts& starts, int number,
                   std::string name) {
    ASSERT_EQ(common::make_room(index, starts), 0);
    const int p = common::insertion_position(index, starts, common::ledger_section::gl_accounts, number);
    const int record = common::insert_entry(index, starts, p, common::ledger_section::gl_accounts);
    index.entries[size_t(p)].key = common::ledger_key(number);
    common::LedgerRecord r;
    r.class_or_address = int16_t(common::account_class(number));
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
    config.numbers[n::inventory_account] = inventory;
    config.numbers[n::department_count] = 2;
    config.numbers[size_t(n::department_shrink_account(1))] = shrink_1;
    config.numbers[size_t(n::department_shrink_account(2))] = shrink_2;
    config.numbers[size_t(n::department_overage_account(1))] = overage_1;
    config.numbers[size_t(n::department_overage_account(2))] = overage_2;
    config.texts[common::config_text::option_bits] = company.option_bits;
    config.texts[common::config_text::branch_count] = std::to_string(company.branch_count);
    common::write_configuration_file(rt, prefix, config);

    common::StatusFile status = common::new_company_status(770101);
    common::LedgerIndex index = common::new_company_ledger_index();
    common::open_ledger_file(rt, prefix);
    for (const auto& [number, name] : std::map<int, std::string>{{cash, "Cash"},
                                                                 {inventory, "Inventory"},
                                                                 {purchases, "Purchases"},
                                                                 {overage_1, "Overage Dept 1"},
                                                                 {overage_2, "Overage Dept 2"},
                                                                 {shrink_1, "Shrink Dept 1"},
                                                                 {shrink_2, "Shrink Dept 2"}})
      add_account(rt, index, status.section_start, number, name);
    rt.close(common::slot::ledger);
    common::write_ledger_index(rt, prefix, index);

    // The items, and their index where the queue runner leaves it: block 4.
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
    status.cell(c::last_journal_entry_number) = company.last_journal_entry;
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace entry_test
