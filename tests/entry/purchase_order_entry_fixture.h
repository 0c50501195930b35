// C03POE on the headless machine with the real launcher: a set-up program
// lays out a small company "ACME01" on drive B: (a new company's files,
// vendors 10 and 30 in the ledger, items with reorder figures), puts the
// item index into block 4 and chains C03POE. Stand-ins for the queue runner
// and the forms program record what they find and end the session.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/hand_in_block.h"
#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/low_balance_block.h"
#include "common/program_fixture.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/programs.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "maintenance/create_company.h"
#include "platform/keyboard.h"
#include "support/entry_fixture.h"

namespace po_test {

using Bytes = std::vector<uint8_t>;

inline constexpr std::string_view prefix = "B:I-ACME01";
inline constexpr int index_capacity = 20;
inline constexpr int shared_memory_size = 12000;

struct PoItem {
  int number = 0;
  int vendor = 10;
  std::array<double, 3> qty{};
  double cost = 0;  // layer 1, cents
  double reorder_point = 0;
  double reorder_qty = 0;
  double on_order = 0;
  double backorder = 0;
};

struct PoCompany {
  std::string today = "03/15/86";
  uint8_t print_destination = 0;  // the screen
  std::vector<PoItem> items = {
      {1, 30, {6, 0, 0}, 125, 10, 24, 0, 2},  // low: 10 >= 4 + 0
      {2, 10, {50, 0, 0}, 200, 5, 10, 0, 0},  // not low
      {3, 10, {0, 0, 0}, 50, 1, 5, 0, 0},     // low
      {4, 30, {1, 0, 0}, 75, 3, 6, 0, 0},     // low
  };
};

inline common::Item make_po_item(const PoItem& t) {
  common::Item it;
  it.a.primary_vendor = int16_t(t.vendor);
  it.a.department_tax = 1;
  it.a.item_key = common::make_item_key(t.number, "AB");
  it.a.vendor_ref = common::fixed_width("REF" + std::to_string(t.number), common::vendor_ref_width);
  it.a.description = common::fixed_width("Part " + std::to_string(t.number), common::description_width);
  it.a.reorder_point = t.reorder_point;
  it.a.reorder_qty = t.reorder_qty;
  it.a.layer_qty = t.qty;
  it.b.layer_cost = {t.cost, 0, 0};
  it.b.qty_on_order = t.on_order;
  it.b.qty_on_backorder = t.backorder;
  it.b.stocking_unit = "EA";
  return it;
}

class PurchaseOrderTest : public entry_fixture::EntryFixture {
 protected:
  void start(std::string_view keys) {
    launcher.reset();
    hm.reset();
    road.clear();
    shots.clear();
    setup.current = {1, 11, 0};
    setup.queue = {{1, 21, 0}, {1, 22, 0}};
    entry::register_programs(table);
    setup_runs = 0;
    // The first run grows the shared memory as the queue runner would, so
    // that blocks 5 and 6 find room; the second lays out the company.
    add("C03SET", [this](common_test::TestProgram& p) {
      if (setup_runs++ == 0) p.hand_over_to_launcher(1, "C03SET.EXE", "", shared_memory_size);
      build_company(p.rt());
      if (after_setup) after_setup();
      p.rt().chain("C:C03POE");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      for (int n = 1; n <= launcher::session_field::size; ++n) session_at_end[size_t(n)] = s.byte(n);
      reached_queue_runner = true;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    add("C03FRM", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      for (int n = 1; n <= launcher::session_field::size; ++n) session_at_end[size_t(n)] = s.byte(n);
      const auto block = common::find_hand_in_block(p.rt(), p.ctx());
      if (block) hand_in = common::read_purchase_order_hand_in(*block);
      const auto lb = common::find_low_balance_block(p.rt(), p.ctx());
      if (lb) pending = common::read_pending_list(*lb, s);
      reached_forms = true;
      // Like C03FRM after printing: back to the program of the command.
      if (forms_return_to_order_entry) p.chain_to_program("POE");
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
  }


  // Record n (from 1) of ".PO".
  Bytes po_record(int n) {
    const Bytes po = file(".PO");
    const size_t at = size_t(n - 1) * common::po_record_length;
    if (po.size() < at + common::po_record_length) return {};
    return Bytes(po.begin() + std::ptrdiff_t(at), po.begin() + std::ptrdiff_t(at + common::po_record_length));
  }
  int session_byte(int n) const { return session_at_end[size_t(n)]; }

  PoCompany company;
  std::function<void()> after_setup;
  bool reached_queue_runner = false;
  bool reached_forms = false;
  int setup_runs = 0;
  bool forms_return_to_order_entry = false;
  common::PurchaseOrderHandIn hand_in;
  std::vector<common::LowBalanceEntry> pending;
  std::array<int, launcher::session_field::size + 1> session_at_end{};

 private:
  void add_vendor(plat::Runtime& rt, common::LedgerIndex& index, common::SectionStarts& starts, int number,
                  std::string name) {
    ASSERT_EQ(common::make_room(index, starts), 0);
    const int p = common::insertion_position(index, starts, common::ledger_section::vendors, number);
    const int record = common::insert_entry(index, starts, p, common::ledger_section::vendors);
    index.entries[size_t(p)].key = common::ledger_key(number);
    common::LedgerRecord r;
    r.number = number;
    r.name = std::move(name);
    common::write_ledger_record_at(rt, record, r);
  }

  void build_company(plat::Runtime& rt) {
    std::vector<std::string> created;
    maintenance::write_new_company_files(rt, prefix, "T-2024", created);
    common::CompanyConfig config = common::new_company_config("T-2024");
    config.company_name = "Acme Supply";
    config.texts[common::config_text::branch_count] = "0";
    common::write_configuration_file(rt, prefix, config);

    common::StatusFile status = common::new_company_status(770101);
    common::LedgerIndex index = common::new_company_ledger_index();
    common::open_ledger_file(rt, prefix);
    add_vendor(rt, index, status.section_start, 10, "Ajax Parts");
    add_vendor(rt, index, status.section_start, 30, "Zenith Supply");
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
    session.set_print_destination(company.print_destination);
    entry_fixture::clear_item_index(rt, area->segment(), block, index_capacity);
    common::open_item_file(rt, prefix);
    int k = 0;
    for (const PoItem& t : company.items) {
      ++k;
      const int record = 2 * k - 1;
      common::write_item_at(rt, record, make_po_item(t), 0);
      entry_fixture::put_item_index_entry(rt, area->segment(), block, k, t.number, record);
    }
    rt.close(common::slot::item);
    namespace c = common::status_cell;
    status.cell(c::item_index_end) = float(k + 1);
    status.cell(c::item_records_allocated) = float(2 * k);
    status.cell(c::item_partition_count) = 1;
    status.cell(c::item_count) = float(k);
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace po_test
