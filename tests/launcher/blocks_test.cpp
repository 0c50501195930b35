// The typed views of the system block, the session block and the
// hand-over fields of the launcher area: each accessor lands on its byte.
#include <gtest/gtest.h>

#include "launcher/launcher_area.h"
#include "launcher/layout.h"
#include "launcher/session_block.h"
#include "launcher/system_block.h"

namespace {

constexpr uint16_t seg = 0x1000;

TEST(SystemBlock, FieldsAreBytesFromTheBlockAddress) {
  plat::Memory m;
  // The offset block 1 has in the launcher's first 512-byte shared memory: its end 093Fh less 76.
  const uint16_t b = 0x08F3;
  launcher::SystemBlock s(m, seg, b);
  s.set_program_drive_type(2);
  s.set_program_drive_letter('A');
  s.set_normal_colour(7);
  s.set_inverse_colour(4);
  s.set_screen_width(80);
  s.set_video_mode(3);
  s.set_file_initial('C');
  s.set_dos_version(3, 10);
  // Drive types are indexed by letter with A as 1, so C lands on byte 13 + 3 = 16. The lower-case
  // b below is folded to B and lands on byte 15.
  s.set_drive_type('C', launcher::DriveType::fixed);
  s.set_drive_type('b', launcher::DriveType::removable);
  s.set_drive_type('?', launcher::DriveType::fixed);  // no such drive: nothing written
  s.set_last_row(24);
  s.set_fkey_base_code(58);
  s.set_enter_key_name(" RETURN ");
  s.set_session_ready(1);
  EXPECT_EQ(m.byte(seg, b + 1), 2);
  EXPECT_EQ(m.byte(seg, b + 2), 'A');
  EXPECT_EQ(m.byte(seg, b + 3), 7);
  EXPECT_EQ(m.byte(seg, b + 7), 4);
  EXPECT_EQ(m.byte(seg, b + 8), 80);
  EXPECT_EQ(m.byte(seg, b + 10), 'C');
  EXPECT_EQ(m.byte(seg, b + 11), 3);
  // Also guards the drive-type range check: '?' is 63, so an unchecked index of -1 would land on
  // 13 - 1 = 12 and overwrite the DOS minor version with 2.
  EXPECT_EQ(m.byte(seg, b + 12), 10);
  EXPECT_EQ(m.byte(seg, b + 13 + ('C' - 64)), 2);
  EXPECT_EQ(m.byte(seg, b + 13 + ('B' - 64)), 1);
  EXPECT_EQ(m.byte(seg, b + 41), 24);
  EXPECT_EQ(m.byte(seg, b + 60), 58);
  // The name is stored with its length first: byte 61 holds 8 and the text starts at byte 62, its
  // leading blank included.
  EXPECT_EQ(m.byte(seg, b + 61), 8);
  EXPECT_EQ(m.byte(seg, b + 62), ' ');
  EXPECT_EQ(m.byte(seg, b + 63), 'R');
  EXPECT_EQ(m.byte(seg, b + 74), 1);
  EXPECT_EQ(s.drive_type('c'), launcher::DriveType::fixed);
  EXPECT_EQ(s.drive_type('D'), launcher::DriveType::none);
  EXPECT_EQ(s.enter_key_name(), " RETURN ");
  // The last two bytes of the 77-byte block have no setter called here, so a non-zero value would
  // mean that one of the writes above strayed.
  for (int n = 75; n < 77; ++n) EXPECT_EQ(m.byte(seg, uint16_t(b + n)), 0);
}

// The field is a length byte at 43 followed by room for 15 characters, 44 to 58.
TEST(SystemBlock, NextProgramNameOfFifteenCharactersFillsBytes44To58) {
  plat::Memory m;
  launcher::SystemBlock s(m, seg, 0x0800);
  // A marker just past the field. It must survive both the name that fits exactly and the one of
  // 18 characters.
  m.set_byte(seg, 0x0800 + 59, 0xAA);
  s.set_next_program_name("C:C03ABCDEFGHIJ");
  EXPECT_EQ(m.byte(seg, 0x0800 + 43), 15);
  EXPECT_EQ(m.byte(seg, 0x0800 + 44), 'C');
  EXPECT_EQ(m.byte(seg, 0x0800 + 58), 'J');
  EXPECT_EQ(m.byte(seg, 0x0800 + 59), 0xAA);
  EXPECT_EQ(s.next_program_name(), "C:C03ABCDEFGHIJ");
  // A longer name is cut to the field and never reaches byte 59.
  s.set_next_program_name("C:C03ABCDEFGHIJKLM");
  EXPECT_EQ(s.next_program_name(), "C:C03ABCDEFGHIJ");
  EXPECT_EQ(m.byte(seg, 0x0800 + 59), 0xAA);
}

// Fields are numbered from 1 while offsets count from 0, so field n is the byte at a + n - 1. The
// trailing comments give the field number for each offset.
TEST(SessionBlock, FieldOneIsTheBlocksFirstByte) {
  plat::Memory m;
  const uint16_t a = 0x0700;
  launcher::SessionBlock s(m, seg, a);
  EXPECT_EQ(s.address(), a);
  s.set_company_code("ACME");
  EXPECT_EQ(m.byte(seg, a), 'A');
  EXPECT_EQ(m.byte(seg, a + 5), ' ');  // padded to six
  EXPECT_EQ(s.company_code(), "ACME  ");
  s.set_as_of_date("06/30/87");
  s.set_today_date("07/01/87");
  EXPECT_EQ(m.byte(seg, a + 6), '0');   // field 7
  EXPECT_EQ(m.byte(seg, a + 14), '0');  // field 15
  s.set_baud_rate(1200);
  // 1200 is 04B0h, so B0h is expected at a + 33 and 04h at a + 34.
  EXPECT_EQ(m.byte(seg, a + 33), 1200 & 0xFF);  // field 34, low byte first
  EXPECT_EQ(m.byte(seg, a + 34), 1200 >> 8);
  s.set_print_destination(4);
  EXPECT_EQ(m.byte(seg, a + 43), 4);  // field 44
  s.set_data_drive_letter('B');
  EXPECT_EQ(m.byte(seg, a + 59), 'B');  // field 60
  // Length and text lie apart for this string: the length 17 is at a + 22, the characters start at
  // a + 176. The printer line below is split the same way, between a + 25 and a + 106.
  s.set_system_title("Inventory Control");
  EXPECT_EQ(m.byte(seg, a + 22), 17);    // field 23
  EXPECT_EQ(m.byte(seg, a + 176), 'I');  // field 177
  s.set_printer_id_line("Epson");
  EXPECT_EQ(m.byte(seg, a + 25), 5);     // field 26
  EXPECT_EQ(m.byte(seg, a + 106), 'E');  // field 107
  s.set_entered_password("XXXXXX");
  EXPECT_EQ(m.byte(seg, a + 246), 'X');  // field 247
  s.set_index_capacity(8000);
  EXPECT_EQ(m.word(seg, a + 260), 8000);  // field 261
  s.set_low_balance_count(3);
  EXPECT_EQ(m.word(seg, a + 263), 3);  // field 264
  s.set_sort_phase_cell(1);
  EXPECT_EQ(m.byte(seg, a + 265), 1);  // field 266
  s.set_colour_copy(0, 7);
  // Copy 4 lands on a + 31, not a + 30, so the copies are not one unbroken run and an address
  // can't be had by just adding the index to a + 26.
  s.set_colour_copy(4, 1);
  EXPECT_EQ(m.byte(seg, a + 26), 7);  // field 27
  EXPECT_EQ(m.byte(seg, a + 31), 1);  // field 32
  // Six bytes go in and five are kept: the length is at a + 44, the codes fill a + 45 to a + 49,
  // and the sixth would have hit a + 50.
  s.set_printer_setup_codes(std::string("\x1B\x40\x0F\x12\x1B\x45", 6));
  EXPECT_EQ(s.printer_setup_codes().size(), 5u);
  EXPECT_EQ(m.byte(seg, a + 44), 5);  // field 45
  EXPECT_EQ(m.byte(seg, a + 50), 0);  // field 51 untouched
}

// The current command takes a + 60 to a + 62 and the queue follows directly. Slot n starts at a +
// 63 + 3n, so slot 13, the last, covers a + 102 to a + 104.
TEST(SessionBlock, QueueEntriesAreThreeBytesFrom61And64) {
  plat::Memory m;
  const uint16_t a = 0x0700;
  launcher::SessionBlock s(m, seg, a);
  s.set_current_command({1, 13, 0});
  EXPECT_EQ(m.byte(seg, a + 60), 1);  // field 61
  EXPECT_EQ(m.byte(seg, a + 61), 13);
  s.set_queued(0, {1, 25, 3});
  s.set_queued(13, {2, 31, 0});
  EXPECT_EQ(m.byte(seg, a + 63), 1);       // field 64
  EXPECT_EQ(m.byte(seg, a + 63 + 39), 2);  // field 103: slot 13
  EXPECT_EQ(m.byte(seg, a + 63 + 40), 31);
  EXPECT_EQ(s.queued(0), (launcher::QueueEntry{1, 25, 3}));
  // Slot 13 is filled as well, yet the length is 1: counting stops at the first empty slot, here
  // slot 1.
  EXPECT_EQ(s.queue_length(), 1);
  // Slots outside the queue read empty and are never written.
  m.set_byte(seg, a + 105, 0xAA);  // field 106
  // Without a range check slot 14 would start at 63 + 42 = 105, on the marker byte.
  s.set_queued(14, {9, 9, 9});
  EXPECT_EQ(m.byte(seg, a + 105), 0xAA);
  // Slot -1 would work out to a + 60, where the current command {1, 13, 0} is stored, so an
  // unchecked read would not come back empty.
  EXPECT_TRUE(s.queued(-1).empty());
}

TEST(SessionBlock, AQueueWithAnEmptyFirstSlotIsEmpty) {
  plat::Memory m;
  launcher::SessionBlock s(m, seg, 0x0700);
  // The second byte decides whether an entry is empty: a 1 in the first byte doesn't make it a
  // command. The filled slot 1 behind it can't be reached.
  s.set_queued(0, {1, 0, 0});
  s.set_queued(1, {1, 21, 0});
  EXPECT_TRUE(s.queue_empty());
  EXPECT_EQ(s.queue_length(), 0);
}

// The file name has bytes 21 to 33 and the tail bytes 34 to 53. Each gives up its last byte to the
// zero terminator, which leaves 12 and 19 characters.
TEST(LauncherArea, HandOverFieldsAreCutSoTheTerminatorStaysInside) {
  plat::Memory m;
  launcher::LauncherArea a(m, seg, launcher::area_offset);
  a.write_initial_values(launcher::service_table_offset);
  // Read after the initial values are written, so the later comparison is against the real
  // contents of the byte behind the tail.
  const uint8_t after_tail = a.byte(54);
  a.set_file_name("ABCDEFGHIJKLMNOP.EXE");
  // The cut counts characters only, so a base name that is too long loses its extension.
  EXPECT_EQ(a.file_name(), "ABCDEFGHIJKL");
  EXPECT_EQ(a.byte(33), 0);
  a.set_command_tail(" 12345678901234567890123");
  EXPECT_EQ(a.command_tail(), " 123456789012345678");
  EXPECT_EQ(a.byte(53), 0);
  EXPECT_EQ(a.byte(54), after_tail);  // cursor_off_shape untouched
  a.set_command_tail("");
  EXPECT_EQ(a.byte(34), 0);
  EXPECT_EQ(a.command_tail(), "");
  // A field with no terminator reads no further than its width.
  for (int n = 21; n < 34; ++n) a.set_byte(n, 'A');
  EXPECT_EQ(a.file_name(), std::string(13, 'A'));
}

TEST(LauncherArea, IsFoundOnlyThroughAPointerToTheSignature) {
  plat::Memory m;
  EXPECT_FALSE(launcher::LauncherArea::find(m).has_value());
  launcher::LauncherArea a(m, 0x2345, 0x0010);
  a.write_initial_values(0x0203);
  // The far pointer is stored offset first, then segment, in the two words at 0000:04F0.
  m.set_word(0x04F0, 0x0010);
  m.set_word(0x04F2, 0x2345);
  auto found = launcher::LauncherArea::find(m);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->segment(), 0x2345);
  EXPECT_EQ(found->offset(), 0x0010);
  EXPECT_EQ(found->block_directory_address(), 0x0010 + 166);
  // Changes the third byte of the signature at offset 0010h. The pointer is still right, so this
  // shows that find checks what it points to.
  m.set_byte(0x2345, 0x0012, 'X');
  EXPECT_FALSE(launcher::LauncherArea::find(m).has_value());
}

}  // namespace
