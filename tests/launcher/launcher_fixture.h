// A headless machine with a few stub programs on C: and the launcher that
// runs them. Each stub's body is a lambda chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/launcher_area.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "platform/runtime_machine.h"

namespace launcher_test {

class Stub : public plat::Program {
 public:
  using Body = std::function<void(plat::Runtime&)>;
  explicit Stub(Body body) : body_(std::move(body)) {}
  void run(plat::Runtime& rt) override {
    if (body_) body_(rt);
  }

 private:
  Body body_;
};

// The launcher area as a program finds it (through 0000:04F0).
inline launcher::LauncherArea area_of(plat::Runtime& rt) {
  auto a = launcher::LauncherArea::find(plat::machine_of(rt).memory());
  if (!a) throw std::runtime_error("launcher area not found");
  return *a;
}

// What a shell program does to hand over to the launcher, then ends.
[[noreturn]] inline void hand_over(plat::Runtime& rt, int flag, std::string_view file,
                                   std::string_view tail = {}, uint16_t size = 0) {
  const launcher::LauncherArea a = area_of(rt);
  a.set_run_flag(uint8_t(flag));
  a.set_file_name(file);
  a.set_command_tail(tail);
  a.set_requested_size(size);
  rt.end();
}

// A far call to launcher service k with the given arguments.
inline void call_service(plat::Runtime& rt, int k, std::initializer_list<int16_t*> args = {}) {
  const launcher::LauncherArea a = area_of(rt);
  rt.far_call(a.segment(), a.service_address(k), args);
}

class LauncherTest : public ::testing::Test {
 protected:
  void add(const std::string& name, Stub::Body body) {
    table.add(name, [body] { return std::make_unique<Stub>(body); });
  }
  // Makes the machine with one program file per stub on C:.
  void boot(plat::MachineSettings settings = {}, std::string_view keys = {}) {
    hm = std::make_unique<plat::HeadlessMachine>(table, keys, std::move(settings));
    for (const auto& n : table.names()) write_file(n + ".EXE", plat::ProgramTable::file_contents(n));
    hm->machine().set_program_listener([this](const std::string& n) { road.push_back(n); });
  }
  void write_file(const std::string& name, const std::string& text) {
    hm->dos().write_all("C:" + name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  int run(std::string_view tail = {}) {
    launcher = std::make_unique<launcher::Launcher>(hm->machine());
    return launcher->run(tail);
  }
  plat::Memory& memory() { return hm->memory(); }
  plat::Video& video() { return hm->video(); }
  // The area where the launcher keeps it (also after the session).
  launcher::LauncherArea area() { return launcher->area(); }
  std::pair<uint16_t, uint16_t> pointer() { return launcher::LauncherArea::published_address(memory()); }

  plat::ProgramTable table;
  std::unique_ptr<plat::HeadlessMachine> hm;
  std::unique_ptr<launcher::Launcher> launcher;
  std::vector<std::string> road;
};

}  // namespace launcher_test
