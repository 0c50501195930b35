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
#include "common/memory_image.h"
#include "common/status_file.h"
#include "entry/merchandise_received_fixture.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::quoted;
using test_support::read_text;
using test_support::write_text;

constexpr std::string_view company = "C:I-ACME01";

class MerchandiseReceivedSession : public ::testing::Test {
 protected:
  MerchandiseReceivedSession() {
    std::string error;
    const plat::ProgramTable programs = app::make_program_table();
    EXPECT_TRUE(app::install_machine(machine_, programs, error)) << error;
    // The company, written from the layouts onto drive C of the folder.
    plat::HeadlessMachine hm(programs, {}, {}, machine_);
    plat::Runtime rt(hm.machine(), "TEST");
    std::vector<uint8_t> index(4, 0);
    rcv_test::write_rcv_company(rt, company, rcv_test::RcvCompany{}, [&](int, int number, int record) {
      for (int w : {2 * number, record}) index.insert(index.end(), {uint8_t(w & 0xFF), uint8_t(w >> 8)});
    });
    common::write_memory_image(rt, common::slot::sequential, std::string(company) + ".XX", index);
    rt.close_all();
  }

  std::string session(const std::string& keys) {
    ++sessions_;
    const fs::path key_file = dir_ / ("keys" + std::to_string(sessions_) + ".txt");
    const fs::path screens = dir_ / ("screens" + std::to_string(sessions_) + ".txt");
    write_text(key_file, keys);
    const std::string cmd = test_support::headless_invctl_command(machine_, key_file, screens) + " >" +
                            quoted((dir_ / "stdout").string()) + " 2>" + quoted((dir_ / "stderr").string());
    EXPECT_EQ(test_support::exit_status(std::system(cmd.c_str())), 0) << read_text(dir_ / "stderr");
    return read_text(screens);
  }
  std::vector<uint8_t> company_file(const std::string& ext) const {
    const std::string t = read_text(machine_ / "C" / ("I-ACME01" + ext));
    return std::vector<uint8_t>(t.begin(), t.end());
  }

  test_support::ScratchFolder scratch_{"invctl-rcv-e2e-"};
  fs::path dir_ = scratch_.path();
  fs::path machine_ = dir_ / "machine";
  int sessions_ = 0;
};

TEST_F(MerchandiseReceivedSession, AReceivedOrderReachesTheBooks) {
  std::string k = "4<Enter><Enter>ACME01<Enter><Enter>12/17/26<Enter>12/17/26<Enter>";  // company and dates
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
  const std::vector<uint8_t> journal = company_file(".J");
  ASSERT_GE(journal.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(journal.begin(), journal.begin() + std::ptrdiff_t(expected.size())),
            expected);

  // Post Ledger and the trial balance, printed to the report file.
  session("4<Enter><Enter>ACME01<Enter><Enter>12/17/26<Enter>12/17/26<Enter>" +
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
