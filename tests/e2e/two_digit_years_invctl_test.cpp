// A bookkeeper in 2026, through the real invctl binary: an invoice, a
// journal entry and a receipt dated 12/17/26 are taken, posted, and the
// trial balance is headed with the year 2026; journal entries of 12/31/99
// and 01/02/00 post in date order across the turn of the century.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "common/journal_file.h"
#include "common/prompt_accounts.h"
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

using e2e_test::company;
using e2e_test::company_and_dates;

class TwoDigitYearsSession : public test_support::InvctlSessionTest {
 protected:
  // The company of the receiving tests, its department selling to the
  // income account "Overage" so that invoices have a sales account.
  TwoDigitYearsSession() : InvctlSessionTest("invctl-years-e2e-") {
    e2e_test::install_receiving_machine(machine_, app::make_program_table(), [](plat::Runtime& rt) {
      common::PromptAccounts prompts = common::read_prompt_accounts_file(rt, company);
      prompts.department_sales_account(1) = int16_t(rcv_test::overage);
      common::write_prompt_accounts_file(rt, company, prompts);
    });
  }

  // Reports to the disk file; the queue run of `menu_1` then (on menu 2)
  // Post Ledger and the trial balance.
  static std::string print_and_post(const std::string& menu_1) {
    return "6<Enter>3<Enter>" + menu_1 + "5<Enter>31<Enter>33<Enter>1<Enter><Enter>" + std::string(20, ' ');
  }
  // A general journal entry of `amount` from capital to cash.
  static std::string cash_entry(const std::string& amount) {
    return "1100<Enter>" + amount + "<Enter>3900<Enter>" + amount + "-<Enter><Enter><Enter>Y<Enter><F1>";
  }

  std::string report() const { return read_text(machine_ / "C" / "I-ACME01.RPT"); }
  float last_posting_date() {
    const plat::ProgramTable programs = app::make_program_table();
    plat::HeadlessMachine hm(programs, {}, {}, machine_);
    plat::Runtime rt(hm.machine(), "TEST");
    const float date = common::read_status_file(rt, company).cell(common::status_cell::last_posting_date);
    rt.close_all();
    return date;
  }
};

// The line of `text` that starts at `start`, searched from `from`.
std::string line_at(const std::string& text, const std::string& start, size_t from = 0) {
  const size_t at = text.find(start, from);
  return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
}

TEST_F(TwoDigitYearsSession, DocumentsOf2026ArePostedAndTheTrialBalanceSays2026) {
  std::string k = company_and_dates("12/17/26") + "13<Enter>14<Enter>12<Enter>1<Enter><Enter>";
  k +=
      "1<Enter>CASH<Enter><Enter>1<Enter>2<Enter><Enter><Enter><Enter><F1><Enter><Enter>Y<Enter>N<Enter><F1>";
  k += cash_entry("25.00");
  k += "<Enter><Enter><Enter>2<Enter><Enter>Y<Enter>INV-77<Enter>";  // the open order received
  k += "<Enter><Enter><Enter><Enter><Enter>4<Enter>2<Enter><Enter><Enter><Enter>";
  k += "<F1><Enter>12.50<Enter><Enter><Enter><Enter>Y<Enter><F1>";
  const std::string screens = session(k);
  for (const char* heading :
       {"I/C - Enter Invoice Register: (C) ACME01", "I/C - Enter General Journal: (C) ACME01",
        "I/C - Enter Merchandise Purchased: (C) ACME01"})
    EXPECT_NE(screens.find(heading), std::string::npos) << heading;
  EXPECT_NE(screens.find("Month:12         Day:17         Year:26"), std::string::npos);
  EXPECT_EQ(screens.find("Error: Invalid"), std::string::npos) << screens;

  session(company_and_dates("12/17/26") + print_and_post("22<Enter>23<Enter>24<Enter>"));
  const std::string r = report();
  // Each journal holds its document of 12/17/26.
  EXPECT_EQ(line_at(r, "12/17/26   10 Ajax Parts", r.find("I/C-Merchandise  Purchased")),
            "12/17/26   10 Ajax Parts            INV-77 1300          50.00 ")
      << r;
  EXPECT_EQ(line_at(r, "12/17/26      Cash", r.find("I/C-Invoice Register")),
            "12/17/26      Cash                       1 8000                   12.00 ");
  EXPECT_EQ(line_at(r, "12/17/26     1", r.find("I/C-General  Journal")),
            "12/17/26     1 1100 Cash                              25.00 ");
  // Posted, and the trial balance is headed with the year of the window.
  const size_t trial = r.find("Trial Balance");
  ASSERT_NE(trial, std::string::npos) << r;
  EXPECT_EQ(r.find("-Unposted", trial), std::string::npos);
  EXPECT_EQ(line_at(r, "December", trial), "December 17, 2026");
  EXPECT_EQ(r.find(", 19", trial), std::string::npos);
  EXPECT_EQ(line_at(r, "1100 Cash", trial), "1100 Cash                                          37.00 ");
  EXPECT_EQ(last_posting_date(), 261217.0f);
}

TEST_F(TwoDigitYearsSession, JournalsOf1999And2000PostInDateOrder) {
  session(company_and_dates("12/31/99") + "14<Enter>1<Enter>" + cash_entry("10.00") + print_and_post(""));
  const std::string first = report();
  EXPECT_EQ(line_at(first, "December", first.find("Trial Balance")), "December 31, 1999") << first;
  EXPECT_EQ(last_posting_date(), 991231.0f);

  session(company_and_dates("01/02/00") + "14<Enter>1<Enter>" + cash_entry("20.00") +
          print_and_post("24<Enter>"));
  const std::string all = report();
  const std::string r = all.substr(first.size());
  // The general journal lists the entry of 1999 first, then that of 2000.
  const size_t journal = r.find("I/C-General  Journal");
  ASSERT_NE(journal, std::string::npos) << r;
  const size_t of_1999 = r.find("12/31/99     1 1100 Cash", journal);
  const size_t of_2000 = r.find("01/02/00     2 1100 Cash", journal);
  ASSERT_NE(of_1999, std::string::npos) << r;
  ASSERT_NE(of_2000, std::string::npos) << r;
  EXPECT_LT(of_1999, of_2000);
  // Posted as of 01/02/00: cash holds both, JE 1 before JE 2, and the period
  // is January 2, 2000.
  const size_t ledger = r.find("As Of 01/02/00", journal + 1);
  ASSERT_NE(ledger, std::string::npos) << r;
  const size_t je_1 = r.find("JE # 1", ledger), je_2 = r.find("JE # 2", ledger);
  ASSERT_NE(je_2, std::string::npos) << r;
  EXPECT_LT(je_1, je_2);
  const size_t trial = r.find("Trial Balance");
  ASSERT_NE(trial, std::string::npos) << r;
  EXPECT_EQ(r.find("-Unposted", trial), std::string::npos);
  EXPECT_EQ(line_at(r, "January", trial), "January 2, 2000");
  EXPECT_EQ(line_at(r, "1100 Cash", trial), "1100 Cash                                          30.00 ");
  EXPECT_EQ(last_posting_date(), 102.0f);
}

}  // namespace
