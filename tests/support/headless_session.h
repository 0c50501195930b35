// The parts the headless session fixtures share: the machine with the
// system's programs, the launcher that runs it, the programs started in
// order, a shot of the screen at every key wait, and access to its files and
// to the shared memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program_table.h"
#include "common/module_program.h"
#include "launcher/launcher.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/system_block.h"
#include "platform/headless.h"
#include "support/shot.h"

namespace test_support {

class StandIn : public common::ModuleProgram {
 public:
  using Body = std::function<void(StandIn&)>;
  StandIn(const std::string& name, Body body) : ModuleProgram(name), body_(std::move(body)) {}

 protected:
  void main() override { body_(*this); }

 private:
  Body body_;
};

class HeadlessSessionTest : public ::testing::Test {
 protected:
  HeadlessSessionTest() : table(app::make_program_table()) {}

  // ---- files ----
  void write_file(const std::string& name, const std::string& text) {
    hm->dos().write_all(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string read_file(const std::string& name) {
    const auto b = hm->dos().read_all(name);
    return std::string(b.begin(), b.end());
  }

  // ---- the shared memory ----
  launcher::LauncherArea area() {
    auto a = launcher::LauncherArea::find(hm->memory());
    if (!a) a = launcher->area();
    return *a;
  }
  launcher::SessionBlock session() {
    return launcher::SessionBlock(hm->memory(), area().segment(), area().block_address(3));
  }
  launcher::SystemBlock system() {
    return launcher::SystemBlock(hm->memory(), area().segment(), area().block_address(1));
  }

  // ---- screens ----
  Shot shot() const { return shot_of(*hm); }
  // The first screen shot showing `text`.
  std::optional<Shot> shot_with(std::string_view text) const {
    for (const Shot& s : shots)
      if (s.shows(text)) return s;
    return std::nullopt;
  }
  int starts_of(const std::string& program) const {
    return int(std::count(road.begin(), road.end(), program));
  }

  plat::ProgramTable table;
  std::unique_ptr<plat::HeadlessMachine> hm;
  std::unique_ptr<launcher::Launcher> launcher;
  std::vector<std::string> road;
  std::vector<Shot> shots;
};

}  // namespace test_support
