// Blocks 5 and 6: the hand-in block's header and line areas byte for byte
// for each writer, what a writer leaves of an earlier document, the forms
// program's reads, the pending low-balance list with its count in the
// session block, and finding and asking for both blocks.
#include "common/hand_in_block.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/low_balance_block.h"
#include "launcher/layout.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "platform/errors.h"

namespace {

constexpr uint16_t seg = 0x1000;
constexpr uint16_t block_at = 0x8000;
constexpr uint8_t untouched = 0xAA;

using Bytes = std::vector<uint8_t>;

class HandIn : public ::testing::Test {
 protected:
  HandIn() : block(memory, seg, block_at) {
    // Positions count from 1 and the loop runs from -4 to 1604, so five bytes in front of the
    // block and four behind it carry the pattern too. A write that runs over either end then shows
    // up in untouched_between.
    for (int p = -4; p <= common::hand_in_block_size + 4; ++p) memory.set_byte(seg, at(p), untouched);
  }
  // Turns a one-based position into an offset: position 1 is 0x8000 and position 101, the first
  // item number, is 0x8064.
  static uint16_t at(int position) { return uint16_t(block_at + position - 1); }
  // `count` bytes from position p.
  Bytes bytes(int p, int count) const {
    Bytes out;
    for (int i = 0; i < count; ++i) out.push_back(memory.byte(seg, at(p + i)));
    return out;
  }
  static Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
  bool untouched_between(int first, int last) const {
    for (int p = first; p <= last; ++p)
      if (memory.byte(seg, at(p)) != untouched) return false;
    return true;
  }

  // Three lines go with last_line 2, since that field is the index of the last line and not a
  // count. The order number has only five characters and gets padded by the writer, while the
  // vendor references are filled to twelve so that they compare equal when read back.
  static common::PurchaseOrderHandIn purchase_order() {
    common::PurchaseOrderHandIn po;
    po.last_line = 2;
    po.vendor_number = 1234;
    po.order_date = 880315;
    po.po_number = "A1234";
    po.lines.item = {{17, 4321, 9999}};
    po.lines.quantity = {{1, 10, 100}};
    po.lines.amount = {{100, 1, 250}};
    for (std::string& ref : po.lines.vendor_ref) ref = std::string(12, ' ');
    po.lines.vendor_ref[0] = "VR-1        ";
    po.lines.vendor_ref[2] = "ABCDEFGHIJKL";
    return po;
  }
  static common::InvoiceHandIn invoice() {
    common::InvoiceHandIn inv;
    inv.last_line = 1;
    inv.customer_number = 0;
    inv.invoice_date = 880315;
    inv.customer_po = "REF     ";
    inv.sales_tax = 100;
    inv.amount_tendered = -2000;
    inv.discount = -1;
    inv.invoice_number = "001234";
    inv.lines.item = {{5, 6}};
    inv.lines.quantity = {{10, 1}};
    inv.lines.shipped = {{1, -1}};
    inv.lines.amount = {{1, 100}};
    return inv;
  }

