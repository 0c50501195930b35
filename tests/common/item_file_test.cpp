// Item records A and B: every field at its offset, packed numbers most
// significant byte first, MBF singles and doubles, and the reads through the
// item index in block 4.
#include "common/item_file.h"

#include <gtest/gtest.h>

#include "common/item_index.h"
#include "common/record_access.h"
#include "company_files_fixture.h"

namespace {

using namespace testing_files;

// The values use the full width of their fields: 70000 needs three bytes, -5 and the link -1 need
// a sign, and the layer quantities 5, 256 and 65536 each set a different byte and add up to the
// 65797 on hand expected below.
common::Item filled_item() {
  common::Item it;
  common::ItemRecordA& a = it.a;
  a.primary_vendor = 1234;
  a.reorder_point = 70000;
  a.department_tax = 0x83;  // department 3, not taxable
  a.reorder_qty = 300;
  a.units_sold_ptd = -5;
  a.units_sold_ytd = 1234.0f;
  a.list_price = 1999;
  a.layer_qty = {5, 256, 65536};
  a.item_key = common::make_item_key(42, "AB");
  a.vendor_ref = common::fixed_width("VR-1", 12);
  a.description = common::fixed_width("Widget, \"Big\"", 15);
  a.links = {{{3, -1}, {5, 7}, {-1, 9}}};
  common::ItemRecordB& b = it.b;
  b.layer_cost = {150, 16777215, 1};
  b.stocking_unit = "EA";
  b.branch_qty = {1, 300, 65535, 0, 0, 0, 0, 0, 0, 0};
  b.cost_of_sales_ptd = 1234;
  b.cost_of_sales_ytd = -1234;
  b.sales_ptd = 0;
  b.sales_ytd = 1;
  b.qty_on_order = 70000;
  b.qty_on_backorder = 2;
  return it;
}

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Two byte orders mix in this record. The packed numbers have the high byte first, 70000 being 01
// 11 70, while the vendor number, units_sold_ptd and the links are words with the low byte first,
// 1234 being D2 04. The fields add up to 73 bytes.
Bytes expected_a() {
  Bytes b{0xD2, 0x04, 0x01, 0x11, 0x70, 0x83, 0x00, 0x01, 0x2C, 0xFB, 0xFF, 0x00, 0x40, 0x1A,
          0x8B, 0x00, 0x00, 0x07, 0xCF, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  append(b, text_bytes("0042AB"));
  append(b, text_bytes("VR-1        "));
  append(b, text_bytes("Widget, \"Big\"  "));
  append(b, {0x03, 0x00, 0xFF, 0xFF, 0x05, 0x00, 0x07, 0x00, 0xFF, 0xFF, 0x09, 0x00});
  return b;
}

// The third layer cost does not follow the other two: it comes near the end, behind the quantity
// on backorder. Branch quantities are words with the high byte first, 300 being 01 2C, and fill
// offsets 10 to 29.
Bytes expected_b() {
  Bytes b{0x00, 0x00, 0x00, 0x96, 0x00, 0xFF, 0xFF, 0xFF, 'E', 'A', 0x00, 0x01, 0x01, 0x2C, 0xFF, 0xFF};
  b.insert(b.end(), 14, 0x00);                                  // branches 4 to 10
  append(b, {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x1A, 0x8B});  // 1234
  append(b, {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x9A, 0x8B});  // -1234
  b.insert(b.end(), 8, 0x00);                                   // 0
  append(b, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81});  // 1
  append(b, {0x01, 0x11, 0x70, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00});
  return b;
}

TEST(ItemRecords, FilledItemEncodesEveryFieldAtItsOffset) {
  const common::Item it = filled_item();
  const auto a = common::encode_item_a(it.a);
  const auto b = common::encode_item_b(it.b, 3);
  EXPECT_EQ(Bytes(a.begin(), a.end()), expected_a());
  EXPECT_EQ(Bytes(b.begin(), b.end()), expected_b());
  EXPECT_EQ(common::decode_item_a(a), it.a);
  EXPECT_EQ(common::decode_item_b(b), it.b);
  EXPECT_EQ(it.a.department(), 3);
  EXPECT_FALSE(it.a.taxable());
  EXPECT_EQ(it.a.category(), "AB");
  EXPECT_EQ(it.a.quantity_on_hand(), 65797);
}

// The second argument is the number of branches, and the slots beyond it are written as zero.
// Branch 10 sits at offsets 28 and 29, so its 77 vanishes with a count of 0 and appears with 10.
TEST(ItemRecords, OnlyTheCompanysBranchesAreWritten) {
  common::ItemRecordB b = filled_item().b;
  b.branch_qty[9] = 77;
  auto none = common::encode_item_b(b, 0);
  for (size_t i = 10; i < 30; ++i) EXPECT_EQ(none[i], 0) << i;
  auto all = common::encode_item_b(b, 10);
  EXPECT_EQ(all[28], 0);
  EXPECT_EQ(all[29], 77);
  EXPECT_EQ(common::decode_item_b(all).branch_qty[9], 77);
}

// The vendor number is padded to five digits so that text order agrees with number order: 01234
// sorts before 10000, which a bare 1234 would not.
TEST(ItemRecords, SortKeys) {
  const common::ItemRecordA a = filled_item().a;
  EXPECT_EQ(common::sort_key(a, common::SortOrder::vendor), "01234VR-1        ");
  EXPECT_EQ(common::sort_key(a, common::SortOrder::description), "Widget, \"Big\"  ");
  EXPECT_EQ(common::sort_key(a, common::SortOrder::category), "AB");
}

struct ItemFile : CompanyFiles {
  // Thirty-two bytes give room for eight index entries, 0 to 7, of two words each: the key, then
  // the record number, both low byte first.
  common::IndexBlockRef block{0x2000, 0x0000, 4 * 8};
  void SetUp() override { common::open_item_file(rt, prefix); }
  void TearDown() override { rt.close_all(); }
  void set_entry(int i, int key, int record) {
    rt.poke(block.segment, uint16_t(4 * i), key & 0xFF);
    rt.poke(block.segment, uint16_t(4 * i + 1), (key >> 8) & 0xFF);
    rt.poke(block.segment, uint16_t(4 * i + 2), record & 0xFF);
    rt.poke(block.segment, uint16_t(4 * i + 3), (record >> 8) & 0xFF);
  }
};

TEST_F(ItemFile, WrittenAtItsSlotAndReadBackThroughTheIndex) {
  const common::Item it = filled_item();
  common::write_item_at(rt, 3, it, 3);
  // The file is closed before its bytes are looked at directly. Record 3 starts at 2 * 73 = 146,
  // and part B follows as record 4.
  rt.close(common::slot::item);
  const Bytes f = file(".INV");
  ASSERT_EQ(f.size(), 4u * 73);
  EXPECT_EQ(Bytes(f.begin() + 146, f.begin() + 219), expected_a());
  EXPECT_EQ(Bytes(f.begin() + 219, f.end()), expected_b());

  common::open_item_file(rt, prefix);
  set_entry(1, 84, 3);
  EXPECT_EQ(common::read_item(rt, block, 1), it);
  const common::CheckedItem checked = common::read_item_checked(rt, block, 1);
  EXPECT_EQ(checked.a, it.a);
  EXPECT_EQ(checked.number_text, "00042");

  common::Item changed = it;
  changed.b.qty_on_order = 12;
  // Written through index entry 1 but read back by record number, so the entry must have led to
  // record 3.
  common::write_item(rt, block, 1, changed, 3);
  EXPECT_EQ(common::read_item_at(rt, 3), changed);
}

TEST_F(ItemFile, RecordsOutsideTheFileOrNotASlotStartAreRefused) {
  common::write_item_at(rt, 1, filled_item(), 3);
  // Only record 1 starts an item in this file of two records: 0 and -1 lie before it, 2 is the
  // item's second half and 3 lies beyond the end.
  for (int record : {0, 2, 3, -1}) {
    set_entry(1, 2, record);
    EXPECT_EQ(trap([&] { common::read_item(rt, block, 1); }), common::damaged_file_error) << record;
  }
  set_entry(1, 2, 1);
  EXPECT_EQ(trap([&] { common::read_item(rt, block, 1); }), 0);
  EXPECT_EQ(trap([&] { common::read_item(rt, block, 8); }), common::damaged_file_error);  // beyond the block
}

}  // namespace
