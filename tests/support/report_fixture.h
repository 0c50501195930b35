// What the report program tests share: the golden texts of printed
// reports, the session of company ACME01 the launcher hands a report
// program, the item index block the queue runner leaves, and a run of one
// report program from a set-up program to the queue runner.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/program_fixture.h"
#include "launcher/session_block.h"
#include "reports/programs.h"
#include "support/test_company.h"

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
  const launcher::SessionBlock s = test_support::session_block(rt);
  s.set_company_code(test_support::company_code);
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

using test_support::clear_item_index_block;
using test_support::LedgerAccount;
using test_support::LedgerRecords;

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

  // run_report for a report on the items: the session of `print` with the
  // item index of `capacity` entries loaded, the company written by
  // `write_company` (a company not written is a failure).
  void run_item_report(std::string_view program, std::string_view keys, const PrintSettings& print,
                       int capacity, std::function<void(plat::Runtime&)> write_company,
                       std::function<void(const launcher::SessionBlock&)> at_end) {
    run_report(
        program, keys,
        [print, capacity, write_company](plat::Runtime& rt) {
          const launcher::SessionBlock s = set_up_report_session(rt, print);
          s.set_index_capacity(uint16_t(capacity));
          s.set_index_loaded(1);
          try {
            write_company(rt);
          } catch (const plat::RuntimeError& e) {
            ADD_FAILURE() << "company not written: error " << e.code;
            throw;
          }
        },
        std::move(at_end));
  }

  const std::string& printer_output() const { return hm->machine().printer().output(); }
  int programs_run(std::string_view name) const { return int(std::count(road.begin(), road.end(), name)); }

  bool at_queue_runner = false;
};

}  // namespace report_test