  plat::Memory memory;
  common::HandInBlock block;
};

// An MBF number is a fraction from one half up to one, times two to the power of the last byte
// less 128. Ten is 0.625 times 16, so the last byte is 0x84; 0.625 gives a top mantissa byte of
// 0xA0, whose leading one is implied and gives way to the sign bit, leaving 0x20.
const Bytes mbf4_one = {0x00, 0x00, 0x00, 0x81};
const Bytes mbf4_ten = {0x00, 0x00, 0x20, 0x84};
const Bytes mbf4_minus_one = {0x00, 0x00, 0x80, 0x81};
// 880315 is 0xD6EBB, twenty bits long, hence exponent 0x94. Moved up to 24 bits it is 0xD6EBB0,
// and with the leading one replaced by a positive sign 0x56EBB0, stored low byte first.
const Bytes mbf4_880315 = {0xB0, 0xEB, 0x56, 0x94};
const Bytes mbf8_one = {0, 0, 0, 0, 0, 0, 0x00, 0x81};
const Bytes mbf8_minus_one = {0, 0, 0, 0, 0, 0, 0x80, 0x81};
const Bytes mbf8_hundred = {0, 0, 0, 0, 0, 0, 0x48, 0x87};
const Bytes mbf8_minus_2000 = {0, 0, 0, 0, 0, 0, 0xFA, 0x8B};

// The line areas have room for fifty entries each: two-byte items from 101, four-byte quantities
// from 201, four-byte shipped quantities from 401, eight-byte amounts from 601 and twelve-byte
// vendor references from 1001. Entry i starts at the area's first position plus i times the entry
// size, so the last reference is at 1001 + 49 * 12 = 1589.
TEST_F(HandIn, PurchaseOrderOfThreeLinesLiesByteForByte) {
  common::write_hand_in(block, purchase_order());
  EXPECT_EQ(bytes(1, 2), (Bytes{18, 0}));  // header_length
  EXPECT_EQ(bytes(3, 2), (Bytes{2, 0}));   // last_line
  EXPECT_EQ(bytes(5, 2), (Bytes{0xD2, 0x04}));
  EXPECT_EQ(bytes(7, 4), mbf4_880315);
  EXPECT_EQ(bytes(11, 8), text("A1234   "));
  EXPECT_TRUE(untouched_between(19, 100));

  EXPECT_EQ(bytes(101, 6), (Bytes{17, 0, 0xE1, 0x10, 0x0F, 0x27}));
  EXPECT_EQ(bytes(199, 2), (Bytes{0, 0}));  // all 50 entries are copied
  EXPECT_EQ(bytes(201, 4), mbf4_one);
  EXPECT_EQ(bytes(205, 4), mbf4_ten);
  EXPECT_EQ(bytes(397, 4), (Bytes{0, 0, 0, 0}));
  EXPECT_TRUE(untouched_between(401, 600));  // no shipped quantities
  EXPECT_EQ(bytes(601, 8), mbf8_hundred);
  EXPECT_EQ(bytes(609, 8), mbf8_one);
  EXPECT_EQ(bytes(1001, 12), text("VR-1        "));
  EXPECT_EQ(bytes(1013, 12), text(std::string(12, ' ')));
  EXPECT_EQ(bytes(1025, 12), text("ABCDEFGHIJKL"));
  EXPECT_EQ(bytes(1589, 12), text(std::string(12, ' ')));
  EXPECT_TRUE(untouched_between(-4, 0));
  EXPECT_TRUE(untouched_between(1601, 1604));
}

// The invoice number is the last header field and starts at 43, so the header length is 42 plus
// the number's length. That length is how the reader knows where the number ends.
TEST_F(HandIn, InvoiceWithASixCharacterNumberHasHeaderLength48) {
  common::write_hand_in(block, invoice());
  EXPECT_EQ(bytes(1, 2), (Bytes{48, 0}));
  EXPECT_EQ(bytes(3, 2), (Bytes{1, 0}));
  EXPECT_EQ(bytes(5, 2), (Bytes{0, 0}));  // cash sale
  EXPECT_EQ(bytes(7, 4), mbf4_880315);
  EXPECT_EQ(bytes(11, 8), text("REF     "));
  EXPECT_EQ(bytes(19, 8), mbf8_hundred);
  EXPECT_EQ(bytes(27, 8), mbf8_minus_2000);
  EXPECT_EQ(bytes(35, 8), mbf8_minus_one);
  EXPECT_EQ(bytes(43, 6), text("001234"));
  EXPECT_TRUE(untouched_between(49, 100));
  EXPECT_EQ(bytes(101, 4), (Bytes{5, 0, 6, 0}));
  EXPECT_EQ(bytes(201, 4), mbf4_ten);
  EXPECT_EQ(bytes(401, 4), mbf4_one);
  EXPECT_EQ(bytes(405, 4), mbf4_minus_one);
  EXPECT_EQ(bytes(601, 8), mbf8_one);
  EXPECT_TRUE(untouched_between(1001, 1600));  // no vendor references
}

// Three writers use the same block in turn. The header of received lines is only its length and
// last_line, four bytes, so what lies behind it is still the invoice's. Items, quantities and
// amounts are replaced, and the unused second item becomes 0 where the invoice had 6.
TEST_F(HandIn, ReceivedLinesHaveHeaderLength4AndLeaveWhatAnEarlierWriterLeft) {
  const common::PurchaseOrderHandIn po = purchase_order();
  common::write_hand_in(block, po);
  common::write_hand_in(block, invoice());
  common::ReceivedLinesHandIn rcv;
  rcv.last_line = 0;
  rcv.lines.item[0] = 77;
  rcv.lines.quantity[0] = 10;
  rcv.lines.amount[0] = 1;
  common::write_hand_in(block, rcv);

  EXPECT_EQ(bytes(1, 4), (Bytes{4, 0, 0, 0}));
  EXPECT_EQ(bytes(43, 6), text("001234"));  // the invoice's header bytes stay behind
  EXPECT_EQ(bytes(101, 4), (Bytes{77, 0, 0, 0}));
  EXPECT_EQ(bytes(405, 4), mbf4_minus_one);  // shipped of the invoice
  EXPECT_EQ(bytes(1025, 12), text("ABCDEFGHIJKL"));

  // The forms program reads every area but the shipped quantities, whatever
  // lies there.
  const common::ReceivedLinesHandIn read = common::read_received_lines_hand_in(block);
  EXPECT_EQ(read.last_line, 0);
  EXPECT_EQ(read.lines.item[0], 77);
  EXPECT_EQ(read.lines.item[1], 0);
  EXPECT_EQ(read.lines.quantity[0], 10.0f);
  EXPECT_EQ(read.lines.amount[0], 1.0);
  EXPECT_EQ(read.lines.shipped, (std::array<float, common::hand_in_line_count>{}));
  EXPECT_EQ(read.lines.vendor_ref, po.lines.vendor_ref);
}

TEST_F(HandIn, TheFormsProgramReadsBackWhatEachWriterHandedIn) {
  const common::PurchaseOrderHandIn po = purchase_order();
  common::write_hand_in(block, po);
  common::PurchaseOrderHandIn po_expected = po;
  po_expected.po_number = "A1234   ";
  EXPECT_EQ(common::read_purchase_order_hand_in(block), po_expected);

  // The order written just before must still be in the block for this half: the invoice reader
  // takes in the vendor reference area, which the invoice writer leaves alone. The shipped
  // quantities do belong to an invoice and come back as written.
  const common::InvoiceHandIn inv = invoice();
  common::write_hand_in(block, inv);
  common::InvoiceHandIn inv_expected = inv;
  inv_expected.lines.vendor_ref = po.lines.vendor_ref;  // left by the order
  EXPECT_EQ(common::read_invoice_hand_in(block), inv_expected);
}

// The header area ends at 100 and the number starts at 43, so at most 58 characters fit. The other
// 12 of the 70 are dropped, the length is stored as 100, and item 0 at position 101 keeps its
// value 5.
TEST_F(HandIn, AnInvoiceNumberNeverReachesIntoTheLineAreas) {
  common::InvoiceHandIn inv = invoice();
  inv.invoice_number = std::string(70, 'N');
  common::write_hand_in(block, inv);
  EXPECT_EQ(bytes(1, 2), (Bytes{100, 0}));
  EXPECT_EQ(bytes(100, 1), text("N"));
  EXPECT_EQ(bytes(101, 2), (Bytes{5, 0}));
  EXPECT_EQ(common::read_invoice_hand_in(block).invoice_number, std::string(58, 'N'));
}

TEST_F(HandIn, AHeaderLengthOutOfPlaceIsReadWithinTheHeaderArea) {
  common::write_hand_in(block, invoice());
  memory.set_word(seg, at(1), 30000);
  EXPECT_EQ(block.header().size(), 100u);
  EXPECT_EQ(common::read_invoice_hand_in(block).invoice_number.size(), 58u);

  // The length is read as a signed word: -5 leaves no header at all, so last_line and sales_tax
  // read as 0 and the number as empty, although the block still holds their bytes. The line areas
  // have fixed places and do not depend on the length.
  memory.set_word(seg, at(1), uint16_t(-5));
  const common::InvoiceHandIn short_header = common::read_invoice_hand_in(block);
  EXPECT_EQ(short_header.last_line, 0);
  EXPECT_EQ(short_header.sales_tax, 0);
  EXPECT_EQ(short_header.invoice_number, "");
  EXPECT_EQ(short_header.lines.item[0], 5);
}

TEST_F(HandIn, LineEntriesOutsideTheFiftyAreError5) {
  for (int i : {-1, common::hand_in_line_count}) {
    try {
      block.set_line_item(i, 1);
      ADD_FAILURE() << i;
    } catch (const plat::RuntimeError& e) {
      EXPECT_EQ(e.code, plat::err::illegal_function_call);
    }
  }
  EXPECT_TRUE(untouched_between(-4, 1604));
  // Entry 49 is valid, but its reference is two characters too long. Uncut, the last two would
  // land at 1601 and 1602, behind the block.
  block.set_line_vendor_ref(49, "12345678901234");
  EXPECT_EQ(bytes(1589, 12), text("123456789012"));
  EXPECT_TRUE(untouched_between(1601, 1604));
}

TEST(HandInKind, ThreeCommandsHandInADocument) {
  EXPECT_EQ(common::hand_in_kind(11), common::HandInKind::purchase_order);
  EXPECT_EQ(common::hand_in_kind(12), common::HandInKind::received_lines);
  EXPECT_EQ(common::hand_in_kind(13), common::HandInKind::invoice);
  EXPECT_FALSE(common::hand_in_kind(61).has_value());
}

// ---- the low-balance block ----

class PendingList : public ::testing::Test {
 protected:
  static constexpr uint16_t list_at = 0x4000;
  static constexpr uint16_t session_at = 0x2000;
  PendingList() : list(memory, seg, list_at), session(memory, seg, session_at) {
    // Offsets count from 0 here, unlike the positions in HandIn, so four guard bytes lie on each
    // side of the block.
    for (int n = -4; n < common::low_balance_block_size + 4; ++n)
      memory.set_byte(seg, uint16_t(list_at + n), untouched);
  }
  static std::vector<common::LowBalanceEntry> entries(int count) {
    std::vector<common::LowBalanceEntry> out;
    for (int i = 0; i < count; ++i)
      out.push_back({common::LowBalanceEntry::key_of_vendor(1 + i / 10), int16_t(1 + i)});
    return out;
  }
  plat::Memory memory;
  common::LowBalanceBlock list;
  launcher::SessionBlock session;
};

// An entry takes four bytes, the vendor key and the item as words with the low byte first: 34 and
// 4321 become 34, 0, 0xE1, 0x10. Key 34 is twice the vendor number 17 that vendor_number gives
// back.
TEST_F(PendingList, EntriesAreVendorKeyThenItemWithTheCountInTheSession) {
  const std::vector<common::LowBalanceEntry> three = {{34, 4321}, {34, 7}, {200, 9999}};
  EXPECT_EQ(common::write_pending_list(list, session, three), 3);
  const std::vector<uint8_t> expected = {34, 0, 0xE1, 0x10, 34, 0, 7, 0, 200, 0, 0x0F, 0x27};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list.byte(int(i)), expected[i]) << i;
  EXPECT_EQ(list.byte(12), untouched);
  EXPECT_EQ(memory.byte(seg, uint16_t(session_at + 263)), 3);  // session byte 264
  EXPECT_EQ(memory.byte(seg, uint16_t(session_at + 264)), 0);  // 265
  EXPECT_EQ(common::read_pending_list(list, session), three);
  EXPECT_EQ(three[0].vendor_number(), 17);
}

