// A headless machine with the real programs of the system on C: (the
// launcher, C00INIT, C99GATE, C03QRN, C03MNU) and stand-ins for the
// programs that carry out commands. Each stand-in records the command it
// was started for and chains back to the queue runner. A company "ACME" can
// be laid out on the data drive and chosen in the session when the menu
// starts, as menu choice 4 would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "common/company_config.h"
#include "common/company_password.h"
#include "common/memory_image.h"
#include "common/module_program.h"
#include "launcher/launcher.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/system_block.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "support/headless_session.h"

namespace shell_test {

using test_support::Shot;
using test_support::StandIn;

// What a stand-in saw when it started.
struct Started {
  std::string program;
  launcher::QueueEntry current;
  int block_count = 0;
  int index_loaded = 0;
  Shot screen;  // what the queue runner left on the screen
};

class QueueSessionTest : public test_support::HeadlessSessionTest {
 protected:
  // A stand-in for program C03<code>: records its start and chains back.
  void stand_in(const std::string& code, StandIn::Body body = {}) {
    const std::string name = "C03" + code;
    table.add(name, [this, name, body] {
      return std::make_unique<StandIn>(name, [this, name, body](StandIn& p) {
        Started s{name, p.ctx().current_command, p.ctx().block_count, 0, shot()};
        if (p.ctx().has_session) s.index_loaded = p.session().index_loaded();
        started.push_back(s);
        if (body) body(p);
        p.chain_to_program("QRN");
      });
    });
  }
  void stand_ins(std::initializer_list<std::string> codes) {
    for (const auto& c : codes) stand_in(c);
  }

  // Replaces the module menu. Its first start writes `queue` into the
  // session and chains the queue runner, as Run Queue does; every later
  // start is recorded in `started` and ends the session, or runs `later`.
  void menu_stand_in(std::vector<launcher::QueueEntry> queue, StandIn::Body later = {}) {
    table.add("C03MNU", [this, queue, later] {
      return std::make_unique<StandIn>("C03MNU", [this, queue, later](StandIn& p) {
        const launcher::SessionBlock s = p.session();
        if (++menu_starts == 1) {
          for (int n = 61; n <= 106; ++n) s.set_byte(n, 0);
          s.set_index_loaded(0);
          for (size_t i = 0; i < queue.size(); ++i) s.set_queued(int(i), queue[i]);
          p.chain_to_program("QRN");
        }
        started.push_back(
            Started{"C03MNU", p.ctx().current_command, p.ctx().block_count, s.index_loaded(), shot()});
        if (later) later(p);
        p.hand_over_to_launcher(0, " ", " ", 0);
      });
    });
  }
  // The programs that started, in order, without the menu's returns.
  std::vector<std::string> commands_run() const {
    std::vector<std::string> out;
    for (const Started& s : started)
      if (s.program != "C03MNU") out.push_back(s.program);
    return out;
  }

  // Installs the programs on C: and types `keys` once the session runs.
  void boot(std::string_view keys, plat::MachineSettings settings = {}) {
    hm = std::make_unique<plat::HeadlessMachine>(table, keys, std::move(settings));
    app::install_program_drive(hm->dos(), 'C', table);
    for (const std::string& name : missing)
      if (hm->dos().exists("C:" + name + ".EXE")) hm->dos().remove("C:" + name + ".EXE");
    hm->machine().set_program_listener([this](const std::string& name) { on_start(name); });
    hm->machine().keyboard().set_before_wait([this] { shots.push_back(shot()); });
  }

  // Runs the session until it ends or the key script is used up while a
  // program waits for a key.
  void run() {
    launcher = std::make_unique<launcher::Launcher>(hm->machine());
    try {
      launcher->run({});
    } catch (const plat::ScriptExhausted&) {
    }
  }

  // ---- the company on the data drive ----
  // A status file of 22 cells with the journal state and the item index
  // capacity given, and an item index image of `items` entries behind
  // entry 0 (item i has key 2i, record 2i - 1).
  void write_company(int journal_state, int items = 2, const std::string& capacity = "8000.01") {
    std::vector<std::string> cells(23, "0");
    cells[6] = std::to_string(journal_state);
    cells[11] = cells[12] = cells[15] = "1";
    cells[16] = std::to_string(items + 1);
    cells[17] = std::to_string(2 * items);
    cells[18] = capacity;
    std::string s = " 22 \r\n";
    for (int i = 1; i <= 22; ++i) s += " " + cells[size_t(i)] + " \r\n";
    for (int k = 0; k < 8; ++k) s += k == 0 ? " 1 \r\n" : " 18 \r\n";
    write_file("C:I-ACME.S", s);
    write_bytes("C:I-ACME.XX", common::encode_memory_image(index_data(items)));
    write_configuration();
  }
  // A complete company configuration without a password: every number 1.
  void write_configuration() {
    common::CompanyConfig config = common::new_company_config("C13");
    config.company_name = "ACME TRADING";
    config.password_stored = common::stored_no_password();
    std::string text = common::config_line1(config) + "\r\n";
    for (size_t i = 0; i < config.numbers.size(); ++i) text += " 1 \r\n";
    for (const std::string& t : config.texts) text += t + "\r\n";
    write_file("C:I-ACME.CNF", text);
  }
  static std::vector<uint8_t> index_data(int items) {
    std::vector<uint8_t> data(4, 0);
    for (int i = 1; i <= items; ++i) {
      const int key = 2 * i, record = 2 * i - 1;
      data.insert(data.end(), {uint8_t(key), uint8_t(key >> 8), uint8_t(record), uint8_t(record >> 8)});
    }
    return data;
  }
  void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    hm->dos().write_all(name, bytes);
  }

  std::vector<Started> started;
  int menu_starts = 0;
  // Called at every program start, after the bookkeeping above.
  std::function<void(const std::string&)> at_start;
  std::vector<std::string> missing;  // program files taken off C: after the install
  // Chosen in the session whenever the menu starts ("" leaves it alone).
  std::string company = "ACME";
  // Session bytes 64..75 as the queue runner found them when it started
  // right after the menu.
  std::vector<std::array<uint8_t, 12>> written_queues;

 private:
  void on_start(const std::string& name) {
    const bool after_menu = !road.empty() && road.back() == "C03MNU";
    road.push_back(name);
    if (at_start) at_start(name);
    const auto a = launcher::LauncherArea::find(hm->memory());
    if (!a || a->block_count() < 3) return;
    if (name == "C03MNU" && !company.empty()) {
      session().set_company_code(company);
      if (session().as_of_date() == "MM/DD/YY") session().set_as_of_date("06/15/87");
    }
    if (name == "C03QRN" && after_menu) {
      std::array<uint8_t, 12> bytes{};
      for (int i = 0; i < 12; ++i) bytes[size_t(i)] = session().byte(64 + i);
      written_queues.push_back(bytes);
    }
  }
};

}  // namespace shell_test
