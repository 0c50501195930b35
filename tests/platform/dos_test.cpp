// Drives and files: names that cannot leave their drive, sequential and
// record files, whole-file services and the injected faults.
#include "platform/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "support/error_of.h"
#include "temp_folder.h"

namespace {

using plat::FileMode;
using testutil::slurp;
using testutil::spit;

using test_support::error_of;

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    for (char letter : {'A', 'C'}) {
      plat::Drive d;
      d.letter = letter;
      d.kind = letter == 'A' ? plat::DriveKind::removable : plat::DriveKind::fixed;
      d.folder = tmp.path() / std::string(1, letter);
      std::filesystem::create_directories(d.folder);
      dos.add_drive(d);
    }
    dos.set_current_drive('C');
  }
  std::filesystem::path c_file(const std::string& host_name) const { return tmp.path() / "C" / host_name; }
  plat::DriveFaults& faults(char letter = 'C') { return dos.drive(letter)->faults; }

  testutil::TempFolder tmp;
  plat::Dos dos;
};

// ---- names ----

TEST_F(DosTest, NamesAreUpperCasedCutToEightThreeAndGetTheirDrive) {
  struct Case {
    const char* typed;
    char drive;
    const char* name;
  };
  const Case cases[] = {
      {"abc.txt", 'C', "ABC.TXT"},
      {"a:x", 'A', "X"},
      {"c:I-ACME01.CNF", 'C', "I-ACME01.CNF"},
      {"LONGFILENAME.TEXT", 'C', "LONGFILE.TEX"},
      {"  report.prn  ", 'C', "REPORT.PRN"},
      {"NAME.", 'C', "NAME"},
      {"$#&'()-@.^_~", 'C', "$#&'()-@.^_~"},
      {"CONFIG.SYS", 'C', "CONFIG.SYS"},
      {"COM5", 'C', "COM5"},
      {"AB  .DAT  ", 'C', "AB.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto n = dos.parse_name(c.typed);
    EXPECT_EQ(n.drive, c.drive);
    EXPECT_EQ(n.name, c.name);
  }
}

TEST_F(DosTest, BadNamesAre64AndTouchNothingAnywhere) {
  spit(tmp.path() / "etc", "outside");
  spit(c_file("X"), "inside");
  const auto before = tmp.listing();
  const char* bad[] = {
      "..\\X",  "A/B",           "CON", "NUL",  "con.txt", "PRN",         "AUX",  "COM1", "LPT3",
      "CLOCK$", "C:..\\..\\etc", "..",  ".",    "",        "  ",          ".TXT", "A B",  "A.B.C",
      "X*",     "X?.DAT",        "A:",  "1:X",  "C:\\X",   "/etc/passwd", "X\tY", "A\"B", "A+B",
      "A,B",    "A;B",           "A=B", "A[B]", "A|B",     "A<B>",        "X:Y:Z"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_of([&] { dos.parse_name(name); }), plat::err::bad_file_name);
    EXPECT_EQ(error_of([&] { dos.open(1, name, FileMode::output); }), plat::err::bad_file_name);
    EXPECT_EQ(error_of([&] { dos.open(1, name, FileMode::random, 16); }), plat::err::bad_file_name);
    EXPECT_EQ(error_of([&] { dos.write_all(name, bytes_of("x")); }), plat::err::bad_file_name);
    EXPECT_EQ(error_of([&] { dos.rename("X", name); }), plat::err::bad_file_name);
    EXPECT_EQ(error_of([&] { dos.read_all(name); }), plat::err::bad_file_name);
    EXPECT_FALSE(dos.is_open(1));
  }
  // Wildcards are for delete and search patterns only, and even there no
  // pattern climbs out.
  for (const char* name : {"..\\*.*", "C:..\\..\\etc", "*/*", "CON"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_of([&] { dos.remove(name); }), plat::err::bad_file_name);
    EXPECT_EQ(error_of([&] { (void)dos.find(name); }), plat::err::bad_file_name);
  }
  EXPECT_EQ(tmp.listing(), before);
  EXPECT_EQ(slurp(tmp.path() / "etc"), "outside");
  EXPECT_EQ(slurp(c_file("X")), "inside");
}

TEST_F(DosTest, AbsentOrNotReadyDriveIs71) {
  EXPECT_EQ(error_of([&] { dos.parse_name("Q:X"); }), plat::err::disk_not_ready);
  EXPECT_EQ(error_of([&] { dos.open(1, "Q:X", FileMode::input); }), plat::err::disk_not_ready);
  EXPECT_EQ(error_of([&] { (void)dos.free_space('Q'); }), plat::err::disk_not_ready);
  // A drive whose folder is gone is a drive without a disk.
  std::filesystem::remove_all(tmp.path() / "A");
  EXPECT_EQ(error_of([&] { dos.open(1, "A:X", FileMode::output); }), plat::err::disk_not_ready);
}

TEST_F(DosTest, LookupsIgnoreCaseAndOddHostNamesAreInvisible) {
  spit(c_file("lower.txt"), "hello\r\n");
  spit(c_file("toolongname.txt"), "x");
  spit(c_file("a.b.c"), "x");
  spit(c_file("name.long"), "x");
  spit(c_file("with space"), "x");
  std::filesystem::create_directories(c_file("SUB.DAT"));

  EXPECT_TRUE(dos.exists("LOWER.TXT"));
  dos.open(1, "Lower.Txt", FileMode::input);
  EXPECT_EQ(dos.line_input(1), "hello");
  dos.close(1);
  EXPECT_FALSE(dos.exists("TOOLONGN.TXT"));  // the cut name does not reach the long host name
  EXPECT_EQ(error_of([&] { dos.open(1, "TOOLONGNAME.TXT", FileMode::input); }), plat::err::file_not_found);
  EXPECT_EQ(error_of([&] { dos.open(1, "SUB.DAT", FileMode::input); }), plat::err::file_not_found);

  std::vector<std::string> names;
  for (const auto& f : dos.find("*.*")) names.push_back(f.name);
  EXPECT_EQ(names, std::vector<std::string>{"LOWER.TXT"});

  // Writing an existing file goes to that host file; a new file is upper case.
  dos.open(1, "LOWER.TXT", FileMode::append);
  dos.write_text(1, "more");
  dos.close(1);
  EXPECT_EQ(slurp(c_file("lower.txt")), "hello\r\nmore\r\n");
  dos.open(2, "new.dat", FileMode::output);
  dos.close(2);
  EXPECT_TRUE(std::filesystem::exists(c_file("NEW.DAT")));
  EXPECT_FALSE(std::filesystem::exists(c_file("new.dat")));
}

