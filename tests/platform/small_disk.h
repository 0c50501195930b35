// A small disk of its own for a test: a tmpfs mounted in a mount namespace
// of a child process, where a disk that fills up can be met for real.
#pragma once

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "drive_folders.h"
#include "platform/dos.h"

namespace testutil {

// Runs `check` in a child process on a small file system of its own (a
// tmpfs of `size` in a mount namespace), with drive folders C and D made on
// it; its result is the child's exit status: 0 when it holds, 77 when no
// such file system can be made here.
inline int on_small_disk(const std::filesystem::path& where, const char* size,
                         const std::function<int(const std::filesystem::path&)>& check) {
  namespace fs = std::filesystem;
  const fs::path disk = where / "disk";
  fs::create_directories(disk);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    // This process is root of its own namespace: it may mount, and what it
    // makes belongs to the user outside.
    spit("/proc/self/setgroups", "deny");
    spit("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    spit("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
      ::_exit(77);
    fs::create_directories(disk / "C");
    fs::create_directories(disk / "D");
    ::_exit(check(disk));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A Dos with the drives `letters` on their folders of `disk`.
inline std::unique_ptr<plat::Dos> dos_on(const std::filesystem::path& disk, const std::string& letters) {
  auto dos = std::make_unique<plat::Dos>();
  for (char letter : letters) {
    plat::Drive d;
    d.letter = letter;
    d.folder = disk / std::string(1, letter);
    dos->add_drive(d);
  }
  dos->set_current_drive(letters.front());
  return dos;
}

}  // namespace testutil