// The block's 4000 bytes hold 1000 entries of four. Given 1001, the writer drops the last one,
// returns how many it kept and stores that same number in the session as the word 0x03E8.
TEST_F(PendingList, AThousandEntriesFillTheBlockExactlyAndNoMoreAreKept) {
  EXPECT_EQ(common::write_pending_list(list, session, entries(1001)), 1000);
  EXPECT_EQ(memory.byte(seg, uint16_t(session_at + 263)), 0xE8);  // 1000 MOD 256
  EXPECT_EQ(memory.byte(seg, uint16_t(session_at + 264)), 0x03);  // 1000 / 256
  EXPECT_EQ(list.entry(999), entries(1000)[999]);
  EXPECT_EQ(memory.byte(seg, uint16_t(list_at + 3999)), 0x03);  // item 1000, high byte
  for (int n = 4000; n < 4004; ++n) EXPECT_EQ(memory.byte(seg, uint16_t(list_at + n)), untouched);
  for (int n = -4; n < 0; ++n) EXPECT_EQ(memory.byte(seg, uint16_t(list_at + n)), untouched);
  EXPECT_EQ(common::read_pending_list(list, session), entries(1000));

  // A count beyond the block reads the block's thousand entries only.
  session.set_low_balance_count(5000);
  EXPECT_EQ(common::read_pending_list(list, session).size(), 1000u);
}

