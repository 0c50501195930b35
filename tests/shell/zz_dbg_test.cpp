/*
 * Plays scripted keys against a company with drive B's full-for-new-files fault set, then prints
 * three rows per shot and the road, asserting nothing itself.
 */
#include "tests/shell/menu_session_fixture.h"
#include <iostream>
namespace {
class Dbg : public menu_test::MenuSessionTest {};
TEST_F(Dbg, Q) {
  boot(choose("ACME01") + "14<Enter>1<Enter><F1>x");
  write_company(menu_test::complete_config(), menu_test::status_with(2));
  hm->dos().drive('B')->faults.full_for_new_files = true;
  run();
  for (auto& s : shots) { std::cout << s.row(5) << "  //  " << s.row(23) << " // " << s.row(24) << "\n"; }
  for (auto& r : road) std::cout << r << " ";
}
}
