// One session at a time on a machine's folders.
//
// A session holds an exclusive advisory lock (flock) on its machine folder
// and on every drive folder it mounts, from its start to its end. The kernel
// drops the locks when the process ends, however it ends, so a killed
// session never leaves a folder locked. A second session that finds a
// folder locked stops before it shows or writes anything.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace plat {

class SessionLocks {
 public:
  SessionLocks() = default;
  ~SessionLocks();
  SessionLocks(const SessionLocks&) = delete;
  SessionLocks& operator=(const SessionLocks&) = delete;

  // Locks `folder` for this session. A folder that is already held here
  // (under any of its names) is fine; a folder that is not there is left
  // alone (a drive without its folder is a drive that is not ready). False,
  // with a one-line `error` naming the folder and the session that holds it
  // where that is known, when another session holds it or it cannot be
  // locked.
  bool lock(const std::filesystem::path& folder, std::string& error);
  // Gives every lock up.
  void release();

 private:
  struct Held {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::vector<Held> held_;
};

// The process holding an exclusive flock on the file `device`:`inode`, as
// the kernel lists it (/proc/locks), or 0 when that is not known.
pid_t lock_holder(dev_t device, ino_t inode);

}  // namespace plat
