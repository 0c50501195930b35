// A headless machine with the shell's programs installed on its program
// drive, run by the real launcher with a key script. The module's entry
// program is a stand-in that notes the values it was started with and ends
// the session, so that these tests see exactly what the master menu handed
// over.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/install.h"
#include "launcher/launcher.h"
#include "launcher/launcher_area.h"
#include "launcher/system_block.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/runtime_machine.h"
#include "shell/programs.h"

namespace shell_test {

// What the stand-in entry program found in the launcher area.
struct ModuleStart {
  std::string tail;
  uint16_t shared_memory_size = 0;
  uint8_t drive_setup_request = 0;
  uint8_t session_ready = 0;
};

class ShellSession : public ::testing::Test {
 protected:
  ShellSession() {
    shell::register_programs(table);
    table.add("C03QRN", [this] { return std::make_unique<EntryStandIn>(*this); });
    new_machine();
  }

  // A machine of its own, nothing installed yet; what the last one showed
  // and ran is forgotten.
  void new_machine() {
    launcher_.reset();
    hm = std::make_unique<plat::HeadlessMachine>(table);
    hm->machine().set_program_listener([this](const std::string& n) { road.push_back(n); });
    hm->machine().keyboard().set_before_wait([this] { screens.push_back(hm->screen()); });
    road.clear();
    screens.clear();
    module_start.reset();
    module_starts = 0;
    ended = false;
  }

  // Lays out the program drive as a new installation has it.
  void install(char drive = 'C') { app::install_program_drive(hm->dos(), drive, table); }
  // Puts the program drive on removable drive A: and starts from there.
  void start_from_diskette() {
    hm->add_drive('A', plat::DriveKind::removable);
    hm->dos().set_current_drive('A');
    install('A');
  }
  void put(std::string_view name, std::string_view text) {
    hm->dos().write_all(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string file(std::string_view name) {
    const auto bytes = hm->dos().read_all(name);
    return std::string(bytes.begin(), bytes.end());
  }
  void remove(std::string_view name) { hm->dos().remove(name); }

  // Types the script and runs the session until it ends or the script is
  // used up while a program waits for a key.
  void run(std::string_view keys) {
    hm->type(keys);
    launcher_ = std::make_unique<launcher::Launcher>(hm->machine());
    try {
      launcher_->run({});
      ended = true;
    } catch (const plat::ScriptExhausted&) {
      ended = false;
    }
  }

  std::string row(int r) const { return hm->row(r); }
  // The row with its trailing blanks cut.
  std::string trimmed(int r) const {
    std::string s = hm->row(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The first screen shown at a key wait that holds `text`, or none.
  std::optional<std::string> screen_with(std::string_view text) const {
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) return s;
    return std::nullopt;
  }
  // The screen at the last key wait.
  std::string last_screen() const { return screens.empty() ? std::string() : screens.back(); }
  launcher::LauncherArea area() { return launcher_->area(); }
  launcher::SystemBlock system_block() {
    return launcher::SystemBlock(hm->memory(), area().segment(), area().block_address(1));
  }
  // Where the launcher pointer at 0000:04F0 points (0, 0 after the session).
  std::pair<uint16_t, uint16_t> pointer() { return launcher::LauncherArea::published_address(hm->memory()); }
  int started(std::string_view program) const {
    int n = 0;
    for (const auto& r : road) n += r == program ? 1 : 0;
    return n;
  }

  plat::ProgramTable table;
  std::unique_ptr<plat::HeadlessMachine> hm;
  std::vector<std::string> road;
  std::vector<std::string> screens;
  std::optional<ModuleStart> module_start;
  int module_starts = 0;
  // How many starts of the module go back to the master menu, as the module
  // menu's "change system" does; the start after them ends the session.
  int module_returns_to_menu = 0;
  bool ended = false;

 private:
  class EntryStandIn : public plat::Program {
   public:
    explicit EntryStandIn(ShellSession& s) : s_(s) {}
    void run(plat::Runtime& rt) override {
      auto a = launcher::LauncherArea::find(plat::machine_of(rt).memory());
      if (!a) return;
      const launcher::SystemBlock b(plat::machine_of(rt).memory(), a->segment(), a->block_address(1));
      s_.module_start =
          ModuleStart{a->command_tail(), a->memory_size(), b.drive_setup_request(), b.session_ready()};
      if (++s_.module_starts <= s_.module_returns_to_menu) {
        a->set_run_flag(2);
        a->set_file_name("C99GATE.EXE");
        a->set_command_tail(" ");
      } else {
        a->set_run_flag(0);
      }
      rt.end(0);
    }

   private:
    ShellSession& s_;
  };
  std::unique_ptr<launcher::Launcher> launcher_;
};

}  // namespace shell_test
