/*
 * Plays one fixed key script through the ExportTest fixture with with_ap set and prints road and
 * two rows of each shot to stderr; exceptions are printed too, and nothing is asserted.
 */
#include <iostream>
#include "export_company.h"
namespace {
using exchange_test::ExportTest;
TEST_F(ExportTest, ZzDebug) {
  with_ap = true;
  try { start("1<Enter>3<Enter><Enter><F1>"); } catch (const plat::RuntimeError& e) { std::cerr << "RTE " << e.code << " line " << e.line << "\n"; } catch (const std::exception& e) { std::cerr << e.what() << "\n"; }
  for (auto& r : road) std::cerr << r << "\n";
  for (auto& s : shots) std::cerr << s.row(24) << "|" << s.row(16) << "\n";
}
}