// A name looked up by its exact spelling gives what the folder listing
// gives: the host file spelled as the DOS name wins over other spellings,
// and a group's held writes decide before the disk.
TEST_F(DosTest, TheExactSpellingWinsAndAGroupsWritesDecideFirst) {
  spit(c_file("data.dat"), "lower\r\n");
  spit(c_file("DATA.DAT"), "upper\r\n");
  dos.open(1, "Data.Dat", FileMode::input);
  EXPECT_EQ(dos.line_input(1), "upper");
  dos.close(1);
  ASSERT_EQ(dos.find("DATA.DAT").size(), 1u);
  EXPECT_EQ(dos.find("DATA.DAT")[0].size, 7u);

  dos.begin_group();
  dos.remove("DATA.DAT");  // the exact spelling goes; the name with it
  EXPECT_FALSE(dos.exists("DATA.DAT"));
  EXPECT_TRUE(dos.find("DATA.DAT").empty());
  EXPECT_TRUE(dos.find("*.DAT").empty());
  dos.open(2, "NEW.DAT", FileMode::output);  // made in the group: found before the disk has it
  dos.write_text(2, "new");
  dos.close(2);
  EXPECT_TRUE(dos.exists("NEW.DAT"));
  ASSERT_EQ(dos.find("NEW.DAT").size(), 1u);
  EXPECT_EQ(dos.find("NEW.DAT")[0].size, 5u);
  dos.abandon_group();
  EXPECT_TRUE(dos.exists("DATA.DAT"));
  EXPECT_FALSE(dos.exists("NEW.DAT"));
}

// Erasing one name (no wildcard) erases the file that name opens, also
// when only another spelling of it is in the folder, and only that file.
TEST_F(DosTest, ErasingOneNameErasesTheFileItOpens) {
  spit(c_file("data.dat"), "lower\r\n");
  spit(c_file("DATA.DAX"), "other\r\n");
  dos.remove("Data.Dat");
  EXPECT_FALSE(std::filesystem::exists(c_file("data.dat")));
  EXPECT_TRUE(std::filesystem::exists(c_file("DATA.DAX")));
  EXPECT_EQ(error_of([&] { dos.remove("DATA.DAT"); }), plat::err::file_not_found);

  spit(c_file("DATA.DAT"), "upper\r\n");
  spit(c_file("data.dat"), "lower\r\n");
  dos.remove("DATA.DAT");  // the exact spelling, as an open finds it
  EXPECT_FALSE(std::filesystem::exists(c_file("DATA.DAT")));
  dos.open(1, "DATA.DAT", FileMode::input);
  EXPECT_EQ(dos.line_input(1), "lower");
  dos.close(1);
}

// ---- sequential files ----

TEST_F(DosTest, SequentialFileOfTextNumbersAndCommaLinesReadsBackExactly) {
  std::vector<double> numbers;
  std::vector<bool> single;
  for (int i = 0; i < 42; ++i) {
    // Values as the files hold them: amounts with cents, quantities,
    // zero, large counts; singles of at most 6 digits, doubles of at most 15.
    const std::string n = std::to_string(i);
    switch (i % 6) {
      case 0:
        numbers.push_back(double(std::stof(n + "00.01")));
        single.push_back(true);
        break;
      case 1:
        numbers.push_back(-i * 0.25);
        single.push_back(true);
        break;
      case 2:
        numbers.push_back(0);
        single.push_back(true);
        break;
      case 3:
        numbers.push_back(99999999999.0 - i);
        single.push_back(false);
        break;
      case 4:
        numbers.push_back(std::stod("-123456" + n + ".91"));
        single.push_back(false);
        break;
      default:
        numbers.push_back(double(std::stof("0.00" + n)));
        single.push_back(true);
        break;
    }
  }
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i)
    lines.push_back("Line " + std::to_string(i) + ", with, commas" + std::string(std::size_t(i % 3), ','));
  lines.back() = "";  // an empty line is a line too

  dos.open(3, "SEQ.TXT", FileMode::output);
  dos.write_text(3, "ACME Hardware, Inc.  \"first\" line");
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const bool line_end = i % 6 == 5;  // six numbers a line
    if (single[i])
      dos.write_number_single(3, float(numbers[i]), line_end);
    else
      dos.write_number_double(3, numbers[i], line_end);
  }
  for (const auto& l : lines) dos.write_text(3, l);
  dos.close(3);

  dos.open(4, "seq.txt", FileMode::input);
  EXPECT_EQ(dos.line_input(4), "ACME Hardware, Inc.  \"first\" line");
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(i);
    const double got = dos.input_number(4);
    if (single[i])
      EXPECT_EQ(float(got), float(numbers[i]));
    else
      EXPECT_EQ(got, numbers[i]);
  }
  for (const auto& l : lines) EXPECT_EQ(dos.line_input(4), l);
  EXPECT_TRUE(dos.eof(4));
  EXPECT_EQ(error_of([&] { dos.line_input(4); }), plat::err::input_past_end);
  dos.close(4);
}

TEST_F(DosTest, SequentialBytesAreTheItemsWithCrLfAndNothingAtClose) {
  dos.open(1, "OUT.TXT", FileMode::output);
  dos.write_text(1, "AB");
  dos.write_number_single(1, 1.5f);
  dos.write_number_single(1, -2.0f, false);
  dos.write_text(1, "X", false);
  dos.write_number_double(1, 99999999999.0);
  dos.close(1);
  EXPECT_EQ(slurp(c_file("OUT.TXT")), "AB\r\n 1.5 \r\n-2 X 99999999999 \r\n");

  // Output empties, append goes on at the end (and creates a missing file).
  dos.open(1, "OUT.TXT", FileMode::output);
  dos.write_text(1, "new");
  dos.close(1);
  dos.open(1, "OUT.TXT", FileMode::append);
  dos.write_text(1, "more");
  dos.close(1);
  EXPECT_EQ(slurp(c_file("OUT.TXT")), "new\r\nmore\r\n");
  dos.open(2, "FRESH.TXT", FileMode::append);
  dos.write_text(2, "one");
  dos.close(2);
  EXPECT_EQ(slurp(c_file("FRESH.TXT")), "one\r\n");

  // Appending to a file that ends in 1Ah writes over the mark, so the new
  // lines can be read.
  spit(c_file("EOF.TXT"), "old\r\n\x1A");
  dos.open(1, "EOF.TXT", FileMode::append);
  dos.write_text(1, "new");
  dos.close(1);
  dos.open(1, "EOF.TXT", FileMode::input);
  EXPECT_EQ(dos.line_input(1), "old");
  EXPECT_EQ(dos.line_input(1), "new");
  EXPECT_TRUE(dos.eof(1));
}

