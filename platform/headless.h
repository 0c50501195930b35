// A headless machine for tests: a temporary machine folder with drive C:
// (fixed), a key script, a fixed clock and no painting. Tests read its
// screen, files, printer and serial output.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace plat {

class HeadlessMachine {
 public:
  // `folder` empty: a fresh temporary folder, removed again at the end.
  explicit HeadlessMachine(const ProgramTable& programs, std::string_view key_script = {},
                           MachineSettings settings = {}, std::filesystem::path folder = {});
  ~HeadlessMachine();

  Machine& machine() { return *machine_; }
  Memory& memory() { return machine_->memory(); }
  Video& video() { return machine_->video(); }
  Dos& dos() { return machine_->dos(); }
  ScriptKeySource& keys() { return keys_; }
  HeadlessDisplay& display() { return display_; }
  void type(std::string_view script) { keys_.append(parse_key_script(script)); }

  const std::filesystem::path& folder() const { return folder_; }
  // Adds a drive backed by a new sub-folder named after its letter.
  Drive& add_drive(char letter, DriveKind kind);
  std::filesystem::path drive_folder(char letter) const;

  std::string screen() const { return screen_text_utf8(machine_->video()); }
  std::string row(int r) const { return row_text_utf8(machine_->video(), r); }

 private:
  std::filesystem::path folder_;
  bool owned_ = false;
  ScriptKeySource keys_{{}};
  HeadlessDisplay display_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace plat
