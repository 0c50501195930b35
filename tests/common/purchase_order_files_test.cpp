// Purchase order records, the usage bitmap with its allocation, the open
// purchase order list and the numbering of new orders.
#include "common/purchase_order_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/record_access.h"
#include "common/status_file.h"
#include "company_files_fixture.h"

namespace {

using namespace testing_files;
using common::OpenPoEntry;
using common::OpenPoList;
using common::PoBitmap;
using common::PoBitPosition;

// Takes the left operand by value, so the appending works on a copy and the fields of an expected
// record can be joined in one expression.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Head and line are both 14 bytes long, so they can share one file of fixed-length records. The
// integers are stored low byte first: 32500 is 0x7EF4 and appears as F4 7E. The reals carry their
// exponent in the last byte, biased by 128: 1250 needs 11 binary digits, hence 0x8B.
TEST(PoRecordLayout, HeadAndLineByteForByte) {
  // 860105 as a 4-byte MBF real; 1250 cents as an 8-byte one.
  const Bytes head =
      Bytes{'0', '1', '0', '5', '8', '6', '0', '3'} + Bytes{0x90, 0xFC, 0x51, 0x94} + Bytes{0x02, 0x00};
  const common::PurchaseOrderHead h{"01058603", 860105, 2};
  const auto hb = common::encode_po_head(h);
  EXPECT_EQ(Bytes(hb.begin(), hb.end()), head);
  EXPECT_EQ(common::decode_po_head(head), h);

  const Bytes line =
      Bytes{0x11, 0x00, 0xF4, 0x7E} + Bytes{0, 0, 0, 0, 0, 0x40, 0x1C, 0x8B} + Bytes{0x03, 0x00};
  const common::PurchaseOrderLine l{17, 32500, 1250, 3};
  const auto lb = common::encode_po_line(l);
  EXPECT_EQ(Bytes(lb.begin(), lb.end()), line);
  EXPECT_EQ(common::decode_po_line(line), l);
}

// Records count from 1 and bits from the top of a byte, with 1024 records to a 128-byte bitmap
// record. For 3000, n - 1 = 2999 is 2 * 1024 + 951, which gives bitmap record 3; 951 is 118 * 8 +
// 7, which gives byte 118 and bit 7 - 7 = 0.
TEST(PoBitmapLayout, BitPositionsOfRecords) {
  struct Case {
    int n;
    PoBitPosition at;
  } cases[] = {
      {1, {1, 0, 7}},    {8, {1, 0, 0}},      {9, {1, 1, 7}},      {1024, {1, 127, 0}},
      {1025, {2, 0, 7}}, {2048, {2, 127, 0}}, {3000, {3, 118, 0}}, {4096, {4, 127, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(common::po_bit_position(c.n), c.at);
    EXPECT_EQ(common::po_record_of(c.at.record, c.at.byte, c.at.bit), c.n);
  }
  // The machine and runtime are here for trap, which hands back the number of the error raised.
  // Both ends of the range 1..4096 are tried just outside it.
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "TEST"};
  EXPECT_EQ(rt.trap([] { common::po_bit_position(0); }), common::damaged_file_error);
  EXPECT_EQ(rt.trap([] { common::po_bit_position(4097); }), common::damaged_file_error);
}

// Each test starts from a newly created bitmap file with all records free. The helpers go through
// the file on each call, so a test sees what was stored and not a copy in memory.
struct PoFiles : CompanyFiles {
  void SetUp() override { common::create_bitmap_file(rt, prefix); }
  PoBitmap bitmap(int r) { return common::read_bitmap_record(rt, prefix, r); }
  // Gives all 128 bytes of one bitmap record the same value. A set bit means free, so 0x00 marks
  // its 1024 records as taken.
  void set_bitmap(int r, uint8_t fill) {
    PoBitmap b{};
    b.fill(fill);
    common::write_bitmap_record(rt, prefix, r, b);
  }
  int allocate() { return common::allocate_po_record(rt, prefix); }
};

TEST_F(PoFiles, ANewCompanyHasFourRecordsOfFreeBits) { EXPECT_EQ(file(".PBM"), Bytes(512, 0xFF)); }

TEST_F(PoFiles, AllocationTakesTheLowestFreeRecord) {
  struct Step {
    const char* what;
    std::function<void(PoFiles&)> setup;
    std::vector<int> expected;  // the records of successive allocations
  };
  const std::vector<Step> steps = {
      {"first order of a new company", [](PoFiles&) {}, {1, 2, 3, 4}},
      {"a freed record is taken again first",
       [](PoFiles& f) {
         for (int i = 0; i < 5; ++i) f.allocate();
         common::release_po_record(f.rt, prefix, 3);
       },
       {3, 6, 7}},
      {"the first free bit of a later bitmap record",
       [](PoFiles& f) {
         // Record 1 must be full, or the search would stop there and never reach the two bits set
         // in record 2.
         f.set_bitmap(1, 0x00);
         PoBitmap b{};
         b[0] = 0x40;
         b[5] = 0x01;
         common::write_bitmap_record(f.rt, prefix, 2, b);
       },
       {1026, 1072, 2049}},
      {"record 4096 is the last there is",
       [](PoFiles& f) {
         for (int r = 1; r <= 4; ++r) f.set_bitmap(r, 0x00);
         common::release_po_record(f.rt, prefix, 4096);
       },
       {4096, 0, 0}},
      {"a bitmap file of one record has nothing free behind it",
       [](PoFiles& f) { f.put_file(".PBM", Bytes(128, 0x00)); },
       {0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Creates the file anew so that records taken by the step before do not shift the results of
    // this one.
    common::create_bitmap_file(rt, prefix);
    s.setup(*this);
    std::vector<int> got;
    // One allocation is made for each expected value, so the trailing zeros in a step show that an
    // exhausted bitmap goes on answering 0.
    for (size_t i = 0; i < s.expected.size(); ++i) got.push_back(allocate());
    EXPECT_EQ(got, s.expected);
  }
}

TEST_F(PoFiles, TheFirstOrderClearsTheTopBitsOfTheFirstByteInOrder) {
  EXPECT_EQ(allocate(), 1);
  EXPECT_EQ(bitmap(1)[0], 0x7F);
  EXPECT_EQ(allocate(), 2);
  EXPECT_EQ(allocate(), 3);
  EXPECT_EQ(bitmap(1)[0], 0x1F);
  EXPECT_EQ(bitmap(1)[1], 0xFF);
  // Record 2 is bit 6 of byte 0, so giving it back turns 0x1F into 0x5F while records 1 and 3
  // remain taken.
  common::release_po_record(rt, prefix, 2);
  EXPECT_EQ(bitmap(1)[0], 0x5F);
  common::release_po_record(rt, prefix, 1024);  // already free: stays set
  EXPECT_EQ(bitmap(1)[127], 0xFF);
  // The file stays four records long.
  EXPECT_EQ(file(".PBM").size(), 512u);
}

TEST_F(PoFiles, AFullBitmapChangesNothing) {
  for (int r = 1; r <= 4; ++r) set_bitmap(r, 0x00);
  const Bytes before = file(".PBM");
  EXPECT_EQ(allocate(), 0);
  EXPECT_EQ(file(".PBM"), before);
}

// The bitmap held in memory (one read, one write of the records changed)
// leaves the same file and hands out the same records as taking and giving
// back one record at a time.
TEST_F(PoFiles, TheBitmapInMemoryMatchesOneRecordAtATime) {
  struct Case {
    const char* what;
    Bytes start;
    int take;
    std::vector<int> give_back;
  };
  // Three records are free, on both sides of the border between bitmap records 1 and 2. Byte 127
  // holds records 1017 to 1024, so its two low bits are 1023 and 1024; byte 3 of the second record
  // begins with 1024 + 3 * 8 + 1 = 1049.
  Bytes across(512, 0x00);
  across[127] = 0x03;      // records 1023 and 1024
  across[128 + 3] = 0x80;  // record 1049
  // Taking five from the three free ones must give 1023, 1024, 1049, 0, 0 both ways. In the
  // one-record case, 2000 is given back although its bit belongs to bitmap record 2, which the
  // 128-byte file does not contain; the result of the single-record calls is the standard there
  // too.
  const std::vector<Case> cases = {
      {"a new company", Bytes(512, 0xFF), 7, {3, 5}},
      {"free records in two bitmap records", across, 3, {1023, 4096}},
      {"more wanted than free", across, 5, {}},
      {"a file of one record", Bytes(128, 0xF0), 2, {2000}},
      {"nothing taken, only given back", Bytes(512, 0x00), 0, {1, 4096}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(".PBM", c.start);
    std::vector<int> one_by_one;
    for (int i = 0; i < c.take; ++i) one_by_one.push_back(allocate());
    for (int n : c.give_back) common::release_po_record(rt, prefix, n);
    const Bytes expected = file(".PBM");

    // Puts the starting bytes back, since the first pass has changed the file. The free count must
    // also be compared before anything is taken from the bitmap in memory.
    put_file(".PBM", c.start);
    common::PoRecordBitmap bitmap = common::PoRecordBitmap::read(rt, prefix);
    EXPECT_EQ(bitmap.free_records(), common::free_po_records(rt, prefix));
    std::vector<int> in_memory;
    for (int i = 0; i < c.take; ++i) in_memory.push_back(bitmap.allocate());
    for (int n : c.give_back) bitmap.release(n);
    EXPECT_EQ(file(".PBM"), c.start);  // nothing written before write_changed
    bitmap.write_changed(rt, prefix);
    EXPECT_EQ(in_memory, one_by_one);
    EXPECT_EQ(file(".PBM"), expected);
  }
}

TEST_F(PoFiles, OrdersAreReadAlongTheirChainAndACircleIsDamage) {
  common::open_order_file(rt, prefix);
  // The last number of a header or line is the record of the next line, and 0 ends the chain.
  // Order 1 runs 2, 4, 3, so its lines must come back in link order and not in record order. Order
  // 5 links to 0 at once and has no lines.
  common::write_order_header(rt, 1, {"01058601", 860105, 2});
  common::write_order_line(rt, 2, {17, 10, 1250, 4});
  common::write_order_line(rt, 4, {18, 5, 99, 3});
  common::write_order_line(rt, 3, {19, 1, 1, 0});
  common::write_order_header(rt, 5, {"01058602", 860105, 0});
  const common::PurchaseOrder o = common::read_purchase_order(rt, 1);
  ASSERT_EQ(o.lines.size(), 3u);
  EXPECT_EQ(o.lines[0].record, 2);
  EXPECT_EQ(o.lines[1].record, 4);
  EXPECT_EQ(o.lines[2].record, 3);
  EXPECT_EQ(o.lines[1].line.item_number, 18);
  EXPECT_TRUE(common::read_purchase_order(rt, 5).lines.empty());

  // Record 3 now leads back to 2, making the circle 2, 4, 3, 2. Without a check the reader would
  // follow it for ever.
  common::write_order_line(rt, 3, {19, 1, 1, 2});  // back to the first line
  EXPECT_EQ(trap([&] { common::read_purchase_order(rt, 1); }), common::damaged_file_error);
  common::write_order_line(rt, 3, {19, 1, 1, 4097});
  EXPECT_EQ(trap([&] { common::read_purchase_order(rt, 1); }), common::damaged_file_error);
  // A link inside 1..4096 but behind the end of the file (5 records).
  common::write_order_line(rt, 3, {19, 1, 1, 6});
  EXPECT_EQ(trap([&] { common::read_purchase_order(rt, 1); }), common::damaged_file_error);
  EXPECT_EQ(trap([&] { common::read_order_header(rt, 6); }), common::damaged_file_error);
  // Writing record 6 lengthens the file, so the link from record 3 that was damage a moment ago is
  // now good and the order has four lines.
  common::write_order_line(rt, 6, {20, 1, 1, 0});
  EXPECT_EQ(common::read_purchase_order(rt, 1).lines.size(), 4u);
  EXPECT_EQ(trap([&] { common::read_order_header(rt, 0); }), common::damaged_file_error);
  rt.close_all();
}

// The list begins with a {0, 0} entry that belongs to no order; real orders start at slot 1 and
// count() includes it. For a vendor already present the slot found is behind its entries, so {24,
// 9} lands after {24, 1}. Slots shift with each insertion and have to be looked up again before
// the next.
TEST(OpenPoListOrder, OrdersAreSortedByVendorAndKeepTheirEntryOrder) {
  OpenPoList list;
  const std::pair<int16_t, int16_t> orders[] = {{24, 1}, {10, 5}, {24, 9}, {2, 12}};
  for (auto [vendor, head] : orders) {
    const int slot = common::find_open_po_slot(list, vendor);
    common::insert_open_po(list, slot, {vendor, head});
  }
  EXPECT_EQ(list.entries, (std::vector<OpenPoEntry>{{0, 0}, {2, 12}, {10, 5}, {24, 1}, {24, 9}}));
  common::remove_open_po(list, 3);
  EXPECT_EQ(list.entries, (std::vector<OpenPoEntry>{{0, 0}, {2, 12}, {10, 5}, {24, 9}}));
  EXPECT_EQ(list.count(), 4);
}

TEST(OpenPoListOrder, FiveHundredOpenOrdersAreTheLimit) {
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "TEST"};
  OpenPoList list;
  for (int i = 1; i <= 500; ++i) {
    ASSERT_TRUE(list.has_room());
    // Appending at count() keeps the list sorted because the vendor numbers rise, 2, 4, 6 and so
    // on. After 500 orders the count is 501 with the leading entry.
    common::insert_open_po(list, list.count(), {int16_t(2 * i), int16_t(i)});
  }
  EXPECT_EQ(list.count(), 501);
  EXPECT_FALSE(list.has_room());
  // A full list refuses the insertion with error 5 before changing anything, as the unchanged
  // count below shows.
  EXPECT_EQ(rt.trap([&] { common::insert_open_po(list, 1, {2, 600}); }), 5);
  EXPECT_EQ(list.count(), 501);
  // A list read back with 501 entries is whole; 502 is damage.
  const Bytes data = common::open_po_list_bytes(list);
  EXPECT_EQ(common::open_po_list_from_bytes(data, 501).entries, list.entries);
  EXPECT_EQ(rt.trap([&] { common::open_po_list_from_bytes(data, 502); }), common::damaged_file_error);
}

TEST_F(PoFiles, TheListImageAndItsCountInTheStatusFile) {
  namespace cell = common::status_cell;
  common::StatusFile status = common::new_company_status(770101);
  // The last two of the seven leading bytes give the length of the entries, low byte first, at
  // four bytes an entry: 4 for the leading entry alone, 12 once two orders are added. The number
  // of entries is also kept in the status file, and loading needs the two to agree.
  put_file(".POX", Bytes{0xFD, 0x05, 0x06, 0, 0, 4, 0, 0, 0, 0, 0});  // a new company's list
  OpenPoList list = common::load_open_order_list(rt, prefix, status);
  EXPECT_EQ(list.count(), 1);
  common::insert_open_po(list, common::find_open_po_slot(list, 24), {24, 1});
  common::insert_open_po(list, common::find_open_po_slot(list, 10), {10, 3});
  common::write_open_order_list(rt, prefix, list, status);
  EXPECT_EQ(status.cell(cell::open_po_list_length), 3);
  EXPECT_EQ(file(".POX"), (Bytes{0xFD, 0x05, 0x06, 0, 0, 12, 0, 0, 0, 0, 0, 10, 0, 3, 0, 24, 0, 1, 0}));
  EXPECT_EQ(common::load_open_order_list(rt, prefix, status).entries, list.entries);

  // 4 is one more than the file holds, 0 leaves no room for the leading entry, 2.5 is not a whole
  // number and 502 exceeds the limit of 501.
  for (float bad : {4.0f, 0.0f, 2.5f, 502.0f}) {
    SCOPED_TRACE(bad);
    status.cell(cell::open_po_list_length) = bad;
    EXPECT_EQ(trap([&] { common::load_open_order_list(rt, prefix, status); }), common::damaged_file_error);
  }
  // An order whose head record lies outside the purchase order file.
  status.cell(cell::open_po_list_length) = 2;
  // The length of 8 bytes matches the count of 2, so the error can come only from the entry for
  // vendor 10, whose head record is 0.
  put_file(".POX", Bytes{0xFD, 0x05, 0x06, 0, 0, 8, 0, 0, 0, 0, 0, 10, 0, 0, 0});
  EXPECT_EQ(trap([&] { common::load_open_order_list(rt, prefix, status); }), common::damaged_file_error);
}

// The first six digits of a number are its day. The new sequence is the day's orders in both lists
// plus one, modulo 100: two completed and one open for 010586 give 04.
TEST(PoNumbers, SequenceCountsTheDaysOrdersInBothListsAndWrapsAtAHundred) {
  const std::vector<std::string> completed = {"01058601", "01058602", "12318501"};
  const std::vector<std::string> open = {"01058603", "01068601"};
  EXPECT_EQ(common::next_po_number("010586", completed, open), "01058604");
  EXPECT_EQ(common::next_po_number("010686", completed, open), "01068602");
  EXPECT_EQ(common::next_po_number("020286", completed, open), "02028601");
  std::vector<std::string> day;
  // The 99 entries are identical because only how many there are matters, not their last two
  // digits. The next is 100, written as 00, and one more gives 01.
  for (int i = 1; i <= 99; ++i) day.push_back("03038600");
  EXPECT_EQ(common::next_po_number("030386", day, {}), "03038600");  // the 100th
  day.push_back("03038600");
  EXPECT_EQ(common::next_po_number("030386", {}, day), "03038601");  // the 101st
}

// "0105" is too short to hold a day and must not raise the count for 010586, which stays at 3 and
// proposes 04.
TEST(PoNumbers, TheKeptCountProposesWhatTheListsGiveAndCountsEachOrderWritten) {
  common::PoNumberCount count;
  for (const char* n : {"01058601", "01058602", "12318501", "01058603", "01068601", "0105"}) count.add(n);
  EXPECT_EQ(count.next("010586"), "01058604");
  EXPECT_EQ(count.next("010686"), "01068602");
  EXPECT_EQ(count.next("020286"), "02028601");
  // An order written under a number typed over the proposal counts for its own day.
  count.add("02028677");
  EXPECT_EQ(count.next("020286"), "02028602");
  for (int i = 0; i < 98; ++i) count.add("02028601");
  EXPECT_EQ(count.next("020286"), "02028600");  // the 100th
}

}  // namespace
