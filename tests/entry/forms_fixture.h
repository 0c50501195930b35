// A small company for the forms program: a vendor and a customer with
// addresses, three items in the item index of block 4, open purchase orders
// written by the purchase order writers and daily invoices written by the
// daily invoice writer. The session prints to the parallel printer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/address_file.h"
#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/hand_in_block.h"
#include "common/item_file.h"
#include "common/program_fixture.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/programs.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "platform/keyboard.h"
#include "platform/runtime_machine.h"
#include "support/entry_fixture.h"

namespace forms_test {

inline constexpr std::string_view prefix = "B:I-ACME01";
inline constexpr int index_capacity = 20;
inline constexpr int vendor = 12;
inline constexpr int customer = 101;

struct FormsItem {
  int number = 0;
  std::string description;
  std::array<double, 3> qty{};
  std::array<double, 3> cost{};
  double list_price = 0;
};

inline common::Item make_forms_item(const FormsItem& f) {
  common::Item it;
  it.a.primary_vendor = vendor;
  it.a.item_key = common::make_item_key(f.number, "AB");
  it.a.vendor_ref = common::fixed_width("VR" + std::to_string(f.number), common::vendor_ref_width);
  it.a.description = common::fixed_width(f.description, common::description_width);
  it.a.list_price = f.list_price;
  it.a.layer_qty = f.qty;
  it.b.layer_cost = f.cost;
  it.b.stocking_unit = "EA";
  return it;
}

class FormsTest : public entry_fixture::EntryFixture {
 protected:
  // Runs C03FRM (or, with `from_poe`, a stand-in C03POE or, for command 12,
  // C03RCV that hands in its document; the stand-ins count their runs in
  // poe_runs) with `command` current and the queue `queue` behind it.
  // `after_printing`: keys typed once something was printed, each pair's
  // keys when its text is on the screen at a key wait (the report engine
  // reads typed-ahead keys while it prints, so these cannot be typed ahead).
  void start(int command, std::string_view keys, bool from_poe = false,
             std::vector<std::pair<std::string, std::string>> after_printing = {}) {
    later = std::move(after_printing);
    next_later = 0;
    begin({1, uint8_t(command), 0}, {{1, 21, 0}});
    at_queue_runner = false;
    entry::register_programs(table);
    add_set_up(from_poe ? (command == 12 ? "C03RCV" : "C03POE") : "C03FRM",
               [this](plat::Runtime& rt) { build_company(rt); });
    // The stand-in hands in `document` and chains to the forms program; run
    // again, it notes the current command and ends the session.
    const auto hand_in = [this](const auto& document) {
      return [this, &document](common_test::TestProgram& p) {
        ++poe_runs;
        if (poe_runs > 1) {
          current_at_poe = p.session().current_command().command_number;
          p.hand_over_to_launcher(0, "", "", 0);
        }
        const auto block = common::allocate_hand_in_block(p.rt(), p.ctx());
        ASSERT_TRUE(block.has_value());
        common::write_hand_in(*block, document);
        p.chain_to_program("FRM");
      };
    };
    add("C03RCV", hand_in(received_in));
    add("C03POE", hand_in(handed_in));
    add("C03QRN", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      at_queue_runner = true;
      current_after = s.current_command().command_number;
      queue_after = s.queued(0).command_number;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot_with_drive_b(keys);
    hm->machine().keyboard().set_before_wait([this] {
      shots.push_back(shot());
      if (next_later >= later.size() || hm->machine().printer().output().empty()) return;
      for (const std::string& r : shots.back().rows) {
        if (r.find(later[next_later].first) == std::string::npos) continue;
        hm->type(later[next_later].second);
        ++next_later;
        return;
      }
    });
    try {
      run();
    } catch (const plat::ScriptExhausted&) {
    }
  }

  std::vector<std::string> printed_lines() const {
    const std::string& out = hm->machine().printer().output();
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < out.size()) {
      const size_t end = out.find("\r\n", from);
      if (end == std::string::npos) {
        lines.push_back(out.substr(from));
        break;
      }
      lines.push_back(out.substr(from, end - from));
      from = end + 2;
    }
    return lines;
  }

