// Menu choice 4: data drive, company code, password and the two dates, and
// the date rule they share.
#include "shell/company_dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "common/company_password.h"
#include "shell/date_rule.h"
#include "tests/shell/menu_session_fixture.h"

namespace {

using menu_test::MenuSessionTest;

TEST(DateRule, TidiesTypedDates) {
  struct Case {
    const char* typed;
    const char* tidied;  // nullptr: refused before the clock is asked
  };
  const Case cases[] = {
      {"1-5-86", "01/05/86"}, {"013186", "01/31/86"}, {"01/31/86", "01/31/86"},
      {"12-1-8", "12/01/08"}, {"1/5/1986", nullptr},  {"MM/DD/YY", nullptr},
      {"mm/dd/yy", nullptr},  {"1/5/86/", nullptr},   {"15/86", nullptr},
      {"1234567", nullptr},   {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> t = shell::tidied_date_text(c.typed);
    if (c.tidied == nullptr) {
      EXPECT_FALSE(t.has_value()) << c.typed;
    } else {
      EXPECT_EQ(t.value_or("none"), c.tidied) << c.typed;
    }
  }
}

TEST(DateRule, TheClockJudgesAndKeepsItsDate) {
  plat::ProgramTable table;
  plat::HeadlessMachine hm(table);
  plat::Runtime rt(hm.machine(), "TEST");
  const std::string before = rt.date();
  struct Case {
    const char* typed;
    bool valid;
  };
  const Case cases[] = {{"02/29/86", false}, {"02/29/88", true}, {"13/01/86", false}, {"00/10/86", false},
                        {"12/31/99", true},  {"01/01/00", true}, {"12/31/79", true},  {"1A/01/86", false},
                        {"04/31/86", false}, {"123186", true}};
  for (const Case& c : cases)
    EXPECT_EQ(shell::checked_session_date(rt, c.typed).has_value(), c.valid) << c.typed;
  EXPECT_EQ(rt.date(), before);
}

TEST(Password, TypingChangesOnlyTheTypedPositions) {
  const std::string none(common::no_password);
  const std::string typed3 = shell::password_after_typing(none, "abc");
  EXPECT_EQ(typed3.substr(0, 3), common::stored_password("ABCXXX")->substr(0, 3));
  EXPECT_EQ(typed3.substr(3), "XXX");
  EXPECT_EQ(shell::password_after_typing(none, "secret"), *common::stored_password("SECRET"));
  // A second, shorter entry over a whole password keeps its tail.
  const std::string over = shell::password_after_typing(*common::stored_password("SECRET"), "AB");
  EXPECT_EQ(over, common::stored_password("ABCRET")->substr(0, 6));
  // A character no password holds never matches a real stored form.
  EXPECT_NE(shell::password_after_typing(none, "*ECRET"), *common::stored_password("SECRET"));
}

class CompanyDialogueTest : public MenuSessionTest {};

TEST_F(CompanyDialogueTest, TakesTheFiveFields) {
  boot("4<Enter>B<Enter>a-1234<Enter>abc<Enter>1-5-86<Enter>013186<Enter>");
  run();
  const launcher::SessionBlock s = session();
  EXPECT_EQ(s.data_drive_letter(), 'B');
  EXPECT_EQ(s.company_code(), "A-1234");
  EXPECT_EQ(s.as_of_date(), "01/05/86");
  EXPECT_EQ(s.today_date(), "01/31/86");
  EXPECT_EQ(s.entered_password(), shell::password_after_typing("XXXXXX", "ABC"));
  // Back at the prompt, the panel shows the new values and the mask.
  EXPECT_EQ(row(17).substr(12, 16), " Data Drive  : B");
  EXPECT_EQ(row(18).substr(12, 21), " Company Code: A-1234");
  EXPECT_EQ(row(18).substr(46, 23), " As-of   Date: 01/05/86");
  EXPECT_EQ(row(19).substr(12, 21), " Password    : XXXXXX");
  EXPECT_EQ(row(19).substr(46, 23), " Today's Date: 01/31/86");
  EXPECT_NE(row(23).find("Enter Command Number ==>"), std::string::npos);
  // The password's letters never reach the screen.
  for (const menu_test::Shot& shot : shots) {
    EXPECT_EQ(shot.row(19).find("ABC"), std::string::npos);
    EXPECT_EQ(shot.row(19).find("abc"), std::string::npos);
  }
}

TEST_F(CompanyDialogueTest, RefusedValuesStayInTheirField) {
  struct Case {
    std::string keys;  // from the drive field on
    std::string message;
  };
  const Case cases[] = {
      {"Q<Enter>", "Drive Q Not in System"},
      {"1<Enter>", "Invalid Data Drive"},
      {"<Enter>1abcde<Enter>", "Invalid Company Code"},
      {"<Enter>abc<Enter>", "Invalid Company Code"},
      {"<Enter>ABCDE*<Enter>", "Invalid Company Code"},
      // The code shown ("XXXXXX") is checked on an empty Enter too.
      {"<Enter><Enter>", "Invalid Company Code"},
      {"<Enter>ACME01<Enter><Enter>1/5/1986<Enter>", "Invalid As-of Date"},
      {"<Enter>ACME01<Enter><Enter><Enter>02/29/86<Enter>", "Invalid Today's Date"},
      {"<Enter>ACME01<Enter><Enter>MM/DD/YY<Enter>", "Invalid As-of Date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    shots.clear();
    boot("4<Enter>" + c.keys + "x");
    run();
    ASSERT_TRUE(shot_with(" Error: " + c.message).has_value());
    // The session keeps what it held.
    EXPECT_EQ(session().data_drive_letter(), 'C');
    EXPECT_EQ(session().today_date(), "06/15/87");
    EXPECT_EQ(session().as_of_date(), "MM/DD/YY");
  }
}

TEST_F(CompanyDialogueTest, StepsBackAndForthBetweenFields) {
  // Drive B, the company, back to the drive (kept), forward again, F1 stays,
  // then the password is left unchanged and both dates empty.
  boot("4<Enter>B<Enter>ACME01<Enter><BS><BS><Enter><F1><Enter><Enter><Enter><Enter>");
  run();
  EXPECT_EQ(session().data_drive_letter(), 'B');
  EXPECT_EQ(session().company_code(), "ACME01");
  EXPECT_EQ(session().entered_password(), "XXXXXX");
  EXPECT_EQ(session().as_of_date(), "MM/DD/YY");
  EXPECT_NE(row(23).find("Enter Command Number ==>"), std::string::npos);
}

TEST_F(CompanyDialogueTest, BackspaceOnTheDriveReturnsToThePrompt) {
  boot("4<Enter><BS>");
  run();
  EXPECT_EQ(session().data_drive_letter(), 'C');
  EXPECT_NE(row(23).find("Enter Command Number ==>"), std::string::npos);
}

}  // namespace