// Clearing is given only the session: with the count at 0 the reader returns nothing, whatever the
// list's bytes still hold. The option byte is kept apart from the count and has to be reset as
// well.
TEST_F(PendingList, ClearingLeavesNoListAndNoOption) {
  common::write_pending_list(list, session, entries(5));
  session.set_option_byte(common::po_option_pending_list);
  common::clear_pending_list(session);
  EXPECT_EQ(session.low_balance_count(), 0);
  EXPECT_EQ(session.option_byte(), common::po_option_none);
  EXPECT_TRUE(common::read_pending_list(list, session).empty());
}

// ---- asking for and finding the blocks ----

class EntryBlocks : public ::testing::Test {
 protected:
  // The steps build on one another: the area gets its initial values, then the shared memory is
  // created in it, then blocks are allocated. Creating it already accounts for block 1, so with
  // blocks 2 and 3 the count starts at 3.
  EntryBlocks() : area(memory, launcher::launcher_segment, launcher::area_offset), shared(area) {
    area.write_initial_values(launcher::service_table_offset);
    memory.set_arena(launcher::launcher_segment, 0xA000);
    EXPECT_TRUE(shared.create(8000));
    shared.allocate_block(2, 10);
    shared.allocate_block(3, 300);
  }
  plat::Memory memory;
  launcher::LauncherArea area;
  launcher::SharedMemory shared;
};

