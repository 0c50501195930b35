// What the report program tests share: the golden texts of printed
// reports, the session of company ACME01 the launcher hands a report
// program, the item index block the queue runner leaves, and a run of one
// report program from a set-up program to the queue runner.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/item_index.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/program_fixture.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "reports/programs.h"

namespace report_test {

// The golden texts: one report line a row, each row ended by "|" so that
// its trailing blanks show; `printed` turns them into the printer's lines.
inline std::string printed(std::string_view golden) {
  std::string out;
  size_t from = golden.front() == '\n' ? 1 : 0;
  while (from < golden.size()) {
    const size_t bar = golden.find("|\n", from);
    out += std::string(golden.substr(from, bar - from)) + "\r\n";
    from = bar + 2;
  }
  return out;
}
// One report on a printer with form feeds and no printer ID line: a form
// feed before the first page heading and one at the end.
inline std::string one_report(std::string_view golden) { return "\f" + printed(golden) + "\f"; }

// How the session sends a report to the printer.
struct PrintSettings {
  int destination = 1;
  int form_feed = 1;
  int lines_per_page = 66;
  int page_foot_lines = 6;
  std::string id_line;
};

// The session of company ACME01 as of 03/31/86 (today 04/02/86) with
// `print`; the block is returned for what a test sets beyond that.
inline launcher::SessionBlock set_up_report_session(plat::Runtime& rt, const PrintSettings& print) {
  plat::Memory& m = rt.machine().memory();
  const auto a = launcher::LauncherArea::find(m);
  const launcher::SessionBlock s(m, a->segment(), a->block_address(3));
  s.set_company_code("ACME01");
  s.set_as_of_date("03/31/86");
  s.set_today_date("04/02/86");
  s.set_print_destination(uint8_t(print.destination));
  s.set_left_margin(0);
  s.set_line_end_mode(1);
  s.set_form_feed_flag(uint8_t(print.form_feed));
  s.set_lines_per_page(uint8_t(print.lines_per_page));
  s.set_page_foot_lines(uint8_t(print.page_foot_lines));
  s.set_printer_id_line(print.id_line);
  return s;
}

// The item index where the queue runner leaves it: block 4 of `capacity`
// entries (and the spare one), all zero.
inline common::IndexBlockRef clear_item_index_block(plat::Runtime& rt, int capacity) {
  plat::Memory& m = rt.machine().memory();
  const auto area = launcher::LauncherArea::find(m);
  launcher::SharedMemory shared(*area);
  const int32_t size = common::index_entry_size * (capacity + 1);
  shared.allocate_block(4, size);
  const common::IndexBlockRef block{area->segment(), shared.block_address(4), size};
  for (int32_t i = 0; i < size; ++i) rt.poke(block.segment, uint16_t(block.address + i), 0);
  return block;
}

// A ledger account of a test company: a G/L account, customer or vendor.
struct LedgerAccount {
  int section = 0;
  double number = 0;  // a number ending in .5 is a group heading
  std::string name;
  double balance_forward = 0;
  double period_amount = 0;
};

// The records of a new company's ledger file, by record number.
using LedgerRecords = std::vector<std::pair<int, common::LedgerRecord>>;

// The ledger of a new company with `accounts` put in through `index` (and
// the section starts of `status`) as the account maintenance puts them: the
// initial records first, then one record an account.
inline void add_ledger_accounts(const std::vector<LedgerAccount>& accounts, common::StatusFile& status,
                                common::LedgerIndex& index, LedgerRecords& records) {
  int record = 1;
  for (const common::LedgerRecord& r : common::initial_ledger()) records.emplace_back(record++, r);
  for (const LedgerAccount& a : accounts) {
    ASSERT_EQ(common::make_room(index, status.section_start), 0);
    const int p = common::insertion_position(index, status.section_start, a.section, a.number);
    const int r = common::insert_entry(index, status.section_start, p, a.section);
    index.entries[size_t(p)].key = common::ledger_key(a.number);
    common::LedgerRecord l;
    l.class_or_address = int16_t(a.section == 0 ? common::account_class(a.number) : 0);
    l.number = a.number;
    l.name = a.name;
    l.balance_forward = a.balance_forward;
    l.period_amount = a.period_amount;
    records.emplace_back(r, l);
  }
}

// Writes `records` into the ledger file of `prefix`.
inline void write_ledger_records(plat::Runtime& rt, std::string_view prefix, const LedgerRecords& records) {
  common::open_ledger_file(rt, prefix);
  for (const auto& [r, l] : records) common::write_ledger_record_at(rt, r, l);
  rt.close(common::slot::ledger);
}

class ReportProgramTest : public common_test::ProgramTest {
 protected:
  // Runs the launcher session from a fresh machine: C03SET runs `set_up`
  // and chains to `program`; the queue runner C03QRN marks
  // `at_queue_runner`, passes the session to `at_end` and hands back to
  // the launcher. `setup` holds the commands.
  void run_report(std::string_view program, std::string_view keys, std::function<void(plat::Runtime&)> set_up,
                  std::function<void(const launcher::SessionBlock&)> at_end) {
    launcher.reset();
    road.clear();
    shots.clear();
    at_queue_runner = false;
    reports::register_programs(table);
    add_plain("C03SET", [set_up, chained = "C:" + std::string(program)](plat::Runtime& rt) {
      set_up(rt);
      rt.chain(chained);
    });
    add("C03QRN", [this, at_end](common_test::TestProgram& p) {
      const launcher::SessionBlock s = p.session();
      at_queue_runner = true;
      at_end(s);
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
    run();
  }

  const std::string& printer_output() const { return hm->machine().printer().output(); }
  bool shown(std::string_view text) const {
    for (const common_test::Shot& s : shots)
      for (const std::string& r : s.rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
  }
  int programs_run(std::string_view name) const { return int(std::count(road.begin(), road.end(), name)); }

  bool at_queue_runner = false;
};

}  // namespace report_test
