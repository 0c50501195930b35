/*
 * Sets up a machine whose drives are host folders, and tears it down again. The constructor
 * settles the root folder first, because a default drive C lies under it, then makes the drive
 * folders and queues the keys before building the machine. The machine works through pointers to
 * the key source and display held here.
 */
#include "platform/headless.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <system_error>

namespace plat {

namespace {
// The process id separates processes running at once, the counter two calls that read the same
// clock tick.
std::filesystem::path fresh_folder() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  auto p = std::filesystem::temp_directory_path() / ("invctl-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(p);
  return p;
}
}  // namespace

HeadlessMachine::HeadlessMachine(const ProgramTable& programs, std::string_view key_script,
                                 MachineSettings settings, std::filesystem::path folder) {
  // A folder passed in stays on disk afterwards; the destructor removes only one made here.
  owned_ = folder.empty();
  folder_ = owned_ ? fresh_folder() : folder;
  if (settings.drives.empty()) {
    Drive c;
    c.letter = 'C';
    c.kind = DriveKind::fixed;
    c.folder = folder_ / "C";
    settings.drives.push_back(c);
  }
  for (const auto& d : settings.drives) std::filesystem::create_directories(d.folder);
  keys_.append(parse_key_script(key_script));
  machine_ = std::make_unique<Machine>(settings, programs, &keys_, &display_);
  machine_->clock().set_fixed(DateTime{1987, 6, 15, 10, 30, 0, 0});
}

HeadlessMachine::~HeadlessMachine() {
  // The machine goes before the folder its drives use is deleted.
  machine_.reset();
  if (owned_) {
    std::error_code ec;
    // The error_code form reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
  }
}

Drive& HeadlessMachine::add_drive(char letter, DriveKind kind) {
  Drive d;
  d.letter = letter;
  d.kind = kind;
  d.folder = folder_ / std::string(1, letter);
  std::filesystem::create_directories(d.folder);
  machine_->dos().add_drive(d);
  return *machine_->dos().drive(letter);
}

std::filesystem::path HeadlessMachine::drive_folder(char letter) const {
  return folder_ / std::string(1, letter);
}

}  // namespace plat