TEST_F(DosTest, InputItemsFollowTheRunTimesRules) {
  enum class Read { line, number, text };
  struct Step {
    Read read;
    std::string text;  // expected text (number: its value as text)
  };
  struct Case {
    const char* name;
    std::string data;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"numbers separated every way",
       "1,2 3\r\n\r\n  4 ,5\n6\r7",
       {{Read::number, "1"},
        {Read::number, "2"},
        {Read::number, "3"},
        {Read::number, "4"},
        {Read::number, "5"},
        {Read::number, "6"},
        {Read::number, "7"}}},
      {"a whole line after a number starts on the next line",
       " 12 \r\nnext line\r\n",
       {{Read::number, "12"}, {Read::line, "next line"}}},
      {"lone LF and lone CR end lines",
       "A\nB\rC\r\n\r\nD",
       {{Read::line, "A"}, {Read::line, "B"}, {Read::line, "C"}, {Read::line, ""}, {Read::line, "D"}}},
      {"strings: quoted, to comma, to line end",
       "  \"a, b\" , c d ,\r\n\"x\"\r\n  last",
       {{Read::text, "a, b"},
        {Read::text, "c d "},
        {Read::text, ""},
        {Read::text, "x"},
        {Read::text, "last"}}},
      {"an item that is not a number reads as its numeric prefix or 0",
       "12AB,x,-.5E1\r\n",
       {{Read::number, "12"}, {Read::number, "0"}, {Read::number, "-5"}}},
      {"1Ah ends the file",
       "X\r\n\x1A"
       "Y\r\n",
       {{Read::line, "X"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spit(c_file("IN.TXT"), c.data);
    dos.open(1, "IN.TXT", FileMode::input);
    for (const auto& s : c.steps) {
      switch (s.read) {
        case Read::line:
          EXPECT_EQ(dos.line_input(1), s.text);
          break;
        case Read::text:
          EXPECT_EQ(dos.input_string(1), s.text);
          break;
        case Read::number:
          EXPECT_EQ(dos.input_number(1), std::stod(s.text));
          break;
      }
    }
    EXPECT_TRUE(dos.eof(1));
    EXPECT_EQ(error_of([&] { dos.input_number(1); }), plat::err::input_past_end);
    EXPECT_EQ(error_of([&] { dos.input_string(1); }), plat::err::input_past_end);
    EXPECT_EQ(error_of([&] { dos.line_input(1); }), plat::err::input_past_end);
    dos.close(1);
  }
  // Blanks and empty lines alone hold no number.
  spit(c_file("IN.TXT"), "  \r\n\r\n   ");
  dos.open(1, "IN.TXT", FileMode::input);
  EXPECT_FALSE(dos.eof(1));
  EXPECT_EQ(error_of([&] { dos.input_number(1); }), plat::err::input_past_end);
}

TEST_F(DosTest, FileNumbersAndModes) {
  spit(c_file("IN.TXT"), "x\r\n");
  EXPECT_EQ(error_of([&] { dos.open(0, "A.TXT", FileMode::output); }), plat::err::bad_file_number);
  EXPECT_EQ(error_of([&] { dos.open(16, "A.TXT", FileMode::output); }), plat::err::bad_file_number);
  EXPECT_EQ(error_of([&] { dos.open(1, "MISSING.TXT", FileMode::input); }), plat::err::file_not_found);
  EXPECT_FALSE(dos.is_open(1));

  dos.open(1, "IN.TXT", FileMode::input);
  EXPECT_EQ(error_of([&] { dos.open(1, "B.TXT", FileMode::output); }), plat::err::file_already_open);
  EXPECT_EQ(error_of([&] { dos.write_text(1, "no"); }), plat::err::bad_file_mode);
  EXPECT_EQ(error_of([&] { dos.get(1, 1); }), plat::err::bad_file_mode);
  dos.open(2, "IN.TXT", FileMode::input);  // reading the same file twice is allowed
  EXPECT_EQ(error_of([&] { dos.open(3, "in.txt", FileMode::output); }), plat::err::file_already_open);
  EXPECT_EQ(slurp(c_file("IN.TXT")), "x\r\n");

  dos.open(4, "OUT.TXT", FileMode::output);
  EXPECT_EQ(error_of([&] { dos.line_input(4); }), plat::err::bad_file_mode);
  EXPECT_EQ(error_of([&] { dos.put(4, 1, bytes_of("x")); }), plat::err::bad_file_mode);
  EXPECT_EQ(error_of([&] { dos.open(5, "OUT.TXT", FileMode::input); }), plat::err::file_already_open);
  EXPECT_EQ(error_of([&] { dos.remove("OUT.TXT"); }), plat::err::file_already_open);
  EXPECT_EQ(error_of([&] { dos.rename("OUT.TXT", "OTHER.TXT"); }), plat::err::file_already_open);

  dos.open(6, "REC.DAT", FileMode::random, 10);
  dos.open(7, "REC.DAT", FileMode::random, 10);  // a record file may be open on two numbers
  EXPECT_EQ(dos.mode_of(6), FileMode::random);
  EXPECT_EQ(dos.record_length(6), 10);
  EXPECT_EQ(error_of([&] { dos.write_text(6, "x"); }), plat::err::bad_file_mode);

  dos.close(1);
  dos.close(1);  // closing a closed number does nothing
  for (auto call : std::vector<std::function<void()>>{
           [&] { dos.line_input(1); }, [&] { dos.write_text(1, "x"); }, [&] { dos.get(1, 1); },
           [&] { dos.eof(1); }, [&] { (void)dos.mode_of(1); }, [&] { (void)dos.length_of(1); }})
    EXPECT_EQ(error_of(call), plat::err::bad_file_number);
  dos.close_all();
  for (int n = 1; n <= 15; ++n) EXPECT_FALSE(dos.is_open(n));
}

// ---- record files ----

TEST_F(DosTest, RecordFilesReadZerosPastTheEndAndFillGapsWithZeros) {
  EXPECT_EQ(error_of([&] { dos.open(1, "R.DAT", FileMode::random, 0); }), plat::err::illegal_function_call);
  EXPECT_EQ(error_of([&] { dos.open(1, "R.DAT", FileMode::random, 32768); }),
            plat::err::illegal_function_call);
  EXPECT_FALSE(std::filesystem::exists(c_file("R.DAT")));

  dos.open(1, "R.DAT", FileMode::random, 4);  // creates the missing file
  EXPECT_TRUE(std::filesystem::exists(c_file("R.DAT")));
  EXPECT_EQ(dos.length_of(1), 0);
  EXPECT_EQ(dos.get(1, 1), std::vector<uint8_t>(4, 0));
  EXPECT_TRUE(dos.eof(1));
  EXPECT_EQ(error_of([&] { dos.get(1, 0); }), plat::err::bad_record_number);
  EXPECT_EQ(error_of([&] { dos.get(1, -1); }), plat::err::bad_record_number);
  EXPECT_EQ(error_of([&] { dos.put(1, 0, bytes_of("ABCD")); }), plat::err::bad_record_number);

  dos.put(1, 1, bytes_of("ABCD"));
  dos.put(1, 3, bytes_of("EF"));  // short data is padded with zeros; record 2 is a gap
  EXPECT_EQ(dos.length_of(1), 12);
  EXPECT_EQ(slurp(c_file("R.DAT")), std::string("ABCD\0\0\0\0EF\0\0", 12));
  EXPECT_EQ(dos.get(1, 2), std::vector<uint8_t>(4, 0));
  EXPECT_FALSE(dos.eof(1));
  dos.put(1, 2, bytes_of("WXYZ!!"));  // longer data is cut to the record
  EXPECT_EQ(dos.get(1, 2), bytes_of("WXYZ"));
  EXPECT_EQ(dos.length_of(1), 12);
  dos.close(1);

  // A record partly past the end: the missing part reads as zeros, no error.
  spit(c_file("ODD.DAT"), "123456");
  dos.open(2, "ODD.DAT", FileMode::random, 4);
  EXPECT_EQ(dos.get(2, 2), (std::vector<uint8_t>{'5', '6', 0, 0}));
  EXPECT_TRUE(dos.eof(2));
  EXPECT_EQ(dos.get(2, 1000), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(dos.length_of(2), 6);

  // Into the caller's buffer: the record's bytes, zeros after them in a
  // longer buffer, the first bytes only in a shorter one; the same errors.
  std::vector<uint8_t> buffer(6, 0xEE);
  dos.get(2, 1, buffer);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{'1', '2', '3', '4', 0, 0}));
  EXPECT_FALSE(dos.eof(2));
  dos.get(2, 2, std::span(buffer).first(3));
  EXPECT_EQ(buffer, (std::vector<uint8_t>{'5', '6', 0, '4', 0, 0}));
  EXPECT_TRUE(dos.eof(2));
  EXPECT_EQ(error_of([&] { dos.get(2, 0, buffer); }), plat::err::bad_record_number);
  EXPECT_EQ(error_of([&] { dos.get(3, 1, buffer); }), plat::err::bad_file_number);
}

// Records in bulk give and leave the same bytes as the gets and puts one
// record at a time, whatever the pages in memory held and whoever else has
// the file open; inside a group they are held like any put.
TEST_F(DosTest, RecordsInBulkAreTheGetsAndPutsOneAfterTheOther) {
  spit(c_file("B.DAT"), "aaaabbbbccccdd");  // three records and part of a fourth
  spit(c_file("P.DAT"), "aaaabbbbccccdd");
  dos.open(1, "B.DAT", FileMode::random, 4);
  dos.open(2, "B.DAT", FileMode::random, 4);  // the same file on another number
  dos.open(3, "P.DAT", FileMode::random, 4);  // written one record at a time

  std::vector<uint8_t> all(6 * 4, 0xEE);
  dos.get_records(1, 1, all);
  std::vector<uint8_t> one_by_one;
  for (int r = 1; r <= 6; ++r) {
    const std::vector<uint8_t> rec = dos.get(3, r);
    one_by_one.insert(one_by_one.end(), rec.begin(), rec.end());
  }
  EXPECT_EQ(all, one_by_one);
  EXPECT_TRUE(dos.eof(1));
  std::vector<uint8_t> middle(2 * 4);
  dos.get_records(1, 2, middle);
  EXPECT_EQ(middle, bytes_of("bbbbcccc"));
  EXPECT_FALSE(dos.eof(1));

  // Over records both numbers have read (their pages filled), and past the end.
  EXPECT_EQ(dos.get(2, 3), bytes_of("cccc"));
  dos.put_records(1, 3, bytes_of("CCCCDDDDEEEE"));
  for (auto [r, rec] : {std::pair{3, "CCCC"}, {4, "DDDD"}, {5, "EEEE"}}) dos.put(3, r, bytes_of(rec));
  EXPECT_EQ(slurp(c_file("B.DAT")), slurp(c_file("P.DAT")));
  EXPECT_EQ(slurp(c_file("B.DAT")), "aaaabbbbCCCCDDDDEEEE");
  for (int number : {1, 2}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(dos.get(number, 3), bytes_of("CCCC"));
    EXPECT_EQ(dos.length_of(number), 20);
  }
  dos.put_records(1, 8, bytes_of("HHHH"));  // a gap reads as zeros
  EXPECT_EQ(slurp(c_file("B.DAT")), std::string("aaaabbbbCCCCDDDDEEEE\0\0\0\0\0\0\0\0HHHH", 32));
  dos.put_records(1, 1, {});  // nothing to write writes nothing
  EXPECT_EQ(dos.length_of(1), 32);

  // The errors of a get and a put, and a part of a record is error 5.
  const auto bad_size = bytes_of("abcde");
  std::vector<uint8_t> part(5);
  EXPECT_EQ(error_of([&] { dos.get_records(1, 0, all); }), plat::err::bad_record_number);
  EXPECT_EQ(error_of([&] { dos.put_records(1, 0, middle); }), plat::err::bad_record_number);
  EXPECT_EQ(error_of([&] { dos.get_records(1, 1, part); }), plat::err::illegal_function_call);
  EXPECT_EQ(error_of([&] { dos.put_records(1, 1, bad_size); }), plat::err::illegal_function_call);
  EXPECT_EQ(error_of([&] { dos.get_records(4, 1, all); }), plat::err::bad_file_number);
  dos.open(4, "S.TXT", FileMode::output);
  EXPECT_EQ(error_of([&] { dos.put_records(4, 1, middle); }), plat::err::bad_file_mode);
  dos.close(4);

  // Refused like a put: nothing written, the file as it was.
  const std::string before = slurp(c_file("B.DAT"));
  faults().fail_nth_write = faults().writes_seen + 1;
  EXPECT_EQ(error_of([&] { dos.put_records(1, 1, bytes_of("XXXXYYYY")); }), plat::err::disk_full);
  faults().fail_nth_write = 0;
  faults().full_after = 3;
  EXPECT_EQ(error_of([&] { dos.put_records(1, 8, bytes_of("IIIIJJJJ")); }), plat::err::disk_full);
  faults().full_after.reset();
  EXPECT_EQ(slurp(c_file("B.DAT")), before);
  EXPECT_EQ(dos.get(2, 1), bytes_of("aaaa"));

  // In a group: held, read back from the held writes, on the disk at the commit.
  dos.begin_group();
  dos.put_records(1, 1, bytes_of("XXXXYYYY"));
  dos.get_records(2, 1, middle);
  EXPECT_EQ(middle, bytes_of("XXXXYYYY"));
  EXPECT_EQ(slurp(c_file("B.DAT")), before);
  dos.commit_group();
  EXPECT_EQ(slurp(c_file("B.DAT")), "XXXXYYYY" + before.substr(8));
}

TEST_F(DosTest, DiskFullInARecordWriteLeavesTheLastWholeRecord) {
  dos.open(1, "J.DAT", FileMode::random, 17);
  dos.put(1, 1, std::vector<uint8_t>(17, 'a'));
  faults().full_after = 17 + 10;  // room for one more record and part of another
  dos.put(1, 2, std::vector<uint8_t>(17, 'b'));
  EXPECT_EQ(error_of([&] { dos.put(1, 3, std::vector<uint8_t>(17, 'c')); }), plat::err::disk_full);
  EXPECT_EQ(dos.length_of(1), 34);
  EXPECT_EQ(slurp(c_file("J.DAT")), std::string(17, 'a') + std::string(17, 'b'));
  // Rewriting a record in place needs no new room.
  dos.put(1, 1, std::vector<uint8_t>(17, 'A'));
  // A record far past the end needs room for the gap too.
  EXPECT_EQ(error_of([&] { dos.put(1, 9, std::vector<uint8_t>(1, 'z')); }), plat::err::disk_full);
  EXPECT_EQ(slurp(c_file("J.DAT")), std::string(17, 'A') + std::string(17, 'b'));

  // Sequential output: the item that does not fit is not written at all.
  faults().full_after = 8;
  dos.open(2, "S.TXT", FileMode::output);
  dos.write_text(2, "1234");
  EXPECT_EQ(error_of([&] { dos.write_text(2, "5678"); }), plat::err::disk_full);
  dos.write_text(2, "ab", false);
  dos.close(2);
  EXPECT_EQ(slurp(c_file("S.TXT")), "1234\r\nab");

  // A record number far too large for any disk is a full disk, not a huge host file.
  faults().full_after.reset();
  EXPECT_EQ(error_of([&] { dos.put(1, 2000000000, std::vector<uint8_t>(17, 'z')); }), plat::err::disk_full);
  EXPECT_EQ(dos.length_of(1), 34);
}

// Records read from memory: a record across the edge of what is read at
// once, a put seen by the next get and by another number on the same file,
// in and out of a group; a fault set after the file was read is still seen.
TEST_F(DosTest, RecordsHeldInMemoryReadBackWhatWasPutAndStillSeeFaults) {
  std::string disk;
  for (int i = 0; i < 70000; ++i) disk += char('a' + i % 26);
  spit(c_file("BIG.DAT"), disk);
  const int length = 100;  // record 328 holds bytes 32700..32799
  const auto record_of = [&](const std::string& bytes, int n) {
    return bytes.substr(std::size_t(n - 1) * length, length);
  };
  dos.open(1, "BIG.DAT", FileMode::random, length);
  dos.open(2, "BIG.DAT", FileMode::random, length);
  for (const int n : {1, 327, 328, 329, 700, 701}) {
    SCOPED_TRACE(n);
    const std::string want = n <= 700 ? record_of(disk, n) : std::string(length, '\0');
    EXPECT_EQ(dos.get(1, n), bytes_of(want));
    EXPECT_EQ(dos.get(2, n), bytes_of(want));
  }
  const auto put_and_read = [&](int n, char fill) {
    SCOPED_TRACE(n);
    const std::string rec(length, fill);
    dos.put(1, n, bytes_of(rec));
    EXPECT_EQ(dos.get(1, n), bytes_of(rec));
    EXPECT_EQ(dos.get(2, n), bytes_of(rec));
    EXPECT_EQ(dos.get(1, n - 1), bytes_of(record_of(disk, n - 1)));
    disk.replace(std::size_t(n - 1) * length, length, rec);
  };
  put_and_read(328, 'X');
  dos.begin_group();
  put_and_read(327, 'Y');
  const std::string outer = disk;
  dos.begin_group();
  put_and_read(329, 'Z');
  dos.abandon_group();  // the inner group's record is gone again
  disk = outer;
  EXPECT_EQ(dos.get(1, 329), bytes_of(record_of(disk, 329)));
  EXPECT_EQ(dos.get(2, 329), bytes_of(record_of(disk, 329)));
  dos.commit_group();
  EXPECT_EQ(slurp(c_file("BIG.DAT")), disk);
  EXPECT_EQ(dos.get(2, 327), bytes_of(std::string(length, 'Y')));

  // Faults set on the drive after its records were read.
  faults().write_protected = true;
  EXPECT_EQ(dos.get(1, 328), bytes_of(std::string(length, 'X')));
  EXPECT_EQ(error_of([&] { dos.put(1, 328, bytes_of("w")); }), plat::err::permission_denied);
  faults().write_protected = false;
  faults().not_ready = true;
  EXPECT_EQ(error_of([&] { dos.get(1, 328); }), plat::err::disk_not_ready);
  EXPECT_EQ(error_of([&] { dos.put(1, 328, bytes_of("w")); }), plat::err::disk_not_ready);
  faults().not_ready = false;
  faults().fail_op = plat::FaultOp::write;
  faults().fail_nth = 1;
  faults().fail_code = plat::err::device_io_error;
  EXPECT_EQ(error_of([&] { dos.put(1, 328, bytes_of("w")); }), plat::err::device_io_error);
  EXPECT_EQ(dos.get(1, 328), bytes_of(std::string(length, 'X')));
  faults() = plat::DriveFaults{};
  // A drive taken away: its open files are refused; put back, they work.
  const plat::Drive c = *dos.drive('C');
  dos.remove_drive('C');
  EXPECT_EQ(error_of([&] { dos.get(1, 328); }), plat::err::disk_not_ready);
  dos.add_drive(c);
  EXPECT_EQ(dos.get(1, 328), bytes_of(std::string(length, 'X')));
  dos.close_all();
  EXPECT_EQ(slurp(c_file("BIG.DAT")), disk);
}

// ---- injected faults ----

TEST_F(DosTest, WriteProtectedDriveRefusesEveryChangeButReads) {
  spit(c_file("OLD.DAT"), "12345678");
  faults().write_protected = true;
  const auto before = tmp.listing();
  dos.open(1, "OLD.DAT", FileMode::input);  // reading still works
  dos.close(1);
  dos.open(2, "OLD.DAT", FileMode::random, 4);
  EXPECT_EQ(dos.get(2, 2), bytes_of("5678"));
  EXPECT_EQ(error_of([&] { dos.put(2, 1, bytes_of("WXYZ")); }), plat::err::permission_denied);
  dos.close(2);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"create", [&] { dos.open(1, "NEW.DAT", FileMode::output); }},
      {"empty", [&] { dos.open(1, "OLD.DAT", FileMode::output); }},
      {"append", [&] { dos.open(1, "OLD.DAT", FileMode::append); }},
      {"new record file", [&] { dos.open(1, "NEW.DAT", FileMode::random, 4); }},
      {"delete", [&] { dos.remove("OLD.DAT"); }},
      {"delete by pattern", [&] { dos.remove("*.*"); }},
      {"rename", [&] { dos.rename("OLD.DAT", "NEW.DAT"); }},
      {"write_all", [&] { dos.write_all("OLD.DAT", bytes_of("x")); }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    EXPECT_EQ(error_of(call), plat::err::permission_denied);
  }
  EXPECT_EQ(tmp.listing(), before);
  EXPECT_EQ(slurp(c_file("OLD.DAT")), "12345678");
}

