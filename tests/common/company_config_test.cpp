// The company password transform, the configuration file, the status file
// and the prompt account file: byte-exact readers and writers.
#include "common/company_config.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/company_password.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "company_files_fixture.h"

namespace {

using namespace testing_files;
using common::CompanyConfig;

const std::string sep(1, '\x14');

// ---- password transform ----

std::string alphabet(int position) {
  // Positions count from 1. The first holds one of 26 letters, each later one a letter, a digit or
  // a hyphen, 37 in all.
  std::string a = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (position > 1) a += "0123456789-";
  return a;
}

bool safe_stored_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 32 && u <= 96 && c != '"' && c != ',' && c != 'X';
}

TEST(PasswordTransform, EachPositionIsABijectionOntoSafeCharacters) {
  for (int p = 1; p <= common::password_length; ++p) {
    // Collects the stored characters of one position. Two plain characters with the same image
    // would leave the set smaller than the alphabet, so the size check after the loop proves the
    // mapping is one to one.
    std::set<char> images;
    for (char c : alphabet(p)) {
      ASSERT_TRUE(common::password_char_allowed(c, p));
      const char s = common::stored_password_char(c, p);
      EXPECT_TRUE(safe_stored_char(s)) << "position " << p;
      images.insert(s);
      EXPECT_EQ(common::plain_password_char(s, p), c);
    }
    EXPECT_EQ(images.size(), alphabet(p).size()) << "position " << p;
    // Every other stored character decodes to nothing.
    for (int u = 0; u < 256; ++u) {
      // The images already decoded correctly in the loop above. The remaining byte values, 230 at
      // position 1 and 219 at later ones, must decode to nothing. The conversion to char matches
      // the set's element type for values from 128 up.
      if (images.count(char(u))) continue;
      EXPECT_FALSE(common::plain_password_char(char(u), p).has_value());
    }
  }
}

TEST(PasswordTransform, CharactersOutsideThePasswordAlphabetNeverMatchARealOne) {
  for (int p = 1; p <= common::password_length; ++p) {
    std::set<char> images;
    for (char c : alphabet(p)) images.insert(common::stored_password_char(c, p));
    // The blank after \x14 ends the hex escape. The digit 0 is in the list because it is outside
    // the alphabet only at position 1; from position 2 on the next line skips it.
    for (char c : std::string("a0\x14 ,\"*z")) {
      if (common::password_char_allowed(c, p)) continue;
      const char s = common::stored_password_char(c, p);
      EXPECT_TRUE(safe_stored_char(s));
      // A mistyped character still gets a stored form, but one that no allowed character has at
      // that position, so comparing stored forms can't accept it.
      EXPECT_FALSE(images.count(s)) << "position " << p;
    }
  }
  EXPECT_FALSE(common::password_char_allowed('1', 1));  // the first is a letter
  // Five and seven letters are both refused, so the length must be exactly six, and lower case is
  // not folded to upper case.
  EXPECT_FALSE(common::password_valid("ABCDE"));
  EXPECT_FALSE(common::password_valid("ABCDEFG"));
  EXPECT_FALSE(common::password_valid("abcdef"));
  EXPECT_FALSE(common::stored_password("1ABCDE").has_value());
}

TEST(PasswordTransform, StoredFormsRoundTripAndNeverSpellXXXXXX) {
  // No password has a stored form of its own that decodes to XXXXXX, though it contains no X
  // itself.
  const std::string none = common::stored_no_password();
  EXPECT_EQ(none.size(), 6u);
  EXPECT_EQ(none.find('X'), std::string::npos);
  EXPECT_NE(none, "XXXXXX");
  EXPECT_EQ(common::plain_password(none), "XXXXXX");
  // XXXXXY differs from the text for no password in its last character only, and B----- has the
  // hyphen in every position that allows it.
  for (std::string pw : {"A00000", "ZZ-9-Z", "SECRET", "XXXXXY", "B-----"}) {
    auto stored = common::stored_password(pw);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(common::plain_password(*stored), pw);
    EXPECT_NE(*stored, "XXXXXX");
    // A real password must not share the stored form of no password, or the company would count as
    // unprotected.
    EXPECT_NE(*stored, none);
  }
  // The literal text XXXXXX is no stored form of anything.
  EXPECT_FALSE(common::plain_password("XXXXXX").has_value());
}

// ---- configuration file ----