TEST_F(EntryBlocks, BlocksFiveAndSixComeBelowTheIndexBlockAndKeepTheirPlace) {
  // Block 4 does not exist yet, so neither request is met, and the unchanged count of 3 shows that
  // a refused request allocates nothing.
  EXPECT_FALSE(common::allocate_hand_in_block(area).has_value());
  EXPECT_FALSE(common::allocate_low_balance_block(area).has_value());
  EXPECT_EQ(shared.block_count(), 3);

  shared.allocate_block(4, 100);
  EXPECT_FALSE(common::find_hand_in_block(area).has_value());
  EXPECT_FALSE(common::allocate_low_balance_block(area).has_value());
  const std::optional<common::HandInBlock> hand_in = common::allocate_hand_in_block(area);
  ASSERT_TRUE(hand_in.has_value());
  // Blocks are laid downwards: a new one ends where the one before it begins. The hand-in block
  // thus starts 1600 bytes below block 4, and the low-balance block 4000 bytes below that.
  EXPECT_EQ(hand_in->address(), shared.block_address(4) - 1600);
  hand_in->set_line_item(0, 42);

  const std::optional<common::LowBalanceBlock> low = common::allocate_low_balance_block(area);
  ASSERT_TRUE(low.has_value());
  EXPECT_EQ(low->address(), hand_in->address() - 4000);
  EXPECT_EQ(shared.block_count(), 6);

  // Asked again on the way back from the forms program: same place, same bytes.
  EXPECT_EQ(common::allocate_hand_in_block(area)->address(), hand_in->address());
  EXPECT_EQ(common::allocate_low_balance_block(area)->address(), low->address());
  EXPECT_EQ(common::find_hand_in_block(area)->line_item(0), 42);
  EXPECT_EQ(shared.block_count(), 6);
}

}  // namespace