TEST_F(DosTest, NotReadyDriveRefusesEveryAccess) {
  spit(c_file("OLD.DAT"), "12345678");
  dos.open(1, "OLD.DAT", FileMode::random, 4);
  dos.open(2, "OLD.DAT", FileMode::input);
  faults().not_ready = true;
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"open input", [&] { dos.open(3, "OLD.DAT", FileMode::input); }},
      {"open output", [&] { dos.open(3, "NEW.DAT", FileMode::output); }},
      {"get", [&] { dos.get(1, 1); }},
      {"put", [&] { dos.put(1, 1, bytes_of("WXYZ")); }},
      {"line input", [&] { dos.line_input(2); }},
      {"eof", [&] { dos.eof(2); }},
      {"delete", [&] { dos.remove("*.*"); }},
      {"rename", [&] { dos.rename("OLD.DAT", "NEW.DAT"); }},
      {"find", [&] { (void)dos.find("*.*"); }},
      {"free space", [&] { (void)dos.free_space('C'); }},
      {"read_all", [&] { dos.read_all("OLD.DAT"); }},
      {"exists", [&] { (void)dos.exists("OLD.DAT"); }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    EXPECT_EQ(error_of(call), plat::err::disk_not_ready);
  }
  // The other drive is untouched by the fault.
  dos.write_all("A:OK.DAT", bytes_of("ok"));
  EXPECT_EQ(dos.read_all("A:OK.DAT"), bytes_of("ok"));
}

