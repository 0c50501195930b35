// Command 59 for the payroll module's employee ledger (DIF and worksheet),
// and the export files themselves: names that never overwrite each other,
// no heading marker in a range name, "_" in a worksheet name, and write
// errors that leave no half-written file and touch no file of the user's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "export_company.h"
#include "worksheet_records.h"

namespace {

using exchange_test::ExportTest;

// Ends every line with CR LF, the last one included, so a comparison against the result also
// checks that the file closes with a line end. An empty list gives an empty string.
std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

using exchange_test::cell_at;
using exchange_test::records;
using exchange_test::WksRecord;
using namespace exchange_test::wks_op;

// With only I/C and P/R installed the list is: 1 I/C Customer List, 2 item
// ledger, 3 P/R Employee Ledger, 4 I/C Vendor List.
constexpr const char* employee_ledger = "3";

TEST_F(ExportTest, PayrollEmployeeLedgerAsDifByteForByte) {
  with_pr = true;
  // The employee ledger always asks the password; the field starts as
  // "XXXXXX", which a company without a password takes as it is.
  start(std::string("1<Enter>") + employee_ledger + "<Enter><Enter><Enter><F1>");
  // Ties the constant employee_ledger to the list on the screen: if the numbering shifts, this
  // fails along with the file comparison and shows why.
  EXPECT_TRUE(screen_has("3   P/R Employee Ledger"));
  EXPECT_TRUE(screen_has("Enter password for P/R company    XXXXXX"));
  const std::vector<std::string> labels = {"Employee Number",
                                           "Last Name",
                                           "First Name",
                                           "Middle Initial",
                                           "Address L1",
                                           "Address L2",
                                           "Address L3",
                                           "Social Security Number",
                                           "Phone",
                                           "Date of Hire",
                                           "Date of Termination",
                                           "Department Number",
                                           "FIT Exempt",
                                           "FIT Filing Status",
                                           "FIT Exemptions",
                                           "SIT Exempt",
                                           "SIT Filing Status",
                                           "SIT Exemptions",
                                           "Pay Type",
                                           "Salary Amount",
                                           "Rate 1 Rate",
                                           "Rate 1 Standard Hours",
                                           "Rate 2 Rate",
                                           "Rate 2 Standard Hours",
                                           "Rate 3 Rate",
                                           "Rate 3 Standard Hours",
                                           "Commission Schedule No.",
                                           "Gross Pay MTD",
                                           "Gross Pay QTD",
                                           "Gross Pay YTD",
                                           "Reported Tips MTD",
                                           "Reported Tips QTD",
                                           "Reported Tips YTD",
                                           "Sick Pay MTD",
                                           "Sick Pay QTD",
                                           "Sick Pay YTD",
                                           "Vacation Pay MTD",
                                           "Vacation Pay QTD",
                                           "Vacation Pay YTD",
                                           "Expense Reim MTD",
                                           "Expense Reim QTD",
                                           "Expense Reim YTD",
                                           "Deductions MTD",
                                           "Deductions QTD",
                                           "Deductions YTD",
                                           "Net Pay MTD",
                                           "Net Pay QTD",
                                           "Net Pay YTD",
                                           "Rate 1 Hours MTD",
                                           "Rate 1 Hours QTD",
                                           "Rate 1 Hours YTD",
                                           "Rate 2 Hours MTD",
                                           "Rate 2 Hours QTD",
                                           "Rate 2 Hours YTD",
                                           "Rate 3 Hours MTD",
                                           "Rate 3 Hours QTD",
                                           "Rate 3 Hours YTD",
                                           "Tips Deemed Wages MTD",
                                           "Tips Deemed Wages QTD",
                                           "Tips Deemed Wages YTD",
                                           "Sick Days MTD",
                                           "Sick Days QTD",
                                           "Sick Days YTD",
                                           "Vacation Days MTD",
                                           "Vacation Days QTD",
                                           "Vacation Days YTD"};
  // The header above has "0,66" written out, so the list must hold exactly that many labels. A
  // missing label stops the test here instead of surfacing as a long mismatch of the whole text.
  ASSERT_EQ(labels.size(), 66u);
  std::vector<std::string> expected = {
      "TABLE", "0,1", "\"P/R Employee Ledger\"", "TUPLES", "0,1", "\"\"", "VECTORS", "0,66", "\"\""};
  // DIF counts the vectors from 1, hence i + 1: the first label is written as LABEL, "1,0",
  // "Employee Number".
  for (size_t i = 0; i < labels.size(); ++i) {
    expected.push_back("LABEL");
    expected.push_back(std::to_string(i + 1) + ",0");
    expected.push_back("\"" + labels[i] + "\"");
  }
  // DATA is followed by a single BOT, so the expected file holds one row: one employee.
  for (const char* l : {"DATA", "0,0", "\"\"", "-1,0", "BOT"}) expected.push_back(l);
  // Texts as the payroll module stores them, blank-padded, between quotation
  // marks; numbers read
  // from their text; the period amounts in cents as stored, the deductions
  // (items 6 to 14) summed.
  const auto s = [&](const std::string& t) {
    // A text takes two lines, the type "1,0" and then the quoted string. The blanks inside the
    // quotation marks count, because the file is compared byte for byte.
    expected.push_back("1,0");
    expected.push_back("\"" + t + "\"");
  };
  const auto n = [&](const std::string& v) {
    // A number stands on the type line itself, followed by the indicator V: n("17") gives "0,17"
    // and "V".
    expected.push_back("0," + v);
    expected.push_back("V");
  };
  // From here the values must follow the order of the labels. The calls up to the pay type "H"
  // fill the first 19 columns, the next loop fills 8 and the period amounts 39, which makes 66.
  n("17");
  s("SMITH          ");
  s("JANE           ");
  s("Q");
  s("12 ELM ST                ");
  s("APT 3                    ");
  s("SPRINGFIELD IL           ");
  s("123-45-6789");
  s("555-123-4567");
  s("01/15/20");
  // A date of termination that is not set is written as eight blanks, the width of a date, not as
  // an empty string.
  s("        ");
  // The department is a text padded on the left to two characters, unlike the employee number,
  // which is written as a number.
  s(" 4");
  s("N");
  s("M");
  n("2");
  s("N");
  s("S");
  n("1");
  s("H");
  for (const char* v : {"1234.56", "12.345", "40", "18.5", "5", "0", "0", "3"}) n(v);
  // One MTD figure for each group of three labels from Gross Pay to Vacation Days, in label order.
  // The figures agree with each other: gross 150000 + tips 2000 + expenses 500 - deductions 37975
  // = net 114525.
  const double mtd[13] = {150000, 2000, 0, 0, 500, 37975, 114525, 4000, 500, 0, 2000, 100, 0};
  for (double m : mtd)
    for (double times : {1.0, 3.0, 12.0}) n(std::to_string(static_cast<long long>(m * times)));
  // This -1,0 with EOD closes the data; the row itself has no end mark of its own.
  expected.push_back("-1,0");
  expected.push_back("EOD");
  EXPECT_EQ(text("C:P-ACME01.DEL"), crlf(expected));
  EXPECT_TRUE(at_qrn.reached);
}

TEST_F(ExportTest, PayrollEmployeeWorksheetHasItsSeventyEightColumnsAndFourTotalsBlocks) {
  with_pr = true;
  // The name is typed in lower case and the file is looked up as PAY.WKS, so this run also covers
  // the change to capitals.
  start(std::string("2<Enter>") + employee_ledger + "<Enter><Enter>pay<Enter><Enter><F1>");
  EXPECT_TRUE(screen_has("            Password : XXXXXX"));
  const std::vector<uint8_t> f = file("C:PAY.WKS");
  ASSERT_FALSE(f.empty());
  const std::vector<WksRecord> rs = records(f);
  EXPECT_EQ(std::count_if(rs.begin(), rs.end(), [](const WksRecord& r) { return r.op == colw1; }), 78);
  // No heading marker reaches the file: not in a name, not in a label.
  EXPECT_EQ(std::find(f.begin(), f.end(), uint8_t(0xAF)), f.end());
  std::vector<std::string> names;
  // The name is read as a C string and ends at the first zero byte, which leaves out whatever
  // follows it in the record.
  for (const WksRecord& r : rs)
    if (r.op == name) names.emplace_back(reinterpret_cast<const char*>(r.body.data()));
  ASSERT_EQ(names.size(), 78u);
  // Range names are cut at 15 characters. This heading also differs from the DIF label "FIT
  // Exemptions", so the two formats cannot share one list of expected names.
  EXPECT_EQ(names[14], "No. FIT Exempti");
  EXPECT_EQ(names[19], "Salary Amount");
  EXPECT_EQ(names[20], "Rate 1 Rate");
  // The cut at 15 characters still keeps the first letter of the period, here the Y of YTD, and
  // that letter is what tells apart names that differ in the period alone.
  EXPECT_EQ(names[77], "Vacation Days Y");
  // Salary (column 19) with 2 decimals and rate 1 (column 20) with 3, as
  // typed; the first MTD hours (column 63) in hundredths, fixed format.
  const WksRecord* salary = cell_at(rs, number, 19, 5);
  const WksRecord* rate = cell_at(rs, number, 20, 5);
  const WksRecord* hours = cell_at(rs, number, 63, 5);
  ASSERT_TRUE(salary && rate && hours);
  // The first byte of a cell record is its format. Its low digit is the number of decimals: 0x22
  // shows two, 0x23 three and 0x02 two.
  EXPECT_EQ(salary->body[0], 0x22);
  EXPECT_DOUBLE_EQ(salary->number(), 1234.56);
  EXPECT_EQ(rate->body[0], 0x23);
  EXPECT_DOUBLE_EQ(rate->number(), 12.345);
  EXPECT_EQ(hours->body[0], 0x02);
  // The payroll data holds 4000 hundredths, which the DIF file writes as 4000 and the worksheet as
  // 40.
  EXPECT_DOUBLE_EQ(hours->number(), 40.0);
  // Other deductions (items 9 to 14) MTD in column 51: 10.00 + 5.00.
  const WksRecord* other = cell_at(rs, number, 51, 5);
  ASSERT_TRUE(other);
  EXPECT_DOUBLE_EQ(other->number(), 15.0);
  // Totals: the money columns (salary, rates, 36 amounts; rates in their
  // own format), then the hours at the rates with the standard hours, the
  // sick days and the vacation days.
  std::map<uint8_t, int> formats;
  // Counts the total formulas by format byte. A format that never occurs reads as 0 below, so it
  // shows up as a wrong count.
  for (const WksRecord& r : rs)
    if (r.op == formula) ++formats[r.body[0]];
  // The salary and the 36 period amounts: 1 + 36 = 37.
  EXPECT_EQ(formats[0x22], 37);
  EXPECT_EQ(formats[0x23], 3);
  // Each of the three rates has its standard hours and its MTD, QTD and YTD hours, 3 x 4 = 12.
  // Sick days and vacation days add three periods each, which makes 18.
  EXPECT_EQ(formats[0x02], 18);
  EXPECT_EQ(std::count_if(rs.begin(), rs.end(),
                          [](const WksRecord& r) {
                            // The text of a label starts after five bytes, the format and the
                            // cell's column and row. It includes the alignment prefix ^ and the
                            // closing zero byte, so the zero has to be added to the expected
                            // string.
                            return r.op == label && std::string(r.body.begin() + 5, r.body.end()) ==
                                                        std::string("^Totals") + '\0';
                          }),
            4);
}

TEST_F(ExportTest, APayrollStatusFileThatCannotBeReadSendsTheUserToTheDataDisk) {
  with_pr = true;
  pr_status_missing = true;
  start(std::string("1<Enter>") + employee_ledger + "<Enter><Enter><Enter><Enter>");
  EXPECT_TRUE(screen_has(" Error: Check Data disk"));
  EXPECT_TRUE(at_qrn.reached);
  // The error has to come before the export file is created, not merely before it is filled.
  EXPECT_FALSE(exists("C:P-ACME01.DEL"));
}

TEST_F(ExportTest, APayrollPasswordIsAskedEvenWhenTheSessionHoldsIt) {
  with_pr = true;
  pr_password = "PAYPAY";
  // The session already holds the right password in its stored form. If the export accepted that
  // without asking, WRONG1 would never be checked and the error expected below would not appear.
  session_password = *common::stored_password("PAYPAY");
  // The second try is typed in lower case and must match PAYPAY. The file checked at the end shows
  // that a wrong password can be followed by a right one in the same run.
  start(std::string("1<Enter>") + employee_ledger + "<Enter><Enter>WRONG1<Enter><Enter>paypay<Enter><F1>");
  EXPECT_TRUE(screen_has(" Error: Invalid Password"));
  EXPECT_TRUE(exists("C:P-ACME01.DEL"));
}

TEST_F(ExportTest, AWorksheetNameWithoutDigitsForTheLastFileIsRefusedBeforeAnythingIsWritten) {
  with_pr = true;
  // 1001 rows fill ten files of 100 and leave one row for an eleventh, so the highest number, 10,
  // has two digits. With 1000 rows the last file would be 9 and PAYROLL would still fit.
  pr_employees = 1001;  // 100 rows a file: files 0 to 10
  start(std::string("2<Enter>") + employee_ledger +
        "<Enter><Enter>PAYROLL<Enter><Enter>PAYROL<Enter><Enter><F1>");
  EXPECT_TRUE(screen_has(" Error: Invalid Lotus filename"));
  // PAYROLL has seven characters, and with "10" it would need nine where a DOS name holds eight.
  // The refusal must come at the prompt, since files 0 to 9 would fit and could be written before
  // the failure.
  EXPECT_FALSE(exists("C:PAYROLL.WKS"));
  EXPECT_FALSE(exists("C:PAYROLL1.WKS"));
  // Six characters leave room for "10": eleven files, none over another.
  for (int k = 0; k <= 10; ++k)
    EXPECT_TRUE(exists("C:PAYROL" + (k ? std::to_string(k) : std::string()) + ".WKS")) << k;
  // Both files hold a full 100 rows. Had file 10 been written over file 1, as happens when a name
  // is cut to eight characters, the sizes would differ.
  EXPECT_EQ(file("C:PAYROL.WKS").size(), file("C:PAYROL1.WKS").size());
  // The last file holds the one remaining row, so it must be smaller than a full one.
  EXPECT_LT(file("C:PAYROL10.WKS").size(), file("C:PAYROL.WKS").size());
}

TEST_F(ExportTest, AWorksheetNameTakesTheUnderscoreAndIsShownAsUsed) {
  // The password prompt after the name shows the form with the name used.
  ic_password = "SECRET";
  start("2<Enter>2<Enter><Enter>acme_1<Enter>SECRET<Enter><F1>");
  EXPECT_TRUE(exists("C:ACME_1.WKS"));
  // Looks through all captured screens but only at row 19, where the form shows the name, so the
  // same text elsewhere does not count. The name was typed as acme_1 and must appear in capitals.
  bool shown = false;
  for (const auto& s : shots)
    shown = shown || s.row(19).find("Destination filename : ACME_1") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(ExportTest, NoHeadingMarkerReachesAnyFileOfAnyLedger) {
  with_ar = true;
  // Two ledgers are chosen in one run, each with its own file name, and a single F1 starts both.
  start("2<Enter>1<Enter><Enter>ar<Enter>2<Enter><Enter>items<Enter><F1>");
  for (const char* f : {"C:AR.WKS", "C:ITEMS.WKS"}) {
    const std::vector<uint8_t> bytes = file(f);
    // An empty file would pass the search for the marker without proving anything, so it stops the
    // test first.
    ASSERT_FALSE(bytes.empty()) << f;
    EXPECT_EQ(std::find(bytes.begin(), bytes.end(), uint8_t(0xAF)), bytes.end()) << f;
  }
  std::vector<std::string> names;
  for (const WksRecord& r : records(file("C:AR.WKS")))
    if (r.op == name) names.emplace_back(reinterpret_cast<const char*>(r.body.data()));
  // The name must be found whole: dropping the marker may not take a letter of the heading or
  // leave a blank in its place.
  EXPECT_NE(std::find(names.begin(), names.end(), "Past Due YTD"), names.end());
}

// Any error while writing an export erases the file the export made and
// says so; a file that was there before the export is never erased.
struct WriteFault {
  int code;
  const char* message;
};

// Joins the export company with a WriteFault parameter, so each fault runs against a company set
// up afresh.
class ExportWriteFaultTest : public ExportTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(ExportWriteFaultTest, AnyWriteErrorErasesTheHalfWrittenFileAndSaysSo) {
  const WriteFault fault = GetParam();
  // The hook holds references to this test's locals, so the export has to run before the test body
  // ends, as it does in start() below.
  before_export = [&] {
    plat::DriveFaults& d = hm->dos().drive('C')->faults;
    // Failing at the fifth write rather than the first lets some writes succeed, so there is a
    // partial file to erase.
    d.fail_nth_write = 5;
    d.fail_nth_write_code = fault.code;
    // The count starts again here. Writes made while the company was set up would otherwise use up
    // part of the five, and the fault would strike at another place.
    d.writes_seen = 0;
  };
  start("1<Enter>2<Enter><Enter><F1><F1>");
  EXPECT_TRUE(screen_has(fault.message));
  EXPECT_FALSE(exists("C:I-ACME01.DIL"));
  EXPECT_TRUE(at_qrn.reached);
}

// Code 61 has a message of its own, while 57 and 71 share the general one that names the drive.
// All three must end with the file erased.
INSTANTIATE_TEST_SUITE_P(Errors, ExportWriteFaultTest,
                         ::testing::Values(WriteFault{61, "Disk Capacity Exceeded--File Not Created"},
                                           WriteFault{57, "Unable To Write To Drive C--File Not Created"},
                                           WriteFault{71, "Unable To Write To Drive C--File Not Created"}));

TEST_F(ExportTest, TheDiskTestNeverTouchesAUserFileNamedProbe) {
  // The file is planted just before the export, with contents that would show any rewriting.
  before_export = [&] { hm->dos().write_all("B:PROBE", std::vector<uint8_t>{'M', 'I', 'N', 'E'}); };
  start("1<Enter>2<Enter>B<Enter><Enter><F1>");
  // The export must succeed on B:, otherwise an untouched PROBE would say nothing about the disk
  // test.
  EXPECT_TRUE(exists("B:I-ACME01.DIL"));
  EXPECT_EQ(file("B:PROBE"), (std::vector<uint8_t>{'M', 'I', 'N', 'E'}));
  // Nor may a file named PROBE.1 be left on the user's disk.
  EXPECT_FALSE(exists("B:PROBE.1"));
}

}  // namespace
