// A headless machine with the real launcher and test programs on C:. A
// stand-in start-up program C00INIT fills the system block (and, when asked,
// makes blocks 2 and 3 with a session) and chains to the first program
// under test. Test programs are common::ModuleProgram with a body chosen by
// the test; the screen is captured at every key wait.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/module_program.h"
#include "launcher/launcher.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "launcher/system_block.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/runtime_machine.h"
#include "support/shot.h"

namespace common_test {

// Colours of the test session: white on blue, inverse blue on white.
inline constexpr uint8_t normal_colour = 7, heading_colour = 15, field_colour = 14, background_colour = 1,
                         inverse_colour = 7;
inline constexpr uint8_t normal_attr = 0x17;       // 7 on 1
inline constexpr uint8_t inverse_attr = 0x71;      // 1 on 7
inline constexpr uint8_t highlighted_attr = 0xF1;  // blinking 1 on 7

struct SessionSetup {
  bool make_session = true;  // blocks 2 and 3
  launcher::QueueEntry current{1, 13, 0};
  std::vector<launcher::QueueEntry> queue;
  uint8_t error_trap_off = 0;
  char data_drive = 'B';
  std::string title = "Inventory Control";
};

class TestProgram : public common::ModuleProgram {
 public:
  using Body = std::function<void(TestProgram&)>;
  TestProgram(const std::string& name, Body body, std::function<void(TestProgram&)> at_end)
      : ModuleProgram(name), body_(std::move(body)), at_end_(std::move(at_end)) {}
  ~TestProgram() override {
    if (at_end_) at_end_(*this);
  }

 protected:
  void main() override {
    if (body_) body_(*this);
  }

 private:
  Body body_;
  std::function<void(TestProgram&)> at_end_;
};

class PlainProgram : public plat::Program {
 public:
  using Body = std::function<void(plat::Runtime&)>;
  explicit PlainProgram(Body body) : body_(std::move(body)) {}
  void run(plat::Runtime& rt) override { body_(rt); }

 private:
  Body body_;
};

using test_support::Shot;

class ProgramTest : public ::testing::Test {
 protected:
  // A test program; `at_end` runs in its destructor, before the platform
  // closes what the program left open.
  void add(const std::string& name, TestProgram::Body body, std::function<void(TestProgram&)> at_end = {}) {
    table.add(name, [name, body, at_end] { return std::make_unique<TestProgram>(name, body, at_end); });
  }
  void add_plain(const std::string& name, PlainProgram::Body body) {
    table.add(name, [body] { return std::make_unique<PlainProgram>(body); });
  }

  // Makes the machine: one program file per program on C: (except those
  // named in `missing`), the stand-in C00INIT that chains to `first`.
  void boot(const std::string& first, std::string_view keys = {},
            const std::vector<std::string>& missing = {}) {
    add_plain("C00INIT", [this, first](plat::Runtime& rt) {
      set_up_session(rt);
      rt.chain("C:" + first);
    });
    hm = std::make_unique<plat::HeadlessMachine>(table, keys);
    for (const auto& n : table.names()) {
      if (std::find(missing.begin(), missing.end(), n) != missing.end()) continue;
      const std::string text = plat::ProgramTable::file_contents(n);
      hm->dos().write_all("C:" + n + ".EXE", std::vector<uint8_t>(text.begin(), text.end()));
    }
    hm->machine().set_program_listener([this](const std::string& n) { road.push_back(n); });
    hm->machine().keyboard().set_before_wait([this] { shots.push_back(shot()); });
  }

  // Runs the launcher session to its end.
  void run() {
    launcher = std::make_unique<launcher::Launcher>(hm->machine());
    launcher->run({});
  }

  Shot shot() const { return test_support::shot_of(*hm); }

  // The drives as the next start finds them after a run, however it ended:
  // each mounted again in the order given (a log left on it is replayed
  // then), with no fault.
  void next_start(std::initializer_list<char> letters) {
    std::vector<plat::Drive> drives;
    for (const char letter : letters) {
      drives.push_back(*hm->dos().drive(letter));
      drives.back().faults = plat::DriveFaults{};
      hm->dos().remove_drive(letter);
    }
    for (const plat::Drive& d : drives) hm->dos().add_drive(d);
  }

  // Whether a screen at some key wait showed `text`.
  bool shown(std::string_view text) const {
    return std::any_of(shots.begin(), shots.end(), [&](const Shot& s) { return s.shows(text); });
  }
  // The files of the company of `prefix` (drive, "I-" and code), by extension.
  std::map<std::string, std::vector<uint8_t>> company_files(std::string_view prefix = "B:I-ACME01") {
    std::map<std::string, std::vector<uint8_t>> out;
    const std::string drive(prefix.substr(0, 2));
    for (const auto& f : hm->dos().find(std::string(prefix) + ".*"))
      out[f.name.substr(f.name.find('.'))] = hm->dos().read_all(drive + f.name);
    return out;
  }

  launcher::LauncherArea area() const { return launcher->area(); }

  SessionSetup setup;
  plat::ProgramTable table;
  std::unique_ptr<plat::HeadlessMachine> hm;
  std::unique_ptr<launcher::Launcher> launcher;
  std::vector<std::string> road;
  std::vector<Shot> shots;

 private:
  // What the start-up program and the queue runner's first run leave in
  // the shared memory, reduced to what these tests need.
  void set_up_session(plat::Runtime& rt) const {
    plat::Memory& m = plat::machine_of(rt).memory();
    const auto a = launcher::LauncherArea::find(m);
    ASSERT_TRUE(a.has_value());
    const launcher::SystemBlock sb(m, a->segment(), a->block_address(1));
    sb.set_program_drive_type(2);
    sb.set_program_drive_letter('C');
    sb.set_normal_colour(normal_colour);
    sb.set_heading_colour(heading_colour);
    sb.set_field_colour(field_colour);
    sb.set_background_colour(background_colour);
    sb.set_inverse_colour(inverse_colour);
    sb.set_screen_width(80);
    sb.set_video_mode(3);
    sb.set_file_initial('C');
    sb.set_last_row(24);
    sb.set_fkey_lead_code(a->fkey_lead_code());
    sb.set_fkey_base_code(a->fkey_base_code());
    sb.set_enter_key_name(a->enter_key_name());
    if (!setup.make_session) return;
    launcher::SharedMemory sm(*a);
    sm.allocate_block(2, 10);
    sm.allocate_block(3, 300);
    const launcher::SessionBlock s(m, a->segment(), a->block_address(3));
    for (int n = 1; n <= launcher::session_field::size; ++n) s.set_byte(n, 0);
    s.set_company_code("XXXXXX");
    s.set_data_drive_letter(setup.data_drive);
    s.set_system_title(setup.title);
    s.set_byte(launcher::session_field::error_trap_off, setup.error_trap_off);
    s.set_current_command(setup.current);
    for (size_t i = 0; i < setup.queue.size(); ++i) s.set_queued(int(i), setup.queue[i]);
  }
};

}  // namespace common_test
