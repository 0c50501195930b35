/*
 * Keeps other sessions off a session's folders with one exclusive flock a folder, each held
 * through an open descriptor. lock() opens the folder, compares its device and inode with those
 * already held, then locks and records it; release() closes the descriptors. lock_holder() serves
 * only the error text.
 */
#include "platform/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace plat {

namespace fs = std::filesystem;

SessionLocks::~SessionLocks() { release(); }

void SessionLocks::release() {
  for (const Held& h : held_) ::close(h.fd);  // closing the last descriptor drops the lock
  // Emptied so that the destructor, after an explicit release(), does not close the same
  // descriptor numbers again.
  held_.clear();
}

bool SessionLocks::lock(const fs::path& folder, std::string& error) {
  int fd = -1;
  do {
    // The lock belongs to the open folder, so without O_CLOEXEC a program started from here could
    // inherit the descriptor and keep the folder locked.
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = "cannot use folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = "cannot use folder " + folder.string() + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // The same folder under another name (a drive in the machine folder
  // itself, say): a second lock from this session would refuse its own.
  for (const Held& h : held_)
    if (h.device == st.st_dev && h.inode == st.st_ino) {
      ::close(fd);
      return true;
    }
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, because close() may change errno.
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
      error = "folder " + folder.string() + " is in use by another invctl session";
      if (const pid_t pid = lock_holder(st.st_dev, st.st_ino); pid > 0)
        error += " (process " + std::to_string(pid) + ")";
      error += "; only one session at a time may use it";
    } else {
      error = "cannot lock folder " + folder.string() + ": " + std::strerror(e);
    }
    return false;
  }
  // The descriptor stays open from here on, owned by held_; the other ways out close it.
  held_.push_back(Held{fd, st.st_dev, st.st_ino});
  return true;
}

pid_t lock_holder(dev_t device, ino_t inode) {
  // Lines such as "1: FLOCK  ADVISORY  WRITE 4711 fe:00:247066 0 EOF".
  std::ifstream in("/proc/locks");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, id;
    if (!(words >> number >> kind >> mode >> access >> pid >> id)) continue;
    // A waiter's line has "->" as its second word, which shifts the words after it.
    if (kind == "->") continue;  // a waiter, not a holder
    if (kind != "FLOCK" || access != "WRITE") continue;
    unsigned major_number = 0, minor_number = 0;
    unsigned long long file = 0;
    // The device numbers are hexadecimal and the inode decimal: fe:00:247066 is major 254, minor
    // 0, inode 247066.
    if (std::sscanf(id.c_str(), "%x:%x:%llu", &major_number, &minor_number, &file) != 3) continue;
    if (major_number != major(device) || minor_number != minor(device) || file != inode) continue;
    return pid_t(std::strtol(pid.c_str(), nullptr, 10));
  }
  return 0;
}

}  // namespace plat
