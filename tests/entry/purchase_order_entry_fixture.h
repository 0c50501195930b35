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
#include "common/low_balance_block.h"
#include "common/program_fixture.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/programs.h"
#include "launcher/session_block.h"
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
    begin({1, 11, 0}, {{1, 21, 0}, {1, 22, 0}});
    entry::register_programs(table);
    add_set_up(
        "C03POE", [this](plat::Runtime& rt) { build_company(rt); }, shared_memory_size);
    add_queue_runner();
    add("C03FRM", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      keep_session(s);
      const auto block = common::find_hand_in_block(p.rt(), p.ctx());
      if (block) hand_in = common::read_purchase_order_hand_in(*block);
      const auto lb = common::find_low_balance_block(p.rt(), p.ctx());
      if (lb) pending = common::read_pending_list(*lb, s);
      reached_forms = true;
      // Like C03FRM after printing: back to the program of the command.
      if (forms_return_to_order_entry) p.chain_to_program("POE");
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot_with_drive_b(keys);
  }

  PoCompany company;
  bool reached_forms = false;
  bool forms_return_to_order_entry = false;
  common::PurchaseOrderHandIn hand_in;
  std::vector<common::LowBalanceEntry> pending;

 private:
  void build_company(plat::Runtime& rt) {
    common::CompanyConfig config = test_support::test_config();
    config.texts[common::config_text::branch_count] = "0";
    common::StatusFile status = test_support::write_new_company(rt, prefix, config);
    namespace s = common::ledger_section;
    test_support::write_ledger(rt, prefix,
                               {{s::vendors, 10, "Ajax Parts"}, {s::vendors, 30, "Zenith Supply"}}, status);
    const common::IndexBlockRef block = test_support::set_up_entry_session(rt, company.today, index_capacity);
    test_support::session_block(rt).set_print_destination(company.print_destination);
    test_support::write_items(rt, prefix, test_support::numbered_items(company.items, make_po_item), 0,
                              status, block);
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace po_test
