// Enter Merchandise Purchased the way a user runs it, through the real invctl
// binary on a machine folder whose company was written from the file
// layouts: the company chosen in the module menu, command 12 receiving an
// open purchase order whole, the journal entry byte for byte, then Post
// Ledger (31) and the trial balance (33) showing the merchandise on the
// inventory account and the payable on the payables account.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "common/journal_file.h"
#include "common/status_file.h"
#include "e2e/receiving_machine.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::quoted;
using test_support::read_text;
using test_support::write_text;

class MerchandiseReceivedSession : public test_support::InvctlSessionTest {
 protected:
  MerchandiseReceivedSession() : InvctlSessionTest("invctl-rcv-e2e-") {
    e2e_test::install_receiving_machine(machine_, app::make_program_table());
  }
};

TEST_F(MerchandiseReceivedSession, AReceivedOrderReachesTheBooks) {
  std::string k = e2e_test::company_and_dates();
  k += "12<Enter>1<Enter><Enter>";  // command 12, run, the print destination confirmed
  k += "<Enter><Enter><Enter>2<Enter><Enter>Y<Enter>INV-77<Enter>";  // the open order
  k += "<Enter><Enter><Enter><Enter><Enter>" + std::string("4<Enter>2<Enter><Enter><Enter><Enter>");
  k += "<F1><Enter>12.50<Enter><Enter><Enter>";  // end of entry; freight on the first prompt account
  k += "<Enter>Y<Enter><F1>";                    // no due date; leave
  const std::string screens = session(k);
  EXPECT_NE(screens.find("I/C - Enter Merchandise Purchased: (C) ACME01"), std::string::npos) << screens;
  EXPECT_NE(screens.find("2 Entries This Invoice"), std::string::npos);

  // The kind-4 entry as the journal layout gives it: head, the inventory
  // account first, the freight, and the due-date text.
  std::vector<uint8_t> expected;
  for (const auto& r : common::encode_journal_entry(
           common::JournalEntryBuffer{common::JournalKind::merchandise_purchased,
                                      261217,
                                      "INV-77",
                                      {{rcv_test::inventory, 10, 5000}, {rcv_test::freight, 10, 1250}},
                                      "00/00/00"}))
    expected.insert(expected.end(), r.begin(), r.end());
  const std::string journal_text = company_file(".J");
  const std::vector<uint8_t> journal(journal_text.begin(), journal_text.end());
  ASSERT_GE(journal.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(journal.begin(), journal.begin() + std::ptrdiff_t(expected.size())),
            expected);

  // Post Ledger and the trial balance, printed to the report file.
  session(e2e_test::company_and_dates() +
          std::string("6<Enter>3<Enter>5<Enter>31<Enter>33<Enter>1<Enter><Enter>") + std::string(20, ' '));
  const std::string report = read_text(machine_ / "C" / "I-ACME01.RPT");
  const auto line_of = [&](const std::string& start) {
    const size_t at = report.find(start, report.find("Trial Balance"));
    return at == std::string::npos ? std::string() : report.substr(at, report.find('\n', at) - at);
  };
  EXPECT_NE(report.find("Mdse. Purch. Summary    MP                      62.50-"), std::string::npos)
      << report;
  EXPECT_EQ(line_of("1300 Inventory"), "1300 Inventory                                     50.00 \r")
      << report;
  EXPECT_EQ(line_of("5100 Freight"), "5100 Freight In Charges                            12.50 \r");
  EXPECT_EQ(line_of("2100 Accounts Payable"), "2100 Accounts Payable                              62.50-\r");
}

}  // namespace
