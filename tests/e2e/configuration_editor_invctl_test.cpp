// The company configuration editor the way a new user reaches it, through
// the real invctl binary on a new machine folder: Create Company, the G/L
// accounts added in Edit Accounts, then option 2 of Edit Accounts filled in
// with a company password; the files it writes, the run-queue checks that
// then let command 14 run, the password in the next sessions, and the
// password found in no screen and no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/company_password.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::quoted;
using test_support::read_text;
using test_support::write_text;

class ConfigurationEditorSession : public test_support::InvctlSessionTest {
 protected:
  ConfigurationEditorSession() : InvctlSessionTest("invctl-config-e2e-") {}

  // Every file of the machine folder that holds `text`.
  std::vector<std::string> files_holding(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(machine_))
      if (e.is_regular_file() && read_text(e.path()).find(text) != std::string::npos)
        out.push_back(e.path().string());
    return out;
  }
};

std::string lines(const std::vector<std::string>& ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\r\n";
  return out;
}

// The accounts added through option 1, then option 2 with every page filled.
std::string first_session_keys() {
  std::string k = "5<Enter>71<Enter>ACME01<Enter>Y<Enter>";    // menu 2, Create Company
  k += "4<Enter><Enter><Enter><Enter>12/17/26<Enter><Enter>";  // the as-of date
  k += "72<Enter>1<Enter>";                                    // Edit Accounts
  k += "1<Enter>3<Enter>";                                     // add G/L accounts
  for (const char* a :
       {"1000<Enter>Cash", "1100<Enter>Receivables", "1200<Enter>Inventory", "2000<Enter>Payables",
        "2100<Enter>Sales Tax", "3900<Enter>Capital Income", "4000<Enter>Sales", "5000<Enter>Cost of Sales",
        "8000<Enter>Overage", "8500<Enter>Shrinkage"})
    k += std::string(a) + "<Enter>Y<Enter>";
  k += "<F1><F1>2<Enter>";  // back to the Edit Accounts menu, option 2
  for (const char* v :
       {"3900", "1100", "1", "1000", "2100", "2000", "1200", "1", "4000", "5000", "8500", "8000"})
    k += std::string(v) + "<Enter><Enter>";  // each value, "OK" by default
  k += "Acme Supply<Enter>12 Main St<Enter>Springfield, IL<Enter>62701<Enter><Enter><Enter><Enter>";
  k += "217 555-0100<Enter><Enter>7.25<Enter>Y<Enter>";
  k += "secret<Enter>AVER<Enter>Y<Enter>Y<Enter>N<Enter><Enter><Enter>";
  k += "Y<Enter><F1>";               // All OK, leave Edit Accounts
  k += "5<Enter>14<Enter>1<Enter>";  // menu 1, Enter General Journal, Run Queue
  return k;
}

TEST_F(ConfigurationEditorSession, ANewCompanyIsConfiguredAndItsCommandsRun) {
  const std::string stored = *common::stored_password("SECRET");
  const std::string screens1 = session(first_session_keys());
  EXPECT_NE(screens1.find("I/C - Editing  Company Configuration: (C) ACME01"), std::string::npos);
  EXPECT_NE(screens1.find("Company Password        ******"), std::string::npos);
  EXPECT_EQ(screens1.find("No Company Configuration"), std::string::npos);
  EXPECT_NE(screens1.find("I/C - Enter General Journal: (C) ACME01"), std::string::npos);

  // The files as their layouts give them.
  std::vector<std::string> cnf = {std::string("Acme Supply\x14") + stored + "\x14" + "860213"};
  std::vector<int> numbers(42, 0);
  numbers[0] = 9999;
  numbers[1] = 3900;
  numbers[2] = 1100;
  numbers[3] = 1;
  numbers[4] = 2000;
  numbers[6] = 1000;
  numbers[8] = 1200;
  numbers[9] = 2100;
  numbers[11] = 1;
  numbers[12] = 5000;
  numbers[22] = 8500;
  numbers[32] = 8000;
  for (int n : numbers) cnf.push_back(" " + std::to_string(n) + " ");
  for (const char* t : {"12 Main St", "Springfield, IL", "62701", "", "", "", "217 555-0100", "", "7.25",
                        " 156", "BLACKHORSE", "0"})
    cnf.push_back(t);
  EXPECT_EQ(company_file(".CNF"), lines(cnf));
  std::vector<std::string> p(20, " 0 ");
  p[0] = " 4000 ";
  EXPECT_EQ(company_file(".P"), lines(p));

  // The password appears in no screen and no file.
  EXPECT_EQ(screens1.find("SECRET"), std::string::npos);
  EXPECT_EQ(screens1.find("secret"), std::string::npos);
  EXPECT_EQ(files_holding("SECRET"), std::vector<std::string>{});

  // The next session: refused without the password, run with it; then the
  // password removed with "XXXXXX" (every page kept as it is).
  std::string keys2 = "4<Enter><Enter>ACME01<Enter><Enter>12/17/26<Enter><Enter>14<Enter>1<Enter> ";
  keys2 += "4<Enter><Enter><Enter>SECRET<Enter><Enter><Enter>1<Enter>";
  keys2 += "<F1>5<Enter>72<Enter>1<Enter>2<Enter>";
  for (int i = 0; i < 12; ++i) keys2 += "<Enter><Enter>";
  for (int i = 0; i < 11; ++i) keys2 += "<Enter>";
  keys2 += "XXXXXX<Enter>";
  for (int i = 0; i < 6; ++i) keys2 += "<Enter>";
  keys2 += "Y<Enter><F1>";
  const std::string screens2 = session(keys2);
  EXPECT_NE(screens2.find("Error: Invalid Password"), std::string::npos);
  EXPECT_NE(screens2.find("I/C - Enter General Journal: (C) ACME01"), std::string::npos);
  EXPECT_NE(screens2.find("Company Password        None"), std::string::npos);
  EXPECT_EQ(screens2.find("SECRET"), std::string::npos);
  EXPECT_EQ(files_holding("SECRET"), std::vector<std::string>{});
  cnf[0] = std::string("Acme Supply\x14") + common::stored_no_password() + "\x14" + "860213";
  EXPECT_EQ(company_file(".CNF"), lines(cnf));
  EXPECT_EQ(company_file(".P"), lines(p));

  // Without a password the next session's queue runs.
  const std::string screens3 =
      session("4<Enter><Enter>ACME01<Enter><Enter>12/17/26<Enter><Enter>14<Enter>1<Enter>");
  EXPECT_EQ(screens3.find("Invalid Password"), std::string::npos);
  EXPECT_NE(screens3.find("I/C - Enter General Journal: (C) ACME01"), std::string::npos);
}

}  // namespace