TEST_F(DosTest, FullForNewFilesRefusesOnlyCreates) {
  spit(c_file("OLD.DAT"), "x");
  faults().full_for_new_files = true;
  EXPECT_EQ(error_of([&] { dos.open(1, "NEW.DAT", FileMode::output); }), plat::err::disk_full);
  EXPECT_EQ(error_of([&] { dos.open(1, "NEW.DAT", FileMode::append); }), plat::err::disk_full);
  EXPECT_EQ(error_of([&] { dos.open(1, "NEW.DAT", FileMode::random, 8); }), plat::err::disk_full);
  EXPECT_EQ(error_of([&] { dos.write_all("NEW.DAT", bytes_of("x")); }), plat::err::disk_full);
  EXPECT_FALSE(dos.exists("NEW.DAT"));
  dos.open(1, "OLD.DAT", FileMode::output);  // emptying an existing file creates nothing
  dos.write_text(1, "fine");
  dos.close(1);
  EXPECT_EQ(slurp(c_file("OLD.DAT")), "fine\r\n");
}

TEST_F(DosTest, TheNthWriteFailsWithTheGivenNumber) {
  faults().fail_nth_write = 3;
  faults().fail_nth_write_code = plat::err::device_io_error;
  dos.open(1, "S.TXT", FileMode::output);
  dos.write_text(1, "one");
  dos.write_text(1, "two");
  EXPECT_EQ(error_of([&] { dos.write_text(1, "three"); }), plat::err::device_io_error);
  dos.write_text(1, "four");
  dos.close(1);
  EXPECT_EQ(slurp(c_file("S.TXT")), "one\r\ntwo\r\nfour\r\n");
  EXPECT_EQ(faults().writes_seen, 4);

  // Disk full through the same injection, on a record write.
  faults() = plat::DriveFaults{};
  faults().fail_nth_write = 2;
  dos.open(2, "R.DAT", FileMode::random, 2);
  dos.put(2, 1, bytes_of("ab"));
  EXPECT_EQ(error_of([&] { dos.put(2, 2, bytes_of("cd")); }), plat::err::disk_full);
  EXPECT_EQ(dos.length_of(2), 2);
}

