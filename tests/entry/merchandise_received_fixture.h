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
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/program_fixture.h"
#include "common/prompt_accounts.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "entry/programs.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "maintenance/create_company.h"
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

// Writes the company's files under `company_prefix` on an open runtime, the
// item index going to `put_index(k, number, record)`.
inline void write_rcv_company(plat::Runtime& rt, std::string_view company_prefix, const RcvCompany& company,
                              const std::function<void(int, int, int)>& put_index) {
  namespace cn = common::config_number;
  namespace cell = common::status_cell;
  std::vector<std::string> created;
  maintenance::write_new_company_files(rt, company_prefix, "T-2024", created);
  common::CompanyConfig config = common::new_company_config("T-2024");
  config.company_name = "Acme Supply";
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
  common::write_configuration_file(rt, company_prefix, config);
  common::PromptAccounts prompts;
  for (size_t i = 0; i < company.prompts.size(); ++i)
    prompts.purchase_prompt_account(int(i) + 1) = company.prompts[i];
  common::write_prompt_accounts_file(rt, company_prefix, prompts);

  common::StatusFile status = common::read_status_file(rt, company_prefix);
  common::LedgerIndex index = common::load_ledger_index(rt, company_prefix, status.section_start);
  common::open_ledger_file(rt, company_prefix);
  const auto add = [&](int section, int number, std::string name, int16_t cls) {
    ASSERT_EQ(common::make_room(index, status.section_start), 0);
    const int p = common::insertion_position(index, status.section_start, section, number);
    const int record = common::insert_entry(index, status.section_start, p, section);
    index.entries[size_t(p)].key = common::ledger_key(number);
    common::LedgerRecord r;
    r.class_or_address = cls;
    r.number = number;
    r.name = std::move(name);
    common::write_ledger_record_at(rt, record, r);
  };
  namespace s = common::ledger_section;
  add(s::gl_accounts, cash, "Cash", 1);
  add(s::gl_accounts, receivable, "Receivables", 1);
  add(s::gl_accounts, inventory, "Inventory", 1);
  add(s::gl_accounts, payable, "Accounts Payable", 2);
  add(s::gl_accounts, sales_tax, "Sales Tax", 2);
  add(s::gl_accounts, capital, "Capital", 3);
  add(s::gl_accounts, cost_of_sales, "Cost of Sales", 5);
  add(s::gl_accounts, overage, "Overage", 4);
  add(s::gl_accounts, shrink, "Shrinkage", 5);
  add(s::gl_accounts, freight, "Freight In Charges", 5);
  add(s::gl_accounts, duty, "Import Duty", 5);
  add(s::vendors, 10, "Ajax Parts", 0);
  add(s::vendors, 30, "Zenith Supply", 0);
  rt.close(common::slot::ledger);
  common::write_ledger_index(rt, company_prefix, index);

  common::open_item_file(rt, company_prefix);
  int k = 0;
  for (const RcvItem& t : company.items) {
    ++k;
    const int record = 2 * k - 1;
    common::write_item_at(rt, record, make_rcv_item(t), company.branches);
    put_index(k, t.number, record);
  }
  rt.close(common::slot::item);
  status.cell(cell::item_index_end) = float(k + 1);
  status.cell(cell::item_records_allocated) = float(2 * k);
  status.cell(cell::item_partition_count) = 1;
  status.cell(cell::item_count) = float(k);

  if (!company.order.empty()) {
    common::OpenPoList list;
    const int head = common::allocate_po_record(rt, company_prefix);
    std::vector<int> records;
    for (size_t i = 0; i < company.order.size(); ++i)
      records.push_back(common::allocate_po_record(rt, company_prefix));
    common::open_order_file(rt, company_prefix);
    common::write_order_header(rt, head,
                               common::PurchaseOrderHead{company.po_number, 860310, int16_t(records[0])});
    for (size_t i = 0; i < company.order.size(); ++i) {
      const RcvOrderLine& l = company.order[i];
      common::write_order_line(
          rt, records[i],
          common::PurchaseOrderLine{int16_t(l.item), int16_t(l.quantity), l.unit_cost,
                                    int16_t(i + 1 < records.size() ? records[i + 1] : 0)});
    }
    rt.close(common::slot::order);
    common::insert_open_po(list, 1, common::OpenPoEntry{20, int16_t(head)});
    common::write_open_order_list(rt, company_prefix, list, status);
  }
  common::write_status_file(rt, company_prefix, status);
}

class MerchandiseReceivedTest : public entry_fixture::EntryFixture {
 protected:
  void start(std::string_view keys) {
    launcher.reset();
    hm.reset();
    road.clear();
    shots.clear();
    setup.current = {1, 12, 0};
    setup.queue = {{1, 21, 0}, {1, 22, 0}};
    entry::register_programs(table);
    setup_runs = 0;
    // The first run grows the shared memory as the queue runner would, so
    // that blocks 5 and 6 find room; the second lays out the company.
    add("C03SET", [this](common_test::TestProgram& p) {
      if (setup_runs++ == 0) p.hand_over_to_launcher(1, "C03SET.EXE", "", shared_memory_size);
      build_company(p.rt());
      if (after_setup) after_setup();
      p.rt().chain("C:C03RCV");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      for (int n = 1; n <= launcher::session_field::size; ++n) session_at_end[size_t(n)] = s.byte(n);
      reached_queue_runner = true;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    if (!real_forms)
      add("C03FRM", [this](common_test::TestProgram& p) {
        const launcher::SessionBlock s = p.session();
        for (int n = 1; n <= launcher::session_field::size; ++n) session_at_end[size_t(n)] = s.byte(n);
        const auto block = common::find_hand_in_block(p.rt(), p.ctx());
        if (block) hand_in = common::read_received_lines_hand_in(*block);
        ++forms_runs;
        // Like C03FRM after the labels: back to the program of the command.
        if (forms_return) p.chain_to_program("RCV");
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
  int session_byte(int n) const { return session_at_end[size_t(n)]; }

  RcvCompany company;
  std::function<void()> after_setup;
  bool reached_queue_runner = false;
  int forms_runs = 0;
  bool forms_return = false;
  bool real_forms = false;  // the real C03FRM instead of the stand-in
  int setup_runs = 0;
  common::ReceivedLinesHandIn hand_in;
  std::array<int, launcher::session_field::size + 1> session_at_end{};

 private:
  void build_company(plat::Runtime& rt) {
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
    write_rcv_company(rt, prefix, company, [&](int k, int number, int record) {
      entry_fixture::put_item_index_entry(rt, area->segment(), block, k, number, record);
    });
  }
};

}  // namespace rcv_test
