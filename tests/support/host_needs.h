// A test that needs something the host may refuse it (a program installed,
// a file system of its own, a file given to another user) is skipped where
// the host refuses, except at the gate: where CI is set (as CI services set
// it) or INVCTL_NO_SKIP=1 (as .ci/run sets it), it fails instead, naming
// what it could not have, so that the gate never passes on a test that did
// not run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace test_support {

// Whether a test that cannot run here fails rather than skips.
inline bool skips_are_failures() {
  const char* no_skip = std::getenv("INVCTL_NO_SKIP");
  if (no_skip != nullptr && std::string_view(no_skip) == "1") return true;
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0' && std::string_view(ci) != "0" && std::string_view(ci) != "false";
}

inline bool program_installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace test_support

// Ends the test, which cannot run here for the reason streamed in `why`:
// skipped, or failed at the gate.
#define INVCTL_CANNOT_RUN_HERE(why)                                                                         \
  do {                                                                                                      \
    if (::test_support::skips_are_failures())                                                               \
      FAIL() << "cannot run here: " << why << " (at the gate, CI or INVCTL_NO_SKIP=1, no test is skipped)"; \
    GTEST_SKIP() << "cannot run here: " << why;                                                             \
  } while (false)

// The test needs `program` on the PATH.
#define INVCTL_NEED_PROGRAM(program)                                                                         \
  do {                                                                                                       \
    if (!::test_support::program_installed(program)) INVCTL_CANNOT_RUN_HERE(program << " is not installed"); \
  } while (false)