struct Config : CompanyFiles {
  // The reader fills the object in place and reports trouble in read_flag, so the lines taken in
  // before an early end are still there to check.
  CompanyConfig read() {
    CompanyConfig c;
    common::read_configuration_file(rt, prefix, c);
    return c;
  }
};

std::string config_body(std::string_view line1) {
  std::string s(line1);
  s += "\r\n";
  for (int i = 0; i < 42; ++i)
    s += i == 0 ? " 9999 \r\n" : i == 11 ? " 3 \r\n" : i == 12 ? " 5100 \r\n" : " 0 \r\n";
  s += lines({"12 Main St., Suite 4", "Springfield, IL", "62701", "", "", "", "555 123-4567", "TX-1,2",
              "6.25", " 66", "BLACKHORSE", "2"});
  return s;
}

TEST_F(Config, LineOneWithZeroOneAndTwoSeparators) {
  const std::string pw = *common::stored_password("SECRET");
  struct Case {
    std::string line1, name, password, tag;
    bool separator;
  };
  // A bare name reads as no password and no tag, one separator adds the password, and two add the
  // release tag.
  const Case cases[] = {
      {"Old Company", "Old Company", common::stored_no_password(), "", false},
      {"Acme" + sep + pw, "Acme", pw, "", true},
      {"Acme" + sep + pw + sep + "R2.10", "Acme", pw, "R2.10", true},
  };
  for (const Case& c : cases) {
    put_text(".CNF", config_body(c.line1));
    CompanyConfig got = read();
    EXPECT_EQ(got.read_flag, 0);
    EXPECT_EQ(got.company_name, c.name);
    EXPECT_EQ(got.password_stored, c.password);
    EXPECT_EQ(got.release_tag, c.tag);
    EXPECT_EQ(got.line1_has_separator, c.separator);
    EXPECT_EQ(got.number(11), 3.0f);
    // The comma belongs to the text: a text line is taken whole and not split into fields.
    EXPECT_EQ(got.text(0), "12 Main St., Suite 4");
    // Written back, line 1 always has both separators and the rest is unchanged.
    common::write_configuration_file(rt, prefix, got);
    EXPECT_EQ(text(".CNF"), config_body(c.name + sep + c.password + sep + c.tag));
  }
}

TEST_F(Config, LongNameAndTextsWithCommasAndQuotesRoundTripByteForByte) {
  const std::string name(70, 'N');
  std::string body = name + sep + common::stored_no_password() + sep + "03.01.00\r\n";
  // Numbers 7, 14, 21, 28 and 35 become 4010; number 0 would match the test for sevens too, but is
  // caught first as 9999.
  for (int i = 0; i < 42; ++i) body += i == 0 ? " 9999 \r\n" : i % 7 == 0 ? " 4010 \r\n" : " 0 \r\n";
  // The texts hold commas, a lone quote, leading blanks and an empty line, which a reader that
  // trims or splits would change.
  body += lines({"1, 2, 3 \"Quoted\"", "  leading blanks", "9", "a,b", "\"", ",", "000 000-0000", "", "0",
                 " 130", "QWERTYUIOP", "10"});
  put_text(".CNF", body);
  CompanyConfig c = read();
  ASSERT_EQ(c.read_flag, 0);
  EXPECT_EQ(c.company_name, name);
  EXPECT_EQ(c.text(0), "1, 2, 3 \"Quoted\"");
  EXPECT_EQ(c.text(1), "  leading blanks");
  EXPECT_EQ(c.number(7), 4010.0f);
  EXPECT_EQ(common::option_bits(c), 130);
  // 130 is 128 + 2, so two method bits are set at once, and average wins over LIFO here.
  EXPECT_EQ(common::costing_method(common::option_bits(c)), common::CostingMethod::average);
  EXPECT_EQ(common::branch_count(c), 10);
  common::write_configuration_file(rt, prefix, c);
  EXPECT_EQ(text(".CNF"), body);
}