  std::vector<FormsItem> items = {
      {1, "Widget", {6, 4, 0}, {100, 90, 0}, 1999},
      {2, "Gadget", {0, 0, 0}, {0, 0, 0}, 250},
      {3, "Gizmo", {2, 0, 0}, {1205, 0, 0}, 3000},
  };
  std::vector<test_support::TestOrder> orders = {
      {vendor, "03158601", 860315, {{1, 5, 1205}, {3, 2, 100}}},
  };
  std::vector<common::DailyInvoiceRecord> invoices;
  std::string today = "03/15/86";
  common::PurchaseOrderHandIn handed_in;
  common::ReceivedLinesHandIn received_in;

  std::vector<std::pair<std::string, std::string>> later;
  size_t next_later = 0;
  int poe_runs = 0;
  int current_at_poe = 0;
  bool at_queue_runner = false;
  int current_after = -1;
  int queue_after = -1;

 private:
  void build_company(plat::Runtime& rt) {
    plat::Memory& m = plat::machine_of(rt).memory();
    const auto area = launcher::LauncherArea::find(m);
    ASSERT_TRUE(area.has_value());
    // Room for the hand-in block that the entry programs add below block 4
    // (the blocks move: the session block is found after this).
    launcher::SharedMemory shared(*area);
    ASSERT_TRUE(shared.resize(8000));
    const launcher::SessionBlock session = test_support::session_block(rt);
    session.set_print_destination(1);
    session.set_left_margin(0);
    session.set_line_end_mode(1);
    session.set_form_feed_flag(0);
    session.set_lines_per_page(66);
    session.set_page_foot_lines(6);

    common::CompanyConfig config = test_support::test_config("T-2024", "ACME HARDWARE");
    namespace t = common::config_text;
    config.texts[t::mailing_address] = "1 MAIN ST";
    config.texts[t::mailing_city_state] = "SPRINGFIELD";
    config.texts[t::mailing_zip] = "IL 62701";
    config.texts[t::shipping_address] = "DOCK 4";
    config.texts[t::shipping_city_state] = "2 MILL RD";
    config.texts[t::shipping_zip] = "SPRINGFIELD";
    config.texts[t::phone] = "555-1234";
    config.texts[t::tax_exempt_number] = "TX-99";
    config.texts[t::option_bits] = " 18";  // LIFO, name and address on forms
    config.texts[t::price_label_code] = "ABCDEFGHIJ";
    common::StatusFile status = test_support::write_new_company(rt, prefix, config);

    // Addresses: the vendor's and the customer's.
    common::open_address_file(rt, prefix);
    int vendor_address = 0;
    int customer_address = 0;
    do vendor_address = common::allocate_address_record(rt);
    while (vendor_address == 6 || vendor_address == 7);
    common::write_address_record(rt, vendor_address, {{"9 FORGE LN", "GARY", "IN 46401"}});
    do customer_address = common::allocate_address_record(rt);
    while (customer_address == 6 || customer_address == 7);
    common::write_address_record(rt, customer_address, {{"4 ELM ST", "PEORIA", "IL 61602"}});
    common::close_address_file(rt);

    namespace s = common::ledger_section;
    test_support::write_ledger(rt, prefix,
                               {{s::customers, customer, "JOE'S GARAGE", 0, 0, customer_address},
                                {s::vendors, vendor, "BOLT SUPPLY", 0, 0, vendor_address}},
                               status);

    // The items and their index in block 4.
    const common::IndexBlockRef block = test_support::set_up_entry_session(rt, today, index_capacity);
    test_support::write_items(rt, prefix, test_support::numbered_items(items, make_forms_item), 0, status,
                              block);

    // Open purchase orders through the writers of C03POE.
    test_support::write_open_orders(rt, prefix, orders, status);

    int count = 0;
    for (const common::DailyInvoiceRecord& r : invoices) common::append_daily_invoice(rt, prefix, r, count++);
    status.cell(common::status_cell::daily_invoice_count) = float(count);
    common::write_status_file(rt, prefix, status);
  }
};

}  // namespace forms_test
