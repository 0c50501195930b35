// Menu choice 4 on a company whose period roll was stopped between its
// renames: choosing the company puts its files back, so that the next Run
// Queue finds the company whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/menu_session_fixture.h"

namespace {

class StoppedRollMenu : public menu_test::MenuSessionTest {};

TEST_F(StoppedRollMenu, ChoosingTheCompanyPutsItsFilesBack) {
  boot(choose("ACME01"));
  const std::vector<uint8_t> status(40, 0x53), ledger(51, 0x4c), journal(17, 0x4a);
  // The status file and the ledger aside, the old journal aside with the
  // rolled one already in, the rolled ledger still waiting.
  hm->dos().write_all("B:I#ACME01.S", status);
  hm->dos().write_all("B:I#ACME01.L", ledger);
  hm->dos().write_all("B:I#ACME01.J", journal);
  hm->dos().write_all("B:I-ACME01.J", std::vector<uint8_t>(17, 0));
  hm->dos().write_all("B:I!ACME01.L", std::vector<uint8_t>(51, 0));
  run();
  EXPECT_EQ(session().company_code(), "ACME01");
  EXPECT_EQ(hm->dos().read_all("B:I-ACME01.S"), status);
  EXPECT_EQ(hm->dos().read_all("B:I-ACME01.L"), ledger);
  EXPECT_EQ(hm->dos().read_all("B:I-ACME01.J"), journal);
  for (const char* name : {"B:I#ACME01.S", "B:I#ACME01.L", "B:I#ACME01.J", "B:I!ACME01.L"})
    EXPECT_FALSE(exists(name)) << name;
}

}  // namespace