// ---- whole-file services ----

TEST_F(DosTest, RemoveMatchesWildcardsAsDosDoes) {
  for (const char* n : {"A.DAT", "B.DAT", "AB.TXT", "AB", "A", "ABCDEFGH.DAT", "KEEP.ME"}) spit(c_file(n), n);
  dos.remove("A?");  // "A" and "AB": ? also matches the blank padding, not an extension
  EXPECT_FALSE(dos.exists("A"));
  EXPECT_FALSE(dos.exists("AB"));
  EXPECT_TRUE(dos.exists("AB.TXT"));
  dos.remove("a*.d?t");  // * fills the rest of the name
  EXPECT_FALSE(dos.exists("A.DAT"));
  EXPECT_FALSE(dos.exists("ABCDEFGH.DAT"));
  EXPECT_TRUE(dos.exists("B.DAT"));
  EXPECT_EQ(error_of([&] { dos.remove("Q*.*"); }), plat::err::file_not_found);
  EXPECT_EQ(error_of([&] { dos.remove("MISSING.DAT"); }), plat::err::file_not_found);
  dos.remove("*.*");
  EXPECT_TRUE(tmp.listing().count("C/KEEP.ME") == 0);
  EXPECT_EQ(dos.find("*.*").size(), 0u);
}

TEST_F(DosTest, RenameNeverReplaces) {
  spit(c_file("OLD.DAT"), "old");
  spit(c_file("taken.dat"), "taken");
  EXPECT_EQ(error_of([&] { dos.rename("MISSING.DAT", "X.DAT"); }), plat::err::file_not_found);
  EXPECT_EQ(error_of([&] { dos.rename("OLD.DAT", "TAKEN.DAT"); }), plat::err::file_already_exists);
  EXPECT_EQ(error_of([&] { dos.rename("OLD.DAT", "old.dat"); }), plat::err::file_already_exists);
  EXPECT_EQ(error_of([&] { dos.rename("OLD.DAT", "A:OLD.DAT"); }), plat::err::bad_file_name);
  EXPECT_EQ(slurp(c_file("OLD.DAT")), "old");
  EXPECT_EQ(slurp(c_file("taken.dat")), "taken");
  // A host folder of the new name is no file but still is not replaced.
  std::filesystem::create_directories(c_file("DIR.DAT"));
  EXPECT_NE(error_of([&] { dos.rename("OLD.DAT", "DIR.DAT"); }), 0);
  EXPECT_EQ(slurp(c_file("OLD.DAT")), "old");

  dos.rename("taken.dat", "c:moved.dat");
  EXPECT_EQ(slurp(c_file("MOVED.DAT")), "taken");
  EXPECT_FALSE(std::filesystem::exists(c_file("taken.dat")));
}

TEST_F(DosTest, FindListsNormalFilesInNameOrderWithSizeDateAndTime) {
  for (const char* n : {"ZED.DAT", "ALPHA.DAT", "beta.dat", "MID.TXT", "NOEXT", "LONGNAME1.DAT"})
    spit(c_file(n), std::string(std::strlen(n), 'x'));
  std::filesystem::create_directories(c_file("SUB.DAT"));
  std::tm tm{};
  tm.tm_year = 87;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 10;
  tm.tm_min = 30;
  tm.tm_sec = 45;
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, c_file("MID.TXT").c_str(), times, 0), 0);

  const auto names = [&](const char* pattern) {
    std::vector<std::string> out;
    for (const auto& f : dos.find(pattern)) out.push_back(f.name);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names("*.*"), (V{"ALPHA.DAT", "BETA.DAT", "MID.TXT", "NOEXT", "ZED.DAT"}));
  EXPECT_EQ(names("*.DAT"), (V{"ALPHA.DAT", "BETA.DAT", "ZED.DAT"}));
  EXPECT_EQ(names("*"), (V{"NOEXT"}));
  EXPECT_EQ(names("???.*"), (V{"MID.TXT", "ZED.DAT"}));
  EXPECT_EQ(names("C:?E*.*"), (V{"BETA.DAT", "ZED.DAT"}));
  EXPECT_EQ(names("MID.TXT"), (V{"MID.TXT"}));
  EXPECT_EQ(names("NOPE.*"), V{});

  const auto mid = dos.find("MID.TXT").at(0);
  EXPECT_EQ(mid.size, 7u);
  EXPECT_EQ(mid.year, 1987);
  EXPECT_EQ(mid.month, 6);
  EXPECT_EQ(mid.day, 15);
  EXPECT_EQ(mid.hour, 10);
  EXPECT_EQ(mid.minute, 30);
  EXPECT_EQ(mid.second, 44);  // the directory keeps seconds in steps of two
}

