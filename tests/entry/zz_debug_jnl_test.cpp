/*
 * Plays the keys in JNL_KEYS through the journal entry fixture and prints the non-blank rows of
 * each shot, then the programs passed through; it checks nothing, is skipped without JNL_KEYS, and
 * runs command 14 unless JNL_CMD names another.
 */
#include <cstdlib>
#include <iostream>
#include "journal_entry_fixture.h"
namespace {
using entry_test::JournalEntryTest;
TEST_F(JournalEntryTest, ZzDebug) {
  const char* k = std::getenv("JNL_KEYS");
  const char* c = std::getenv("JNL_CMD");
  const char* t = std::getenv("JNL_TODAY");
  if (!k) GTEST_SKIP();
  if (t) company.today = t;
  if (std::getenv("JNL_FULL")) after_setup = [this] { hm->dos().drive('B')->faults.full_after = std::atoi(std::getenv("JNL_FULL")); };
  start(c ? std::atoi(c) : 14, k);
  run();
  int i = 0;
  for (const auto& s : shots) {
    std::cout << "---- shot " << i++ << "\n";
    for (int r = 0; r < 25; ++r) if (!s.row(r).empty() && s.row(r).find_first_not_of(' ') != std::string::npos) std::cout << r << ": " << s.row(r) << "\n";
  }
  for (auto& r : road) std::cout << r << " ";
  std::cout << "\n";
}
}
