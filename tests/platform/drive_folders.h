// Drives C and D on folders of their own, mounted by a Dos that a test can
// stop as a kill would and start again on the same folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/errors.h"
#include "temp_folder.h"

namespace testutil {

using Folder = std::map<std::string, std::string>;  // host name -> bytes

inline std::vector<uint8_t> bytes_of(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Commits `dos`'s open group with the commit stopped at `step`, as a kill
// there would stop it; the process is then gone (`dos` reset). False when
// stopped, true when the commit had fewer steps and completed.
inline bool commit_killed_at(std::unique_ptr<plat::Dos>& dos, int step) {
  dos->stop_commit_at(step);
  bool completed = true;
  try {
    dos->commit_group();
  } catch (const plat::CommitStopped& s) {
    EXPECT_EQ(s.step, step);
    completed = false;
  }
  dos.reset();  // the process is gone; nothing of it runs on
  return completed;
}

class DriveFolders : public ::testing::Test {
 protected:
  DriveFolders() {
    std::filesystem::create_directories(folder('C'));
    std::filesystem::create_directories(folder('D'));
  }
  std::filesystem::path folder(char letter) const { return tmp.path() / std::string(1, letter); }
  std::filesystem::path file(char letter, const std::string& name) const { return folder(letter) / name; }

  // A new machine start: the drives mounted in the order given, with the
  // faults a drive line of machine.cfg would set.
  void mount(const std::string& letters = "C", const plat::DriveFaults& faults = {}) {
    dos.reset();  // the process before is gone first, as on a real restart
    dos = std::make_unique<plat::Dos>();
    for (char letter : letters) {
      plat::Drive d;
      d.letter = letter;
      d.folder = folder(letter);
      d.faults = faults;
      dos->add_drive(d);
    }
    dos->set_current_drive(letters.front());
  }
  // A new machine start with every letter of `letters` on the folder of
  // drive C (as B: stood for A: on a machine with one disk drive).
  void mount_letters_on_one_folder(const std::string& letters) {
    dos.reset();
    dos = std::make_unique<plat::Dos>();
    for (const char letter : letters) {
      plat::Drive d;
      d.letter = letter;
      d.folder = folder('C');
      dos->add_drive(d);
    }
    dos->set_current_drive(letters.front());
  }
  Folder snapshot(char letter = 'C') const {
    Folder out;
    for (const auto& e : std::filesystem::directory_iterator(folder(letter)))
      out[e.path().filename().string()] = slurp(e.path());
    return out;
  }
  // Commits the open group with the commit stopped at `step`, as a kill
  // there would stop it; the process is then gone. False when stopped,
  // true when the commit had fewer steps and completed.
  bool commit_killed_at(int step) { return testutil::commit_killed_at(dos, step); }
  // Every file of a drive's folder written anew as `f` holds them.
  void restore(char letter, const Folder& f) {
    std::filesystem::remove_all(folder(letter));
    std::filesystem::create_directories(folder(letter));
    for (const auto& [name, bytes] : f) spit(file(letter, name), bytes);
  }

  TempFolder tmp;
  std::unique_ptr<plat::Dos> dos;
};

}  // namespace testutil