TEST_F(Config, NewCompanyFile) {
  common::write_configuration_file(rt, prefix, common::new_company_config("R1"));
  std::string expect = sep + common::stored_no_password() + sep + "R1\r\n";
  for (int i = 0; i < 42; ++i) expect += i == 0 ? " 9999 \r\n" : i == 3 ? " 1 \r\n" : " 0 \r\n";
  expect += lines({"", "", "", "", "", "", "000 000-0000", "", "0", " 2", "BLACKHORSE", "0"});
  EXPECT_EQ(text(".CNF"), expect);
  const CompanyConfig c = read();
  EXPECT_EQ(common::costing_method(common::option_bits(c)), common::CostingMethod::lifo);
  // A set drops repeated letters, so a size of ten proves that no letter occurs twice.
  EXPECT_EQ(std::set<char>(c.text(10).begin(), c.text(10).end()).size(), 10u);  // ten distinct letters
}

TEST_F(Config, MissingOrShortFileGivesFlag101AndKeepsWhatWasRead) {
  CompanyConfig c = read();
  EXPECT_EQ(c.read_flag, common::file_missing_flag);
  EXPECT_FALSE(c.read_whole());

  // The file stops after two of its 42 numbers. The name and both numbers must survive although
  // the flag reports the early end.
  put_text(".CNF", "Short Co" + sep + common::stored_no_password() + sep + "T\r\n 9999 \r\n 1200 \r\n");
  c = read();
  EXPECT_EQ(c.read_flag, 101);
  EXPECT_EQ(c.company_name, "Short Co");
  EXPECT_EQ(c.number(0), 9999.0f);
  EXPECT_EQ(c.number(1), 1200.0f);
  // The reader closed its slot: the file can be read again.
  put_text(".CNF", config_body("X" + sep + common::stored_no_password() + sep));
  EXPECT_EQ(read().read_flag, 0);
}

// ---- status file ----

struct Status : CompanyFiles {};

// Builds a status file: the count, n cells numbered from 1, then eight section starts. Cell 18
// comes in as text so that the caller decides its exact spelling.
std::string status_text(int n, std::string_view cell18) {
  std::string s = " " + std::to_string(n) + " \r\n";
  for (int i = 1; i <= n; ++i) {
    if (i == 18)
      s += std::string(cell18) + "\r\n";
    else if (i == 5)
      s += " 860131 \r\n";
    else if (i == 12 || i == 15)
      s += " 1 \r\n";
    else if (i == 16)
      s += " 43 \r\n";
    else if (i == 2)
      s += "-3 \r\n";
    else
      s += " 0 \r\n";
  }
  s += lines({" 1 ", " 18 ", " 20 ", " 25 ", " 25 ", " 25 ", " 25 ", " 27 "});
  return s;
}

TEST_F(Status, TwentyTwoAndTwentyFiveCellsAreWrittenBackWithTheirCount) {
  // Three cells more than the 22 of a new company must be kept and written back, not dropped.
  for (int n : {22, 25}) {
    const std::string body = status_text(n, " 8000.01 ");
    put_text(".S", body);
    common::StatusFile s = common::read_status_file(rt, prefix);
    EXPECT_EQ(s.count(), n);
    EXPECT_EQ(s.cell(5), 860131.0f);
    EXPECT_EQ(s.cell(2), -3.0f);
    EXPECT_EQ(s.cell(18), 8000.01f);
    EXPECT_EQ(s.section_start[7], 27);
    // Emptying the file first means that a writer that did nothing could not pass on the old
    // content.
    put_text(".S", "");
    common::write_status_file(rt, prefix, s);
    EXPECT_EQ(text(".S"), body) << n << " cells";
  }
}

TEST_F(Status, NewCompany) {
  common::write_status_file(rt, prefix, common::new_company_status(860131));
  std::string expect = " 22 \r\n";
  for (int i = 1; i <= 22; ++i)
    expect += i == 5                                       ? " 860131 \r\n"
              : (i == 11 || i == 12 || i == 15 || i == 16) ? " 1 \r\n"
              : i == 18                                    ? " 8000.01 \r\n"
                                                           : " 0 \r\n";
  expect += lines({" 1 ", " 18 ", " 18 ", " 18 ", " 18 ", " 18 ", " 18 ", " 18 "});
  EXPECT_EQ(text(".S"), expect);
}

