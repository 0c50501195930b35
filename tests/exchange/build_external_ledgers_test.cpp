// Command 59 on the headless machine: C99TAB's DIF files and C99GRID's
// worksheet files from a small company, the ledgers offered, the refusals
// and the way back to the queue runner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "export_company.h"

namespace {

using exchange_test::ExportTest;

// The last line gets its CR LF too, so the result can be compared with a whole file or searched
// for as a run of complete lines.
std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A row's lines from golden values: numbers given as their text, strings
// marked with a leading "s:" (written between quotation marks).
std::vector<std::string> row(const std::vector<std::string>& values) {
  // Each row opens with the BOT mark. A number then takes two lines, its value behind "0," and a
  // V, while a string takes "1,0" and the quoted text: "42" gives 0,42 and V, "s:AB" gives 1,0 and
  // "AB". A bare "s:" gives an empty string in quotes.
  std::vector<std::string> out = {"-1,0", "BOT"};
  for (const std::string& v : values) {
    if (v.rfind("s:", 0) == 0) {
      out.push_back("1,0");
      out.push_back("\"" + v.substr(2) + "\"");
    } else {
      out.push_back("0," + v);
      out.push_back("V");
    }
  }
  return out;
}

// Lets the expected files be put together from head, rows and end mark. The left side is taken by
// value and extended, so the operands themselves stay as they were.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(ExportTest, ItemLedgerAsDif) {
  // Option 1 is the DIF export, ledger 2 the item ledger with only I/C installed. The Enter after
  // it accepts the offered drive C, and F1 goes back to the queue runner.
  start("1<Enter>2<Enter><Enter><F1>");
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_EQ(road.back(), "C03QRN");
  std::vector<std::string> labels = {"Item Number",
                                     "Description",
                                     "Primary Vendor No.",
                                     "Vendor Reference",
                                     "Category",
                                     "Department No.",
                                     "Unit Measure",
                                     "List Price",
                                     "Period Turn",
                                     "Annual Turn",
                                     "On Hand L1",
                                     "Cost L1",
                                     "On Hand L2",
                                     "Cost L2",
                                     "On Hand L3",
                                     "Cost L3",
                                     "Total On Hand",
                                     "Total Extended Cost",
                                     "Quantity On Order",
                                     "Quantity On Backorder",
                                     "Period Sales",
                                     "Period Cost",
                                     "YTD Sales",
                                     "YTD Cost",
                                     "Reorder Quantity",
                                     "Central",
                                     "BR1",
                                     "BR2",
                                     "BR3",
                                     "BR4",
                                     "BR5",
                                     "BR6",
                                     "BR7",
                                     "BR8",
                                     "BR9",
                                     "BR10",
                                     "Reorder Point"};
  std::vector<std::string> head = {
      "TABLE", "0,1", "\"I/C-Inventory Item Ledger\"", "TUPLES", "0,2", "\"\"", "VECTORS", "0,37", "\"\""};
  // Label numbers count from 1 and must reach the 37 announced under VECTORS; the rows below need
  // just as many values in the same order.
  for (size_t i = 0; i < labels.size(); ++i)
    head = head + std::vector<std::string>{"LABEL", std::to_string(i + 1) + ",0", "\"" + labels[i] + "\""};
  head = head + std::vector<std::string>{"DATA", "0,0", "\"\""};
  // Amounts are in cents. The totals follow from the layers: 10 + 4 = 14 on hand, and 10 x 500 + 4
  // x 450 = 6800 extended cost. The locations add up to the same 14: 10 central, 3 in BR1 and 1 in
  // BR2.
  const auto widget =
      row({"42",  "s:WIDGET", "7", "s:W-1", "s:AB", "3", "s:EA", "1250", "2",    "5",    "10",   "500", "4",
           "450", "0",        "0", "14",    "6800", "6", "1",    "2500", "1000", "6250", "2500", "12",  "10",
           "3",   "1",        "0", "0",     "0",    "0", "0",    "0",    "0",    "0",    "3"});
  // An item with hardly any data still gets all its columns, with empty strings and zeros, so the
  // columns of the table stay aligned.
  const auto bolt = row({"100", "s:BOLT", "0", "s:", "s:ZZ", "1", "s:", "0", "0", "0", "0", "0", "0",
                         "0",   "0",      "0", "0",  "0",    "0", "0",  "0", "0", "0", "0", "0", "0",
                         "0",   "0",      "0", "0",  "0",    "0", "0",  "0", "0", "0", "0"});
  EXPECT_EQ(text("C:I-ACME01.DIL"), crlf(head + widget + bolt + std::vector<std::string>{"-1,0", "EOD"}));
  EXPECT_TRUE(screen_has(" 2.59.1"));
}