TEST_F(DosTest, FreeSpaceFromOverrideOrHost) {
  plat::FreeSpace fixed{4, 100, 512, 2000};
  dos.drive('A')->free_override = fixed;
  const auto a = dos.free_space('a');
  EXPECT_EQ(a.free_clusters, 100);
  EXPECT_EQ(a.sectors_per_cluster, 4);

  const auto c = dos.free_space('C');
  EXPECT_EQ(c.bytes_per_sector, 512);
  EXPECT_GE(c.sectors_per_cluster, 1);
  EXPECT_LE(c.sectors_per_cluster * c.bytes_per_sector, 32768);  // the cluster size fits 16 bits
  EXPECT_LE(c.free_clusters, 32767);
  EXPECT_LE(c.total_clusters, 32767);
  EXPECT_LE(c.free_clusters, c.total_clusters);

  // An injected full disk shows in the free space too.
  faults().full_after = int64_t(c.sectors_per_cluster) * 512 * 3 + 1;
  EXPECT_EQ(dos.free_space('C').free_clusters, std::min(3, c.free_clusters));
}

TEST_F(DosTest, WholeFileReadAndWrite) {
  EXPECT_EQ(error_of([&] { dos.read_all("NONE.EXE"); }), plat::err::file_not_found);
  dos.write_all("PROG.EXE", bytes_of("first"));
  dos.write_all("prog.exe", bytes_of("2nd"));
  EXPECT_EQ(dos.read_all("C:PROG.EXE"), bytes_of("2nd"));
  EXPECT_EQ(tmp.listing().count("C/PROG.EXE"), 1u);
  EXPECT_EQ(tmp.listing().size(), 3u);  // A, C and the one file: no scratch files left
  faults().full_after = 2;
  EXPECT_EQ(error_of([&] { dos.write_all("PROG.EXE", bytes_of("longer")); }), plat::err::disk_full);
  EXPECT_EQ(dos.read_all("PROG.EXE"), bytes_of("2nd"));
}

// Sequential items go to the host file together; whatever looks at the
// files, and every way a program can end, finds them there.
TEST_F(DosTest, SequentialItemsReachTheFileBeforeAnythingLooksAtIt) {
  struct Case {
    const char* what;
    std::function<std::string(plat::Dos&)> look;  // with "LOG.TXT" open for append, one line written
  };
  const Case cases[] = {
      {"its length", [](plat::Dos& d) { return std::to_string(d.length_of(1)); }},
      {"a search", [](plat::Dos& d) { return std::to_string(d.find("LOG.TXT").at(0).size); }},
      {"a whole read", [](plat::Dos& d) { return std::to_string(d.read_all("LOG.TXT").size()); }},
      {"another file opened",
       [](plat::Dos& d) {
         d.open(2, "OTHER.TXT", FileMode::output);
         return std::string("15");
       }},
      {"a group started and dropped",
       [](plat::Dos& d) {
         d.begin_group();
         d.write_text(1, "held");
         d.abandon_group();
         return std::string("15");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit(c_file("LOG.TXT"), "old\r\n\x1A");
    dos.open(1, "LOG.TXT", FileMode::append);
    dos.write_text(1, "appended");
    EXPECT_EQ(c.look(dos), "15");
    EXPECT_EQ(slurp(c_file("LOG.TXT")), "old\r\nappended\r\n");
    dos.close_all();
    std::filesystem::remove(c_file("OTHER.TXT"));
  }

  // A program stopped by an error, or a machine that ends without closing,
  // keeps what was appended; a rewrite stays the old file.
  for (const bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "stopped" : "ended");
    spit(c_file("LOG.TXT"), "old\r\n");
    spit(c_file("DATA.TXT"), "old data\r\n");
    auto machine = std::make_unique<plat::Dos>();
    plat::Drive d;
    d.letter = 'C';
    d.folder = c_file("");
    machine->add_drive(d);
    machine->open(1, "C:LOG.TXT", FileMode::append);
    machine->open(2, "C:DATA.TXT", FileMode::output);
    for (int i = 0; i < 5000; ++i) {  // more than one buffer's worth
      machine->write_text(1, "line " + std::to_string(i));
      machine->write_text(2, "new data");
    }
    if (stopped)
      machine->drop_unfinished();
    else
      machine.reset();
    const std::string log = slurp(c_file("LOG.TXT"));
    EXPECT_TRUE(log.starts_with("old\r\nline 0\r\nline 1\r\n"));
    EXPECT_TRUE(log.ends_with("line 4998\r\nline 4999\r\n"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5001);
    EXPECT_EQ(slurp(c_file("DATA.TXT")), "old data\r\n");
  }
}

// ---- atomic whole-file rewrites ----
// A file rewritten by sequential output keeps its old contents until the
// close; a failed write, a program stopped by an error or a kill never
// leave it short.

namespace atomic_rewrites {

class AtomicRewriteTest : public DosTest {};

TEST_F(AtomicRewriteTest, OutputOverAFileReplacesItOnlyAtTheClose) {
  spit(c_file("I-ACME01.S"), "old status\r\n");
  dos.open(1, "I-ACME01.S", FileMode::output);
  dos.write_text(1, "new");
  // Until the close the disk holds the old file and nothing a program can see besides.
  EXPECT_EQ(slurp(c_file("I-ACME01.S")), "old status\r\n");
  ASSERT_EQ(dos.find("*.*").size(), 1u);
  EXPECT_EQ(dos.find("*.*")[0].size, 12u);
  EXPECT_EQ(dos.length_of(1), 5);
  dos.write_text(1, "status");
  dos.close(1);
  EXPECT_EQ(slurp(c_file("I-ACME01.S")), "new\r\nstatus\r\n");
  EXPECT_EQ(tmp.listing(), (std::set<std::string>{"A", "C", "C/I-ACME01.S"}));

  // A host name in lower case keeps its host name.
  spit(c_file("lower.txt"), "x");
  dos.open(2, "LOWER.TXT", FileMode::output);
  dos.write_text(2, "y", false);
  dos.close_all();
  EXPECT_EQ(slurp(c_file("lower.txt")), "y");
  EXPECT_EQ(tmp.listing().count("C/LOWER.TXT"), 0u);
}

TEST_F(AtomicRewriteTest, AFailedWriteOrAStoppedProgramLeavesTheOldFileWhole) {
  struct Case {
    const char* what;
    std::function<void(plat::Dos&)> fail;  // after "line 1" was written
    bool closes;                           // the file is closed after the error
  };
  const Case cases[] = {
      {"failed write, then close",
       [&](plat::Dos& d) {
         faults().fail_nth_write = faults().writes_seen + 1;
         EXPECT_EQ(error_of([&] { d.write_text(1, "line 2"); }), plat::err::disk_full);
       },
       true},
      {"full disk, then close",
       [&](plat::Dos& d) {
         faults().full_after = 3;
         EXPECT_EQ(error_of([&] { d.write_text(1, "line 2"); }), plat::err::disk_full);
       },
       true},
      {"stopped by an error elsewhere", [&](plat::Dos& d) { d.drop_unfinished(); }, false},
      {"failed write, then every file closed",
       [&](plat::Dos& d) {
         faults().fail_nth_write = faults().writes_seen + 1;
         faults().fail_nth_write_code = plat::err::device_io_error;
         EXPECT_EQ(error_of([&] { d.write_text(1, "line 2"); }), plat::err::device_io_error);
       },
       true},
  };
  for (const auto& c : cases) {
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (existed ? ", over an old file" : ", a new file"));
      faults() = plat::DriveFaults{};
      std::filesystem::remove(c_file("DATA.TXT"));
      if (existed) spit(c_file("DATA.TXT"), "old contents\r\n");
      const auto before = tmp.listing();
      dos.open(1, "DATA.TXT", FileMode::output);
      dos.write_text(1, "line 1");
      c.fail(dos);
      if (c.closes) dos.close(1);
      dos.close_all();
      EXPECT_FALSE(dos.is_open(1));
      if (existed) {
        EXPECT_EQ(tmp.listing(), before);
        EXPECT_EQ(slurp(c_file("DATA.TXT")), "old contents\r\n");
      } else if (c.closes) {
        // A new file closed after a failed write holds what was written, as
        // on DOS, for its program to erase.
        EXPECT_EQ(slurp(c_file("DATA.TXT")), "line 1\r\n");
      } else {
        EXPECT_EQ(tmp.listing(), before);
      }
    }
  }
}

TEST_F(AtomicRewriteTest, ANewFileBeingWrittenIsOpenButNotYetOnTheDisk) {
  dos.open(1, "NEW.TXT", FileMode::output);
  dos.write_text(1, "x");
  EXPECT_FALSE(dos.exists("NEW.TXT"));
  EXPECT_EQ(error_of([&] { dos.remove("NEW.TXT"); }), plat::err::file_already_open);
  EXPECT_EQ(error_of([&] { dos.remove("N*.*"); }), plat::err::file_already_open);
  EXPECT_EQ(error_of([&] { dos.rename("NEW.TXT", "OTHER.TXT"); }), plat::err::file_already_open);
  EXPECT_EQ(error_of([&] { dos.open(2, "NEW.TXT", FileMode::input); }), plat::err::file_already_open);
  dos.close(1);
  EXPECT_EQ(dos.read_all("NEW.TXT"), bytes_of("x\r\n"));
}

TEST_F(AtomicRewriteTest, AKilledRunsScratchCopiesAreInvisibleAndGoneAtTheNextMount) {
  spit(c_file("I-ACME01.S"), "whole\r\n");
  spit(c_file("I-ACME01.S.~new"), "half");  // what a kill during a rewrite leaves
  spit(c_file("I-ACME01.X.~new"), "half");
  spit(c_file("NOTES.~new.TXT"), "not ours");
  EXPECT_EQ(dos.find("*.*").size(), 1u);
  EXPECT_EQ(error_of([&] { dos.remove("*.~NE"); }), plat::err::file_not_found);

  plat::Dos next;
  plat::Drive d;
  d.letter = 'C';
  d.folder = tmp.path() / "C";
  next.add_drive(d);
  EXPECT_EQ(tmp.listing(), (std::set<std::string>{"A", "C", "C/I-ACME01.S", "C/NOTES.~new.TXT"}));
  EXPECT_EQ(slurp(c_file("I-ACME01.S")), "whole\r\n");
}

TEST_F(AtomicRewriteTest, WriteAllLeavesNoScratchCopyWhenItFails) {
  spit(c_file("PROG.EXE"), "old");
  for (const int code : {plat::err::disk_full, plat::err::permission_denied, plat::err::disk_not_ready}) {
    SCOPED_TRACE(code);
    faults() = plat::DriveFaults{};
    faults().fail_nth_write = 1;
    faults().fail_nth_write_code = code;
    EXPECT_EQ(error_of([&] { dos.write_all("PROG.EXE", bytes_of("new contents")); }), code);
    EXPECT_EQ(tmp.listing(), (std::set<std::string>{"A", "C", "C/PROG.EXE"}));
    EXPECT_EQ(slurp(c_file("PROG.EXE")), "old");
  }
}

}  // namespace atomic_rewrites