TEST_F(Status, DamagedCountsAndStartsAreErrorsAndLeaveTheSlotFree) {
  // Each text is damaged in one place. The first 40 bytes hold the count, five cells and cell 6
  // without its line feed. The 17 comes after a start of 18. Cutting eight bytes removes the last
  // start and the line end before it.
  const std::string bad[] = {
      " 5000 \r\n",                                // more cells than any table
      " 0 \r\n",                                   // fewer than the known cells
      status_text(22, " 8000.01 ").substr(0, 40),  // ends early
      [] {                                         // a start that goes back
        std::string s = status_text(22, " 8000.01 ");
        return s.replace(s.find(" 20 \r\n"), 6, " 17 \r\n");
      }(),
      [] {  // an entry count beyond the ledger index
        std::string s = status_text(22, " 8000.01 ");
        return s.replace(s.rfind(" 27 \r\n"), 6, " 6000 \r\n");
      }(),
      "",   // empty
      [] {  // ends inside the starts
        const std::string s = status_text(22, " 8000.01 ");
        return s.substr(0, s.size() - 8);
      }(),
      [] {  // a start beyond 16 bits
        std::string s = status_text(22, " 8000.01 ");
        return s.replace(s.rfind(" 27 \r\n"), 6, " 99999 \r\n");
      }(),
      [] {  // a cell beyond the run-time's numbers
        std::string s = status_text(22, " 8000.01 ");
        // 1E+39 is larger than a single-precision number can hold, about 3.4E+38.
        return s.replace(s.find(" 860131 "), 8, " 1E+39 ");
      }(),
  };
  // Whatever is wrong in the file, the reader says damaged file; the slot
  // is free again for the caller.
  for (size_t i = 0; i < std::size(bad); ++i) {
    put_text(".S", bad[i]);
    // The next round opens the file again, so a slot left open by a failed read would give a
    // different error here.
    EXPECT_EQ(trap([&] { common::read_status_file(rt, prefix); }), common::damaged_file_error)
        << "case " << i;
  }
  put_text(".S", status_text(22, " 8000.01 "));
  EXPECT_EQ(trap([&] { common::read_status_file(rt, prefix); }), 0);
}

// Unlike the configuration reader, which sets a flag, this one raises the error.
TEST_F(Status, MissingFileIsFileNotFound) {
  EXPECT_EQ(trap([&] { common::read_status_file(rt, prefix); }), plat::err::file_not_found);
}

// Twenty numbers in one sequence: index 0 is the sales account of department 1, and the purchase
// accounts start at index 10.
TEST_F(Status, PromptAccountsRoundTrip) {
  std::string body;
  for (int i = 0; i < 20; ++i)
    body += i == 0 ? " 4000 \r\n" : i == 10 ? " 6100 \r\n" : i == 11 ? " 7999 \r\n" : " 0 \r\n";
  put_text(".P", body);
  common::PromptAccounts p = common::read_prompt_accounts_file(rt, prefix);
  EXPECT_EQ(p.department_sales_account(1), 4000);
  EXPECT_EQ(p.purchase_prompt_account(1), 6100);
  EXPECT_EQ(p.purchase_prompt_account(2), 7999);
  common::write_prompt_accounts_file(rt, prefix, p);
  EXPECT_EQ(text(".P"), body);

  // Short of its twenty numbers, or one beyond 16 bits: a damaged file.
  for (const std::string& bad : {body.substr(0, body.size() - 5), body.replace(0, 6, " 40000 ")}) {
    // Braces evaluate from left to right, so the copy without its last number is taken before
    // replace changes body in place. The second text then starts with 40000, above the signed
    // 16-bit limit of 32767.
    put_text(".P", bad);
    EXPECT_EQ(trap([&] { common::read_prompt_accounts_file(rt, prefix); }), common::damaged_file_error);
  }
}

TEST_F(Status, SortBookmarksThatEndEarlyOrOverflowAreDamage) {
  const std::string whole = lines({" 6 ", " 1 ", " 1 ", " 1 ", " 1 ", " 1 ", " 1 ", " 0 ", " 1 ", "\"A\"",
                                   " 1 ", "\"B\"", " 1 ", "\"C\""});
  put_text(".FKY", whole);
  // The category key is the last of the three quoted keys, so the whole file must be read to reach
  // it.
  EXPECT_EQ(common::read_sort_bookmarks(rt, prefix).mark(0, common::SortOrder::category).key, "C");
  for (const std::string& bad :
       {whole.substr(0, whole.size() - 5), std::string(whole).replace(5, 5, " 70000 ")}) {
    // One text has lost its last line, the key C with its line end; the other has 70000 where the
    // second line was.
    put_text(".FKY", bad);
    EXPECT_EQ(trap([&] { common::read_sort_bookmarks(rt, prefix); }), common::damaged_file_error);
  }
}

}  // namespace