TEST_F(ExportTest, CustomerListAsDifCarriesAddressAndAmounts) {
  start("1<Enter>1<Enter><Enter><F1>");
  const auto body =
      row({"s:Best Buyer", "s:1 Main St", "s:Springfield", "s:", "10000", "2500", "12500", "101"});
  const std::string t = text("C:I-ACME01.DCL");
  ASSERT_FALSE(t.empty());
  // DATA, the row and EOD are searched for as one piece, which proves that this customer is the
  // only row. Its third amount is the sum of the first two: 10000 + 2500 = 12500.
  EXPECT_NE(t.find(crlf(std::vector<std::string>{"DATA", "0,0", "\"\""} + body +
                        std::vector<std::string>{"-1,0", "EOD"})),
            std::string::npos);
  // The 43 characters end just before the number of tuples, which this test leaves open.
  EXPECT_EQ(t.substr(0, 43), "TABLE\r\n0,1\r\n\"I/C Customer List\"\r\nTUPLES\r\n0,");
}

TEST_F(ExportTest, OnlyIcInstalledOffersItsThreeLedgers) {
  start("1<Enter><F1>");
  ASSERT_FALSE(shots.empty());
  const auto& s = shots.back();
  EXPECT_NE(s.row(9).find("1   I/C Customer List"), std::string::npos);
  EXPECT_NE(s.row(10).find("2   I/C-Inventory Item Ledger"), std::string::npos);
  EXPECT_NE(s.row(11).find("3   I/C Vendor List"), std::string::npos);
  // The row after the third ledger must be blank, so no ledger of a module that is not installed
  // is offered.
  EXPECT_EQ(s.row(12).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(s.row(2).find("Company Code: (C) ACME01"), std::string::npos);
}

TEST_F(ExportTest, GeneralLedgerSkipsHeadingsAndClassTitles) {
  // The menu is numbered by what is installed: the item ledger moves from 2 to 3 here. A script
  // that picks a ledger by number therefore depends on the flags set before start.
  with_ga = true;
  with_ar_config = true;
  start("1<Enter>1<Enter><Enter><F1>");
  const auto& list = shots.at(shots.size() - 1);
  EXPECT_NE(list.row(9).find("1   G/A-General Ledger"), std::string::npos);
  EXPECT_NE(list.row(10).find("2   A/R Customer Ledger"), std::string::npos);
  EXPECT_NE(list.row(11).find("3   I/C-Inventory Item Ledger"), std::string::npos);
  EXPECT_NE(list.row(12).find("4   G/A Employee Ledger"), std::string::npos);
  EXPECT_NE(list.row(13).find("5   G/A Vendor Ledger"), std::string::npos);
  const std::string t = text("C:G-ACME01.DGL");
  EXPECT_NE(t.find("TUPLES\r\n0,2\r\n"), std::string::npos);
  // The third amount is the sum of the first two: 1000 + 150 = 1150 for Cash, -5000 - 2000 = -7000
  // for Sales. Credits keep their minus sign. The end mark right behind Sales shows that no
  // further row follows.
  EXPECT_NE(t.find(crlf(row({"s:Cash", "1000", "150", "1150", "1000", "0", "11", "1"}) +
                        row({"s:Sales", "-5000", "-2000", "-7000", "4010", "10", "41", "4"}) +
                        std::vector<std::string>{"-1,0", "EOD"})),
            std::string::npos);
  EXPECT_EQ(t.find("ASSETS"), std::string::npos);
  EXPECT_EQ(t.find("Total"), std::string::npos);
}

TEST_F(ExportTest, PayablesVendorLedgerAsDif) {
  with_ap = true;
  // Customer list, item ledger, A/P vendor ledger.
  start("1<Enter>3<Enter><Enter><F1>");
  // The amounts combine the stored ones named below: D2 + D3 = -20000, D0 + D1 = -6000, both
  // together -26000, then D1 + D3 = 34000 and D0 + D2 = -60000. A vendor without terms or amounts
  // gives single blanks and zeros.
  const std::string t = text("C:APACME01.DVL");
  EXPECT_NE(t.find("TUPLES\r\n0,2\r\n"), std::string::npos);
  // D0 -10000, D1 4000, D2 -50000, D3 30000, D5 -80000.
  EXPECT_NE(t.find(crlf(row({"12", "s:Steel Inc", "s:9 Elm", "s:", "s:", "s:555-0100", "s:30", "s:10",
                             "s:250", "-10000", "4000", "-80000", "-20000", "-6000", "-26000", "-50000",
                             "30000", "34000", "-60000"}) +
                        row({"30", "s:Nuts Ltd", "s:9 Elm", "s:", "s:", "s:555-0100",
                             "s: ", "s: ", "s: ", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}))),
            std::string::npos);
}

TEST_F(ExportTest, PayablesVendorWorksheetTurnsPurchases) {
  with_ap = true;
  // The worksheet asks for a file name; "ap" typed in small letters becomes AP.WKS.
  start("2<Enter>3<Enter><Enter>ap<Enter><F1>");
  const std::vector<uint8_t> f = file("C:AP.WKS");
  ASSERT_FALSE(f.empty());
  // The cells of row 5: due days and discount days as INTEGERs, 2.50 per
  // cent, the high balance turned to 800.00, balance-forward purchases
  // turned to 500.00 and current purchases turned to 100.00.
  std::vector<std::vector<uint8_t>> row5;
  // Each record is a two-byte type and a two-byte length, low byte first, followed by the body.
  // Cell records hold the column at bytes 5 and 6, the row at 7 and 8 and the value from 9 on. The
  // loop needs four bytes left to read a record's head.
  for (size_t at = 0; at + 4 <= f.size();) {
    const uint16_t op = uint16_t(f[at] | f[at + 1] << 8);
    const uint16_t len = uint16_t(f[at + 2] | f[at + 3] << 8);
    // The type is tested first, so the row bytes are read only in cell records, which are long
    // enough to have them.
    if ((op == 13 || op == 14) && (f[at + 7] | f[at + 8] << 8) == 5)
      row5.emplace_back(f.begin() + std::ptrdiff_t(at), f.begin() + std::ptrdiff_t(at + 4 + len));
    at += 4 + len;
  }
  ASSERT_GE(row5.size(), 10u);
  auto number_at = [&](int column) -> double {
    for (const auto& r : row5)
      if ((r[5] | r[6] << 8) == column && r[0] == 14) {
        double v = 0;
        // The eight bytes of the number sit at an odd offset in the record, so they are copied
        // instead of read through a double pointer.
        std::memcpy(&v, r.data() + 9, 8);
        return v;
      }
    // A value no cell should hold, so that a missing cell fails the comparison and does not pass
    // for a zero.
    return -1e9;
  };
  auto integer_at = [&](int column) -> int {
    for (const auto& r : row5)
      if ((r[5] | r[6] << 8) == column && r[0] == 13) return int16_t(r[9] | r[10] << 8);
    return -99999;
  };
  EXPECT_EQ(integer_at(0), 12);
  EXPECT_EQ(integer_at(6), 30);
  EXPECT_EQ(integer_at(7), 10);
  EXPECT_EQ(number_at(8), 2.5);
  EXPECT_EQ(number_at(9), 800.0);
  EXPECT_EQ(number_at(13), 500.0);
  EXPECT_EQ(number_at(15), 100.0);
}

TEST_F(ExportTest, ReceivablesOpenItemCustomersAreAged) {
  with_ar = true;
  // Customer ledger (A/R), item ledger, I/C vendor list.
  start("1<Enter>1<Enter><Enter><F1>");
  // Customer 100 starts from 10000, 2000, -500, 0 and 50. The first period becomes 10000 - 500 +
  // 50 = 9550, the second stays 2000 and the third is left at 0. For customer 200, 50000 - 9000
  // leaves 41000 and the second period shows the 9000.
  const std::string t = text("C:A-ACME01.DCL");
  EXPECT_NE(t.find("VECTORS\r\n0,20\r\n"), std::string::npos);
  EXPECT_NE(t.find("\"Aging Period 4\""), std::string::npos);
  // 100: type P takes the definition's amount; the negative period 3 goes
  // into the balance, which also takes amount 9.
  // 200: type V: due = 18 % of 500.00 = 90.00 moves into period 2.
  EXPECT_NE(
      t.find(crlf(row({"100",        "s:Best Co", "s:1 Road", "s:Town", "s:Far Away Place",
                       "s:555-1234", "s:P",       "2500",     "s:R1",   "1",
                       "4",          "300",       "-700",     "9550",   "2000",
                       "0",          "0",         "100",      "5000",   "12000"}) +
                  row({"200", "s:Vee Inc", "s:", "s:",    "s:",   "s:",   "s:V",  "1000", "s:R1", "1",
                       "4",   "0",         "0",  "41000", "9000", "3000", "3000", "0",    "0",    "0"}))),
      std::string::npos);
}

TEST_F(ExportTest, ReceivablesBalanceForwardHasOneBalance) {
  with_ar = true;
  // With this method one balance replaces the four aging columns, hence 17 columns where the test
  // above has 20. The total of 11550 equals customer 100's aged 9550 + 2000.
  ar_balance_method = 1;
  start("1<Enter>1<Enter><Enter><F1>");
  const std::string t = text("C:A-ACME01.DCL");
  EXPECT_NE(t.find("VECTORS\r\n0,17\r\n"), std::string::npos);
  // 10000 + 2000 - 500 + 0 + 50, unaged.
  EXPECT_NE(t.find(crlf(std::vector<std::string>{"0,-700", "V", "0,11550", "V", "0,100", "V"})),
            std::string::npos);
}

TEST_F(ExportTest, ReceivablesWorksheetHeadsTheAgingColumns) {
  with_ar = true;
  start("2<Enter>1<Enter><Enter>ar<Enter><F1>");
  const std::vector<uint8_t> f = file("C:AR.WKS");
  const std::string bytes(f.begin(), f.end());
  // The first character of each text is the cell's alignment mark: a double quote for right, ^ for
  // centre, an apostrophe for left. The zero byte added in the search ends the label, so a longer
  // heading with the same beginning would not match.
  for (const char* heading : {"\" 0 - 30 ", "\" 31  - 60 ", "\" 61  - 90 ", "\" 91  & Over", "\"Definition",
                              "\"Payment", "^P", "'A/R Customer Ledger"})
    EXPECT_NE(bytes.find(std::string(heading) + '\0'), std::string::npos) << heading;
}

TEST_F(ExportTest, GeneralAccountingEmployeesCarryTheirAccounts) {
  with_ga = true;
  // General ledger, customers (G/A), item ledger, employees (G/A), vendors;
  // the employee ledger always asks the password.
  start("1<Enter>4<Enter><Enter>XXXXXX<Enter><F1>");
  EXPECT_TRUE(screen_has("Enter password for G/A company"));
  const std::string t = text("C:G-ACME01.DEL");
  // Name and number plus eight accounts with three amounts each: 2 + 8 x 3 = 26 columns.
  EXPECT_NE(t.find("VECTORS\r\n0,26\r\n"), std::string::npos);
  // Account 1: 1.00, 3.00 + 1.00, 12.00 + 1.00; account 2: 0.50, 0.50,
  // 4.50; account 3 has no extension record and accounts 4 to 8 are not kept.
  std::vector<std::string> v = {"s:Pat Lee", "9", "100", "400", "1300", "50", "50", "450"};
  // Accounts 3 to 8 supply 6 x 3 = 18 zeros, which fill the row up to its 26 values.
  for (int i = 0; i < 18; ++i) v.push_back("0");
  EXPECT_NE(t.find(crlf(row(v) + std::vector<std::string>{"-1,0", "EOD"})), std::string::npos);
}

TEST_F(ExportTest, GeneralAccountingEmployeeWorksheetSumsNetPay) {
  with_ga = true;
  // The worksheet has to be named before the password is asked, so "emp" comes first in the
  // script.
  start("2<Enter>4<Enter><Enter>emp<Enter>XXXXXX<Enter><F1>");
  const std::vector<uint8_t> f = file("C:EMP.WKS");
  const std::string bytes(f.begin(), f.end());
  EXPECT_NE(bytes.find(std::string("\"A Very Long Account Name") + '\0'), std::string::npos);
  // Columns 2 + 3 x 3 account columns + 3 net pay columns; net pay MTD
  // (column 11) = 1.00 + 0.50 + 0 on row 5.
  double net_mtd = -1;
  int widest = 0;
  for (size_t at = 0; at + 4 <= f.size();) {
    const uint16_t op = uint16_t(f[at] | f[at + 1] << 8);
    const uint16_t len = uint16_t(f[at + 2] | f[at + 3] << 8);
    // Columns count from 0: name and number are 0 and 1, the three accounts take 2 to 10, and net
    // pay starts at 11.
    if (op == 14 && (f[at + 5] | f[at + 6] << 8) == 11 && (f[at + 7] | f[at + 8] << 8) == 5)
      std::memcpy(&net_mtd, f.data() + at + 9, 8);
    // Record type 8 sets a column's width. Column 8 is the first one of the third account, whose
    // name of 24 characters asks for a width of 25.
    if (op == 8 && (f[at + 4] | f[at + 5] << 8) == 8) widest = f[at + 6];
    at += 4 + len;
  }
  EXPECT_EQ(net_mtd, 1.5);
  EXPECT_EQ(widest, 25);  // the long account name's length + 1
}

TEST_F(ExportTest, RefusalsShowTheirMessages) {
  with_ga = true;
  // Option 3; ledger 9; ledger 2 (A/R, not written here); drive 1, drive Q.
  start(
      "3<Enter><Enter>1<Enter>9<Enter><Enter>2<Enter><Enter>1<Enter>1<Enter><Enter>Q<Enter><Enter><BS><F1>");
  for (const char* m : {" Error: Invalid Option", " Error: Invalid Response", " Error: Invalid Drive",
                        " Error: Drive Q Not In System"})
    EXPECT_TRUE(screen_has(m)) << m;
  EXPECT_TRUE(at_qrn.reached);
  // No drive was accepted before the backspace and F1 left the prompt, so no file may have been
  // created.
  EXPECT_FALSE(exists("C:G-ACME01.DGL"));
}

TEST_F(ExportTest, PasswordOfTheModuleIsAsked) {
  ic_password = "SECRET";
  // The Enter after WRONG1 answers the error message; the prompt then takes a second try, and the
  // export goes on as if the first had been right.
  start("1<Enter>2<Enter><Enter>WRONG1<Enter><Enter>SECRET<Enter><F1>");
  EXPECT_TRUE(screen_has("Enter password for I/C company    "));
  EXPECT_TRUE(screen_has(" Error: Invalid Password"));
  EXPECT_TRUE(exists("C:I-ACME01.DIL"));
}

TEST_F(ExportTest, SessionPasswordOfTheModuleSkipsThePrompt) {
  ic_password = "SECRET";
  // The session keeps a password in its stored form, not as typed, so the text is converted before
  // it is put there.
  session_password = *common::stored_password("SECRET");
  start("1<Enter>2<Enter><Enter><F1>");
  EXPECT_FALSE(screen_has("Enter password for"));
  EXPECT_TRUE(exists("C:I-ACME01.DIL"));
}

TEST_F(ExportTest, ExistingFileIsReplacedOnGo) {
  // After the first export the program is back at the list of ledgers, so the second pass begins
  // with 2 and not with option 1. Now the file exists, and GO has to be typed before it is
  // replaced.
  start("1<Enter>2<Enter><Enter>2<Enter><Enter>GO<Enter><F1>");
  EXPECT_TRUE(screen_has("Inventory Item Ledger for  company  ACME01"));
  EXPECT_TRUE(at_qrn.reached);
  EXPECT_NE(text("C:I-ACME01.DIL").find("EOD"), std::string::npos);
}

TEST_F(ExportTest, RemovableDestinationIsProbedFirst) {
  // The second Enter answers the request to have the right disk in drive B. The probe file must be
  // gone again afterwards, leaving only the export on the disk.
  start("1<Enter>2<Enter>B<Enter><Enter><F1>");
  EXPECT_TRUE(screen_has("want to create this DIF file is in drive B."));
  EXPECT_TRUE(exists("B:I-ACME01.DIL"));
  EXPECT_FALSE(exists("B:PROBE"));
}

TEST_F(ExportTest, WorksheetOptionChainsTheGridProgram) {
  start("2<Enter><F1>");
  ASSERT_GE(road.size(), 2u);
  // The grid program must be the last stop before the queue runner, which is why the entry before
  // the last is checked.
  EXPECT_EQ(road[road.size() - 2], "C99GRID");
  EXPECT_TRUE(screen_has(" 2.59.2"));
  EXPECT_TRUE(screen_has("1.  I/C Customer List"));
  EXPECT_TRUE(screen_has("2.  I/C Inventory Item Ledger"));
  EXPECT_TRUE(at_qrn.reached);
}

TEST_F(ExportTest, VendorListWorksheetByteExact) {
  start("2<Enter>3<Enter><Enter>vend<Enter><F1>");
  const std::string golden =
      "00000200040407001f00020005007100060004001400020005000200050000000000040004004800000f0016007500000000"
      "27492f432056656e646f72204c697374000b00180056656e646f72204e756d62657200000000000500000006000800030000"
      "00070f000d0075000002002756656e646f72000f000d007500000300274e756d626572000f000d007500000400272d2d2d2d"
      "2d2d000b00180056656e646f72204e616d65000000000001000500010006000800030001001c0f000700750100020027000f"
      "00120075010003002756656e646f72204e616d65000f0022007501000400272d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d"
      "2d2d2d2d2d2d2d2d000b00180041646472657373204c696e652031000002000500020006000800030002001f0f0007007502"
      "00020027000f00150075020003002741646472657373204c696e652031000f0025007502000400272d2d2d2d2d2d2d2d2d2d"
      "2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d000b00180041646472657373204c696e6520320000030005000300060008"
      "00030003001f0f000700750300020027000f00150075030003002741646472657373204c696e652032000f00250075030004"
      "00272d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d000b00180041646472657373204c696e6520"
      "33000004000500040006000800030004001f0f000700750400020027000f00150075040003002741646472657373204c696e"
      "652033000f0025007504000400272d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d000d00070000"
      "0000050007000f000f00750100050027506172747320436f000f000700750200050027000f000700750300050027000f0007"
      "007504000500270001000000";
  std::vector<uint8_t> expected;
  // Two hex digits make one byte, and the loop's limit keeps it from reading half a pair at the
  // end. The size check after it catches a digit lost or added in the text above before the files
  // are compared.
  for (size_t i = 0; i + 1 < golden.size(); i += 2)
    expected.push_back(uint8_t(std::stoi(golden.substr(i, 2), nullptr, 16)));
  ASSERT_EQ(expected.size(), 662u);
  EXPECT_EQ(file("C:VEND.WKS"), expected);
  EXPECT_TRUE(at_qrn.reached);
}

TEST_F(ExportTest, ItemWorksheetTotalsSumEachMoneyColumn) {
  start("2<Enter>2<Enter><Enter>items<Enter><F1>");
  const std::vector<uint8_t> f = file("C:ITEMS.WKS");
  ASSERT_GT(f.size(), 100u);
  // Walk the records: the totals row is 5 + 2 rows + 3 = 10; the list price
  // column (13) holds a SUM from row 4 (C000h - 6) to the "=" row.
  size_t at = 0;
  int formulas = 0;
  bool list_price_sum = false;
  uint16_t last_op = 0xFFFF;
  while (at + 4 <= f.size()) {
    const uint16_t op = uint16_t(f[at] | f[at + 1] << 8);
    const uint16_t len = uint16_t(f[at + 2] | f[at + 3] << 8);
    const uint8_t* body = f.data() + at + 4;
    if (op == 16) {
      ++formulas;
      EXPECT_EQ(body[0], 0x22);
      EXPECT_EQ(body[3] | body[4] << 8, 10);
      if ((body[1] | body[2] << 8) == 13) {
        list_price_sum = true;
        // The formula starts behind the format byte, column, row, eight-byte value and two-byte
        // formula length: 1 + 2 + 2 + 8 + 2 = 15. Rows are stored relative to the cell, so in row
        // 10 C000h - 6 points to row 4 and BFFEh, which is C000h - 2, to row 8.
        const std::vector<uint8_t> formula(body + 15, body + 27);
        EXPECT_EQ(formula, (std::vector<uint8_t>{0x02, 0x00, 0x80, 0xFA, 0xBF, 0x00, 0x80, 0xFE, 0xBF, 0x50,
                                                 0x01, 0x03}));
      }
    }
    last_op = op;
    at += 4 + len;
  }
  // The record lengths must lead exactly to the end of the file. A wrong length or stray bytes
  // would leave the walk short of it or carry it past.
  EXPECT_EQ(at, f.size());
  // Type 1 is the end-of-file record, so nothing may be written after it.
  EXPECT_EQ(last_op, 1);
  EXPECT_EQ(formulas, 9);  // list price, three layer costs, extended cost, four sales and cost columns
  EXPECT_TRUE(list_price_sum);
}

}  // namespace
