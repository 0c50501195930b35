// Every test binary takes the settings a test run gives through the
// environment, as invctl does (ctest sets INVCTL_NO_DISK_FLUSH=1: the tests'
// folders are thrown away, and need no flush to the disk).
#include <cstdlib>

#include "app/invctl.h"

namespace {

const bool settings_taken = [] {
  app::apply_test_settings([](const char* name) { return std::getenv(name); });
  return true;
}();

}  // namespace