namespace fault_kinds {

// The Nth operation of a kind fails, alone or counted with every other
// kind, once or from then on; a failed close keeps the old file.
TEST_F(DosTest, TheNthOperationOfAKindFailsOnceOrFromThenOn) {
  struct Case {
    const char* what;
    plat::FaultOp op;
    int nth;
    bool keep;
    std::vector<int> codes;  // of the seven operations below, in order
  };
  // The operations: create, write, write, close, rename, delete, create.
  const Case cases[] = {
      {"2nd of any kind", plat::FaultOp::any, 2, false, {0, 57, 0, 0, 0, 0, 0}},
      {"any, from the 4th on", plat::FaultOp::any, 4, true, {0, 0, 0, 57, 57, 57, 57}},
      {"2nd write", plat::FaultOp::write, 2, false, {0, 0, 57, 0, 0, 0, 0}},
      {"1st close", plat::FaultOp::close, 1, false, {0, 0, 0, 57, 0, 0, 0}},
      {"1st rename", plat::FaultOp::rename, 1, false, {0, 0, 0, 0, 57, 0, 0}},
      {"1st delete", plat::FaultOp::remove, 1, false, {0, 0, 0, 0, 0, 57, 0}},
      {"creates from the 2nd on", plat::FaultOp::create, 2, true, {0, 0, 0, 0, 0, 0, 57}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tmp.path() / "C");
    std::filesystem::create_directories(tmp.path() / "C");
    spit(c_file("OLD.TXT"), "old\r\n");
    spit(c_file("GONE.TXT"), "x");
    faults() = plat::DriveFaults{};
    faults().fail_op = c.op;
    faults().fail_nth = c.nth;
    faults().fail_code = plat::err::device_io_error;
    faults().keep_failing = c.keep;
    std::vector<int> got;
    got.push_back(error_of([&] { dos.open(1, "NEW.TXT", FileMode::output); }));
    if (!dos.is_open(1)) dos.open(1, "OLD.TXT", FileMode::output);  // a rewrite creates nothing
    got.push_back(error_of([&] { dos.write_text(1, "one"); }));
    got.push_back(error_of([&] { dos.write_text(1, "two"); }));
    got.push_back(error_of([&] { dos.close(1); }));
    got.push_back(error_of([&] { dos.rename("GONE.TXT", "MOVED.TXT"); }));
    got.push_back(error_of([&] { dos.remove(dos.exists("MOVED.TXT") ? "MOVED.TXT" : "GONE.TXT"); }));
    got.push_back(error_of([&] { dos.open(2, "REC.DAT", FileMode::random, 4); }));
    dos.close_all();
    EXPECT_EQ(got, c.codes);
    // A failed close made or replaced nothing.
    if (c.codes[3] != 0) {
      EXPECT_FALSE(dos.exists("NEW.TXT"));
      EXPECT_EQ(slurp(c_file("OLD.TXT")), "old\r\n");
    }
  }
}

}  // namespace fault_kinds

}  // namespace
