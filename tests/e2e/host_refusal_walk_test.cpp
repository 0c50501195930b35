// The year of bookkeeping (tests/e2e/year/) on a machine folder the host
// will not let the session write, as a bookkeeper meets one: a folder made
// by another user (an install run with sudo, then used as oneself), a whole
// machine folder restored read only from a backup, a drive on a read-only
// mount. Every step is typed on the company as the step before it left it:
// no file of the drive changes, a step that would have written shows the
// disk's write-protected message, and invctl ends without work it could not
// save (so nothing was answered as saved and then lost).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/host_refusal.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_text;

const fs::path steps_folder = fs::path(INVCTL_SOURCE_DIR) / "tests" / "e2e" / "year";

using Files = std::map<std::string, std::string>;  // name -> bytes

Files files_of(const fs::path& folder) {
  Files out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = read_text(e.path());
  return out;
}

// The year's steps, in order.
std::vector<fs::path> year_steps() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(steps_folder))
    if (e.path().extension() == ".keys") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// One headless session in a child process that first takes the host's
// refusal `refuse` (none when null); its exit status.
int session(const fs::path& machine, const fs::path& keys, const fs::path& out_prefix,
            const std::function<bool()>& refuse) {
  return test_support::refused_invctl(machine, keys, out_prefix, refuse);
}

void copy_folder(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

TEST(HostRefusalWalk, EveryStepOfTheYearOnAFolderTheHostWillNotLetUsWriteIsRefusedWithAMessage) {
  test_support::ScratchFolder scratch("invctl-refusal-walk-");
  const fs::path dir = scratch.path();
  const std::vector<fs::path> steps = year_steps();
  ASSERT_EQ(steps.size(), 21u);

  // The company as each step leaves it, walked on a folder that may be
  // written: before[k] is the machine folder before step k.
  std::vector<fs::path> before;
  const fs::path walk = dir / "walk";
  test_support::write_text(dir / "none.keys", "");
  ASSERT_EQ(session(walk, dir / "none.keys", dir / "install", nullptr), 0);  // installed
  for (std::size_t k = 0; k < steps.size(); ++k) {
    before.push_back(dir / ("before-" + std::to_string(k + 1)));
    copy_folder(walk, before.back());
    ASSERT_EQ(session(walk, steps[k], dir / ("walk-" + std::to_string(k + 1)), nullptr), 0)
        << steps[k].filename() << " on a folder that may be written";
  }
  before.push_back(walk);

  struct Refusal {
    const char* what;
    std::function<bool(const fs::path& machine)> apply;  // in the child
  };
  const std::vector<Refusal> refusals = {
      // The machine folder and its printer file are the user's; C/ is not.
      {"drive C: made by another user",
       [](const fs::path& m) { return test_support::as_other_user(m / "C"); }},
      {"the whole machine folder another user's",
       [](const fs::path& m) {
         return test_support::as_other_user(std::vector<fs::path>{m, m / "C"});
       }},
      {"drive C: on a read-only mount",
       [](const fs::path& m) { return test_support::mount_read_only(m / "C"); }},
  };
  for (const Refusal& refusal : refusals) {
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const std::string step = steps[k].stem().string();
      SCOPED_TRACE(std::string(refusal.what) + ", step " + step);
      const fs::path machine = dir / "refused";
      copy_folder(before[k], machine);
      if (::geteuid() == 0 && std::string(refusal.what).starts_with("drive C: made")) {
        // Root made the machine folder: only C/ is to stay another user's.
        ::chmod(machine.c_str(), 0777);
        for (const auto& e : fs::directory_iterator(machine))
          if (e.is_regular_file()) ::chmod(e.path().c_str(), 0666);
      }
      const Files was = files_of(machine / "C");
      const fs::path out = dir / ("refused-" + step);
      const int rc = session(machine, steps[k], out, [&] { return refusal.apply(machine); });
      for (const fs::path& p : {machine, machine / "C"}) ::chmod(p.c_str(), 0755);
      ASSERT_NE(rc, 99) << "the host would not refuse";
      EXPECT_EQ(rc, 0) << read_text(fs::path(out.string() + ".stdout"))
                       << read_text(fs::path(out.string() + ".stderr"));
      EXPECT_TRUE(files_of(machine / "C") == was) << "a file of drive C: changed";
      // A step that writes when it may says that it may not, and never that
      // the disk is full.
      const std::string screens = read_text(fs::path(out.string() + ".screens"));
      if (files_of(before[k + 1] / "C") != was) {
        EXPECT_NE(screens.find("Write Protected"), std::string::npos)
            << "no message says the disk is not written";
      }
      EXPECT_EQ(screens.find("Disk is Full"), std::string::npos);
      EXPECT_EQ(screens.find("Capacity Exceeded"), std::string::npos);
    }
  }
}

// The month's journal entries typed while the disk fails for real as each
// save is made durable (the flush fails, or the disk or the quota is full):
// every entry shows the disk's error, none is kept, and the session ends
// with nothing answered as saved and then lost.
TEST(HostRefusalWalk, EntriesSavedWhileTheDiskFailsShowTheErrorAndNoneIsKept) {
  test_support::ScratchFolder scratch("invctl-failing-disk-");
  const fs::path dir = scratch.path();
  const std::vector<fs::path> steps = year_steps();
  const fs::path walk = dir / "walk";
  for (std::size_t k = 0; k < 11; ++k)
    ASSERT_EQ(session(walk, steps[k], dir / ("walk-" + std::to_string(k + 1)), nullptr), 0) << steps[k];
  ASSERT_EQ(steps[11].filename(), "12-journal-entries.keys");
  struct Failure {
    const char* what;
    test_support::HostCall call;
    int host_error;
    const char* shown;
  };
  const std::vector<Failure> failures = {
      {"a flush that fails", test_support::HostCall::flush, EIO, "Terminal error  57"},
      {"a full disk", test_support::HostCall::positioned_write, ENOSPC, "Disk Capacity Exceeded"},
      {"a full quota", test_support::HostCall::positioned_write, EDQUOT, "Disk Capacity Exceeded"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    const fs::path machine = dir / "failing";
    copy_folder(walk, machine);
    const Files was = files_of(machine / "C");
    const fs::path out = dir / "failing-out";
    const int rc = session(machine, steps[11], out, [&] {
      ::unsetenv("INVCTL_NO_DISK_FLUSH");  // the flush is one of the calls refused
      return test_support::refuse({f.call}, f.host_error);
    });
    ASSERT_NE(rc, 99) << "the host would not refuse";
    EXPECT_EQ(rc, 0) << read_text(fs::path(out.string() + ".stdout"));
    const std::string screens = read_text(fs::path(out.string() + ".screens"));
    EXPECT_NE(screens.find(f.shown), std::string::npos) << "the disk's error is not shown";
    Files now = files_of(machine / "C");
    EXPECT_TRUE(now == was) << "a company file changed";
  }
}

}  // namespace
