// The cost accumulator file with its completed-order list, the daily invoice
// file and the backorder list.
#include "common/cost_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/record_access.h"
#include "company_files_fixture.h"

namespace {

using namespace testing_files;
using common::BackorderEntry;
using common::BackorderList;

// Checks the cost file, the daily invoices and the backorder list against exact bytes and text.
// The cost file is a row of 8-byte records: ten department costs, then the completed orders, then
// an end mark that moves back as orders are added. Tests open a file on the fixture's Runtime,
// call readers and writers that work on the open slot, and close it before comparing raw bytes
// after a write. The damage tests expect a run-time error from trap, and one test makes the drive
// fail in the middle of an append.
const Bytes zero8(8, 0x00);
const Bytes minus_one = {0, 0, 0, 0, 0, 0, 0x80, 0x81};

// The left side is taken by value, so it can be extended and returned while the caller's bytes
// stay as they were.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes chars(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Eleven records of eight bytes, 88 in all, the last being the end mark of an empty list.
Bytes new_cost_file() {
  Bytes b;
  for (int i = 0; i < 10; ++i) b = b + zero8;
  return b + minus_one;
}

// Every test starts with a new cost file, and the tear-down closes whatever a test left open.
struct CostFile : CompanyFiles {
  void SetUp() override { common::create_cost_file(rt, prefix); }
  void TearDown() override { rt.close_all(); }
};

TEST_F(CostFile, ANewCompanyHasTenZerosAndTheEndMark) {
  EXPECT_EQ(file(".M"), new_cost_file());
  EXPECT_EQ(common::cost_accumulator_bytes({}), new_cost_file());
  // Creating it again over a used file starts afresh.
  put_file(".M", Bytes(200, 0x41));
  // The old file has 200 bytes against 88 for a new one, so a rewrite that didn't shorten it would
  // leave a tail.
  common::create_cost_file(rt, prefix);
  EXPECT_EQ(file(".M"), new_cost_file());
}

TEST_F(CostFile, CompletedOrdersGoWhereTheEndMarkWas) {
  common::open_cost_file(rt, prefix);
  EXPECT_TRUE(common::read_completed_orders(rt).empty());
  common::append_completed_order(rt, "01058601");
  // Six characters are padded with blanks to fill the 8-byte record.
  common::append_completed_order(rt, "010586");
  rt.close_all();
  const Bytes departments(80, 0x00);
  // 80 bytes of costs, two orders and the mark make 104 bytes: the first order stands where the
  // mark was, and the mark has moved back by 16.
  EXPECT_EQ(file(".M"), departments + chars("01058601") + chars("010586  ") + minus_one);
  common::open_cost_file(rt, prefix);
  const common::CostAccumulator content{{}, {"01058601", "010586  "}};
  EXPECT_EQ(common::read_cost_accumulator(rt), content);
  EXPECT_EQ(common::cost_accumulator_bytes(content), file(".M"));
}

TEST_F(CostFile, DepartmentCostsAreRecordsOneToTen) {
  common::open_cost_file(rt, prefix);
  common::DepartmentCosts c{};
  c[0] = 1250;
  // The last cost lies directly before the end mark in record 11, so a write that ran one record
  // too far would destroy the list.
  c[9] = -12345;
  common::write_department_costs(rt, c);
  EXPECT_EQ(common::read_department_costs(rt), c);
  EXPECT_EQ(common::read_cost_record(rt, 10), -12345);
  EXPECT_TRUE(common::read_completed_orders(rt).empty());  // record 11 untouched
}

TEST_F(CostFile, AListWithoutItsEndMarkIsDamage) {
  put_file(".M", new_cost_file());
  Bytes damaged = file(".M");
  // Overwrites the end mark with digits. It now looks like one more order, and the list runs to
  // the end of the file without a mark.
  std::fill(damaged.end() - 8, damaged.end(), uint8_t('9'));
  put_file(".M", damaged);
  common::open_cost_file(rt, prefix);
  EXPECT_EQ(trap([&] { common::read_completed_orders(rt); }), common::damaged_file_error);
  // An append has to find the mark first, so it fails like the reader and doesn't add to a damaged
  // list.
  EXPECT_EQ(trap([&] { common::append_completed_order(rt, "01058601"); }), common::damaged_file_error);
}

TEST_F(CostFile, AFailedAppendLeavesAListThatStillEnds) {
  common::open_cost_file(rt, prefix);
  plat::DriveFaults& faults = hm.dos().drive('C')->faults;
  for (int nth : {1, 2}) {  // the first or the second write of the append fails
    SCOPED_TRACE(nth);
    // The failure is set by the drive's total count of writes, so the writes already seen are
    // added to hit the first or second one from here.
    faults.fail_nth_write = faults.writes_seen + nth;
    EXPECT_EQ(trap([&] { common::append_completed_order(rt, "01058601"); }), 61);
    faults.fail_nth_write = 0;
    // This holds for both failures only if the new end mark is written before the order replaces
    // the old one. The other way round, a failed second write would leave a list without an end.
    EXPECT_TRUE(common::read_completed_orders(rt).empty());
  }
}

// ---- daily invoices ----

common::DailyInvoiceRecord two_line_invoice() {
  // Two lines and some negative amounts, so that both number forms, with a leading blank and with
  // a minus sign, occur in the text.
  common::DailyInvoiceRecord r;
  r.invoice_number = "1017";
  r.date = "01/05/86";
  r.customer_number = 42;
  r.customer_po = "PO-7";
  r.lines = {{17, 5, 3, 1250}, {18, 1, 1, 99}};
  r.sales_tax = 248;
  r.amount_tendered = -1000;
  r.discount = -50;
  return r;
}

// Four header lines, the line count, two times four numbers and three amounts make sixteen. The
// order number is padded to eight characters; numbers have a blank or a minus in front but none
// behind.
TEST(DailyInvoiceText, ATwoLineInvoiceIsSixteenLines) {
  EXPECT_EQ(common::daily_invoice_text(two_line_invoice()),
            lines({"1017", "01/05/86", " 42", "PO-7    ", " 2", " 17", " 5", " 3", " 1250", " 18", " 1", " 1",
                   " 99", " 248", "-1000", "-50"}));
}

TEST_F(CostFile, DailyInvoicesAreAppendedAndReadBackInOrder) {
  common::DailyInvoiceRecord cash = two_line_invoice();
  cash.invoice_number = "";
  cash.customer_number = 0;
  cash.customer_po = "";
  // One line instead of two makes the second record shorter, so the reader must follow each
  // record's own count to find the next.
  cash.lines.resize(1);
  put_text(".VO", "left over from an earlier day\r\n");
  // The count of invoices already written decides: 0 replaces yesterday's file, anything above
  // adds to it.
  common::append_daily_invoice(rt, prefix, two_line_invoice(), 0);  // count 0: a new file
  common::append_daily_invoice(rt, prefix, cash, 1);
  EXPECT_EQ(text(".VO"), common::daily_invoice_text(two_line_invoice()) + common::daily_invoice_text(cash));

  EXPECT_EQ(common::read_first_daily_invoice_date(rt, prefix),
            (std::pair<std::string, std::string>{"1017", "01/05/86"}));
  common::open_daily_invoices(rt, prefix);
  // The two reads go on from where the file stands, so their order is the order of writing.
  common::DailyInvoiceRecord first = common::read_daily_invoice(rt);
  common::DailyInvoiceRecord second = common::read_daily_invoice(rt);
  common::DailyInvoiceRecord want = two_line_invoice();
  want.customer_po = "PO-7    ";  // read back as stored
  EXPECT_EQ(first, want);
  cash.customer_po = "        ";
  EXPECT_EQ(second, cash);
}

TEST_F(CostFile, ADailyInvoiceWithAnImpossibleLineCountIsDamage) {
  // The text stops right after a count of 51.
  put_text(".VO", lines({"1", "01/05/86", " 0", "        ", " 51"}));
  common::open_daily_invoices(rt, prefix);
  EXPECT_EQ(trap([&] { common::read_daily_invoice(rt); }), common::damaged_file_error);
}

// A record cut short, a customer or item number no integer holds, a number
// beyond the run-time's range: each is a damaged file, never a value the
// forms program would take as an integer.
TEST_F(CostFile, ADailyInvoiceThatEndsEarlyOrHoldsImpossibleNumbersIsDamage) {
  const std::string whole = common::daily_invoice_text(two_line_invoice());
  // Cutting seven bytes removes the last amount and the line end before it. The others put an
  // impossible number in the customer, item and sales tax places.
  const std::string bad[] = {
      whole.substr(0, whole.size() - 7),
      lines({"1", "01/05/86", " 1E+20", "        ", " 0", " 0", " 0", " 0"}),
      lines({"1", "01/05/86", " 42", "        ", " 1", " 99999", " 1", " 1", " 1", " 0", " 0", " 0"}),
      lines({"1", "01/05/86", " 42", "        ", " 0", " 1E+99", " 0", " 0"}),
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    put_text(".VO", bad[i]);
    common::open_daily_invoices(rt, prefix);
    EXPECT_EQ(trap([&] { common::read_daily_invoice(rt); }), common::damaged_file_error) << "case " << i;
    // A failed read leaves the file open in slot 1, which must be free before the next round opens
    // it.
    rt.close(1);
  }
}

// ---- backorders ----

BackorderList list_of(std::initializer_list<BackorderEntry> es) {
  BackorderList l;
  // The order of the entries given doesn't matter, because insert puts each in its sorted place.
  for (const BackorderEntry& e : es) l.insert(e);
  return l;
}

TEST(BackorderListOrder, EntriesGoBehindTheirCustomerInAscendingKeys) {
  BackorderList l = list_of({{20, 2, 5}, {40, 4, 1}, {20, 6, 2}});
  // Below every key: entry 1; above every key: entry count + 1.
  EXPECT_EQ(l.insert({10, 8, 3}), 1);
  EXPECT_EQ(l.insert({50, 8, 3}), 5);
  // The list is now 10/8, 20/2, 20/6, 40/4, 50/8, so 20/10 goes behind 20/6 as the fourth.
  EXPECT_EQ(l.insert({20, 10, 7}), 4);  // behind customer 10's two earlier entries
  const std::vector<BackorderEntry> want = {{10, 8, 3},  {20, 2, 5}, {20, 6, 2},
                                            {20, 10, 7}, {40, 4, 1}, {50, 8, 3}};
  ASSERT_EQ(l.count(), 6);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(l.entry(i), want[size_t(i - 1)]);
  EXPECT_EQ(l.find(20, 6), 3);
  // Places count from 1, which leaves 0 free to mean that the pair isn't there.
  EXPECT_EQ(l.find(20, 8), 0);
  l.remove(1);
  EXPECT_EQ(l.entry(1), (BackorderEntry{20, 2, 5}));
  EXPECT_EQ(l.count(), 5);
}

TEST(BackorderListOrder, TwoHundredEntriesAreTheLimit) {
  BackorderList l;
  for (int i = 0; i < 200; ++i) ASSERT_NE(l.insert({int16_t(2 * i), 2, 1}), 0);
  // This key would belong in second place, but a full list returns 0 and stays as it is.
  EXPECT_EQ(l.insert({0, 4, 1}), 0);
  EXPECT_EQ(l.count(), 200);
}

TEST_F(CostFile, TheBackorderImageOfAnEmptyListIsThirteenBytes) {
  // Even an empty list stores one blank entry of six bytes behind the seven header bytes. The
  // length in the header counts it: 6 here, and 18 for two entries.
  common::write_backorder_list(rt, prefix, BackorderList{});
  EXPECT_EQ(file(".BO"), (Bytes{0xFD, 0x05, 0x06, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}));

  const BackorderList l = list_of({{84, 34, 12}, {84, 36, 32500}});
  common::write_backorder_list(rt, prefix, l);
  EXPECT_EQ(file(".BO"), (Bytes{0xFD, 0x05, 0x06, 0, 0,  18, 0,  0, 0,  0, 0,    0,   0,
                                84,   0,    34,   0, 12, 0,  84, 0, 36, 0, 0xF4, 0x7E}));
  // The image doesn't tell the reader how many entries to take; the caller passes the count.
  const BackorderList back = common::load_backorder_list(rt, prefix, 2);
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back.entry(2), (BackorderEntry{84, 36, 32500}));
  // A count from the status file that the image does not hold.
  EXPECT_EQ(trap([&] { common::load_backorder_list(rt, prefix, 3); }), common::damaged_file_error);
  // 201 is above the limit of the list itself, whatever the image holds.
  EXPECT_EQ(trap([&] { common::load_backorder_list(rt, prefix, 201); }), common::damaged_file_error);
}

}  // namespace
