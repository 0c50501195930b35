/*
 * Runs scripted keys on an altered drive configuration and prints the road and screen rows 0 to
 * 24.
 */
#include <gtest/gtest.h>
#include <iostream>
#include "tests/shell/menu_session_fixture.h"
namespace {
class Probe : public menu_test::MenuSessionTest {};
TEST_F(Probe, Dump) {
  boot("13<Enter>5<Enter>x");
  std::string config = menu_test::drive_configuration_b_and_c();
  // Only the first match changes, five characters for five; without one, replace() throws
  // std::out_of_range.
  config.replace(config.find(" 2 \r\n"), 5, " 1 \r\n");
  write_file("C:C00SYCNF.ZEB", config);
  run();
  for (auto& r : road) std::cout << "road " << r << "\n";
  for (int i = 0; i < 25; ++i) std::cout << row(i) << "\n";
}
}
