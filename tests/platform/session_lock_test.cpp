// One session at a time on a folder: a second lock is refused with the
// folder and the holder's process named, a session's own second look at a
// folder (under any name) is no conflict, and the lock of a process that
// ends, however it ends, is gone with it.
#include "platform/session_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(SessionLocks, ASecondSessionIsRefusedNamingTheFolderAndTheHolder) {
  testutil::TempFolder tmp;
  plat::SessionLocks first;
  std::string error;
  ASSERT_TRUE(first.lock(tmp.path(), error)) << error;

  plat::SessionLocks second;
  EXPECT_FALSE(second.lock(tmp.path(), error));
  EXPECT_NE(error.find(tmp.path().string()), std::string::npos) << error;
  EXPECT_NE(error.find("process " + std::to_string(::getpid())), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";

  first.release();
  error.clear();
  EXPECT_TRUE(second.lock(tmp.path(), error)) << error;
}

TEST(SessionLocks, ASessionsOwnFoldersUnderAnyNameAndMissingOnesAreNoConflict) {
  testutil::TempFolder tmp;
  fs::create_directories(tmp.path() / "C");
  fs::create_directory_symlink(tmp.path() / "C", tmp.path() / "same");
  plat::SessionLocks locks;
  std::string error;
  EXPECT_TRUE(locks.lock(tmp.path(), error)) << error;
  EXPECT_TRUE(locks.lock(tmp.path() / "C", error)) << error;
  EXPECT_TRUE(locks.lock(tmp.path() / "same", error)) << error;  // drive C under another name
  EXPECT_TRUE(locks.lock(tmp.path() / "C" / ".." / "C", error)) << error;
  EXPECT_TRUE(locks.lock(tmp.path() / "B", error)) << "a drive without its folder is only not ready";

  plat::SessionLocks other;
  EXPECT_FALSE(other.lock(tmp.path() / "same", error));
}

// A killed session never leaves its folder locked: the kernel drops the
// lock with the process.
TEST(SessionLocks, TheLockOfAKilledSessionIsGoneWithIt) {
  testutil::TempFolder tmp;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::SessionLocks locks;
    std::string error;
    const char held = locks.lock(tmp.path(), error) ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    ::pause();
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  plat::SessionLocks mine;
  std::string error;
  EXPECT_FALSE(mine.lock(tmp.path(), error));
  EXPECT_NE(error.find("process " + std::to_string(child)), std::string::npos) << error;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(mine.lock(tmp.path(), error)) << error;
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
