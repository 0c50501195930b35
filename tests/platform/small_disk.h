// A small disk of its own for a test: a tmpfs mounted in a mount namespace
// of a child process, where a disk that fills up can be met for real.
// Where the host refuses it the test cannot run (support/host_needs.h).
#pragma once

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "drive_folders.h"
#include "platform/dos.h"

namespace testutil {

// What on_small_disk answers when the host will not make the file system.
inline constexpr int small_disk_refused = 77;

// In a child process: a mount namespace of its own with a tmpfs of `size`
// on `disk`. Empty when made; else what the host refused, each way tried.
inline std::string mount_small_disk(const std::filesystem::path& disk, const char* size) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  std::string refused;
  const auto note = [&](const std::string& what) {
    refused += (refused.empty() ? "" : "; ") + what + ": " + std::strerror(errno);
  };
  // Root may mount in a mount namespace of its own; any other user (or
  // root refused that) first becomes root of a user namespace of its own,
  // where the host allows one, in which what it makes still belongs to it
  // outside.
  for (const bool own_users : {false, true}) {
    if (!own_users && ::geteuid() != 0) continue;
    const char* how = own_users ? "unshare(CLONE_NEWUSER | CLONE_NEWNS)" : "unshare(CLONE_NEWNS)";
    if (::unshare(own_users ? CLONE_NEWUSER | CLONE_NEWNS : CLONE_NEWNS) != 0) {
      note(how);
      continue;
    }
    if (own_users) {
      spit("/proc/self/setgroups", "deny");
      spit("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      spit("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      note(std::string("a private mount tree after ") + how);
      continue;
    }
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
      note(std::string("a tmpfs after ") + how);
      continue;
    }
    return {};
  }
  return refused;
}

// Runs `check` in a child process on a small file system of its own (a
// tmpfs of `size` in a mount namespace), with drive folders C and D made on
// it; its result is the child's exit status: 0 when it holds,
// small_disk_refused when no such file system can be made here, `refused`
// then saying what the host refused.
inline int on_small_disk(const std::filesystem::path& where, const char* size, std::string& refused,
                         const std::function<int(const std::filesystem::path&)>& check) {
  namespace fs = std::filesystem;
  const fs::path disk = where / "disk";
  fs::create_directories(disk);
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(report[0]);
    const std::string why = mount_small_disk(disk, size);
    if (!why.empty()) {
      (void)!::write(report[1], why.data(), why.size());
      ::_exit(small_disk_refused);
    }
    ::close(report[1]);
    fs::create_directories(disk / "C");
    fs::create_directories(disk / "D");
    ::_exit(check(disk));
  }
  ::close(report[1]);
  refused.clear();
  char buffer[512];
  for (ssize_t n = 0; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) refused.append(buffer, size_t(n));
  ::close(report[0]);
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
