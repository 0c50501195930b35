// The module menu on a headless machine with the real shell programs: the
// launcher, C00INIT, C99GATE and C03QRN lead to C03MNU, which the key script
// then drives. The programs are on the fixed disk C:; a diskette drive B:
// holds the company's data. Stand-ins for the programs that carry out
// commands record the command they were started for and go back to the
// queue runner, so a Run Queue that passes its checks shows up as a started
// stand-in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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
#include "common/status_file.h"
#include "launcher/launcher.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/system_block.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/runtime_machine.h"
#include "support/headless_session.h"

namespace menu_test {

using test_support::Shot;
using test_support::StandIn;

// A drive configuration with B: a diskette drive and C: the fixed disk.
inline std::string drive_configuration_b_and_c() {
  std::string out = "ZEB  Systems, Inc.\r\n 0 \r\n";
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    out += letter == 'B' ? " 1 \r\n" : letter == 'C' ? " 2 \r\n" : " 0 \r\n";
  return out;
}

// A configuration whose accounts are all given (one department).
inline common::CompanyConfig complete_config(std::string_view password = "XXXXXX") {
  common::CompanyConfig c = common::new_company_config("860213");
  for (int n : {1, 2, 4, 6, 8, 9}) c.numbers[size_t(n)] = float(1000 + n);
  c.numbers[11] = 1;
  c.numbers[12] = 5000;
  c.numbers[22] = 8500;
  c.numbers[32] = 8000;
  c.password_stored = *common::stored_password(password);
  return c;
}

// A status file with `items` items, `customers` customers and `vendors`
// vendors.
inline common::StatusFile status_with(int items, int customers = 1, int vendors = 1) {
  common::StatusFile s = common::new_company_status(860213);
  s.cell(common::status_cell::item_index_end) = float(1 + items);
  const int16_t customers_start = 18;
  const int16_t vendors_start = int16_t(customers_start + customers);
  const int16_t rest = int16_t(vendors_start + vendors);
  s.section_start = {1, customers_start, vendors_start, rest, rest, rest, rest, rest};
  return s;
}

class MenuSessionTest;

class OutsideProgram : public plat::Program {
 public:
  OutsideProgram(MenuSessionTest& test, std::string name) : test_(test), name_(std::move(name)) {}
  void run(plat::Runtime& rt) override;

 private:
  MenuSessionTest& test_;
  std::string name_;
};

class MenuSessionTest : public test_support::HeadlessSessionTest {
  friend class OutsideProgram;

 protected:
  MenuSessionTest() {
    for (const char* code : {"SLE", "JRP", "UPG", "JNL", "EDA", "CMP", "RCL"})
      stand_in(std::string("C03") + code);
  }

  // A stand-in for a command program: records the current command and
  // chains back to the queue runner.
  void stand_in(const std::string& name) {
    table.add(name, [this, name] {
      return std::make_unique<StandIn>(name, [this, name](StandIn& p) {
        started.push_back(name);
        commands.push_back(p.ctx().current_command);
        p.chain_to_program("QRN");
      });
    });
  }
  // A program that notes its start and ends the session.
  void ending_program(const std::string& name) {
    table.add(name, [this, name] {
      return std::make_unique<StandIn>(name, [this, name](StandIn& p) {
        started.push_back(name);
        commands.push_back(p.ctx().current_command);
        p.hand_over_to_launcher(0, " ", " ", 0);
      });
    });
  }

  // A program outside the module (C99TAB, KIVO): notes its start and the
  // command the session names, and ends the session.
  void outside_program(const std::string& name) {
    table.add(name, [this, name] { return std::make_unique<OutsideProgram>(*this, name); });
  }

  // The machine: programs and shipped files on C:, drive B: for the data.
  void boot(std::string_view keys, const std::filesystem::path& folder = {}) {
    // A machine of an earlier boot goes with the launcher that ran on it.
    launcher.reset();
    hm.reset();
    hm = std::make_unique<plat::HeadlessMachine>(table, keys, plat::MachineSettings{}, folder);
    hm->add_drive('B', plat::DriveKind::removable);
    app::install_program_drive(hm->dos(), 'C', table);
    for (const std::string& name : missing)
      if (exists("C:" + name)) hm->dos().remove("C:" + name);
    write_file("C:C00SYCNF.ZEB", drive_configuration_b_and_c());
    hm->machine().set_program_listener([this](const std::string& n) { road.push_back(n); });
    hm->machine().keyboard().set_before_wait([this] { shots.push_back(shot()); });
  }

  // Runs the session until it ends or the key script is used up.
  void run() {
    launcher = std::make_unique<launcher::Launcher>(hm->machine());
    try {
      launcher->run({});
      ended = true;
    } catch (const plat::ScriptExhausted&) {
      ended = false;
    }
  }

  // ---- the company ----
  void write_company(const common::CompanyConfig& config, const common::StatusFile& status,
                     const std::string& prefix = "B:I-ACME01") {
    plat::Runtime rt(hm->machine(), "TEST");
    common::write_configuration_file(rt, prefix, config);
    common::write_status_file(rt, prefix, status);
    // The item index the queue runner loads: entry 0 empty, then one entry
    // (key, record) per item.
    const int items = int(status.cell(common::status_cell::item_index_end)) - 1;
    std::vector<uint8_t> index(4, 0);
    for (int i = 1; i <= items; ++i) {
      const int key = 2 * i, record = 2 * i - 1;
      index.insert(index.end(), {uint8_t(key), uint8_t(key >> 8), uint8_t(record), uint8_t(record >> 8)});
    }
    hm->dos().write_all(prefix + ".XX", common::encode_memory_image(index));
  }
  // Choice 4 on drive B: the company, the password (none when empty) and
  // the as-of date (left as it is when empty); today's date is kept.
  static std::string choose(std::string_view company, std::string_view password = {},
                            std::string_view as_of = "01/31/86") {
    std::string keys = "4<Enter>B<Enter>" + std::string(company) + "<Enter>";
    keys += password.empty() ? "<Enter>" : std::string(password) + "<Enter>";
    keys += as_of.empty() ? "<Enter><Enter>" : std::string(as_of) + "<Enter><Enter>";
    return keys;
  }

  // ---- files and screens ----
  bool exists(const std::string& name) const { return hm->dos().exists(name); }
  const Shot& last() const { return shots.back(); }
  std::string row(int r) const { return hm->row(r); }
  std::vector<std::string> started;
  std::vector<launcher::QueueEntry> commands;
  std::vector<std::string> missing;  // program files taken off C: after the install
  uint16_t outside_memory_size = 0;  // the shared-memory size an outside program found
  bool ended = false;
};

inline void OutsideProgram::run(plat::Runtime& rt) {
  test_.started.push_back(name_);
  launcher::QueueEntry current;
  const auto a = launcher::LauncherArea::find(plat::machine_of(rt).memory());
  if (a && a->block_count() >= 3) {
    const launcher::SessionBlock s(plat::machine_of(rt).memory(), a->segment(), a->block_address(3));
    current = s.current_command();
  }
  test_.commands.push_back(current);
  test_.outside_memory_size = a ? a->memory_size() : 0;
  if (a) a->set_run_flag(0);
  rt.end(0);
}

}  // namespace menu_test
