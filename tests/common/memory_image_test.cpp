// Memory-image files: the byte layout written, the data read back through
// 128-byte records, the header checks and the index search over block 4.
#include "common/memory_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "common/item_index.h"
#include "platform/headless.h"
#include "platform/runtime.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Images : ::testing::Test {
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "TEST"};

  Bytes file(std::string_view name) { return hm.dos().read_all(name); }
  void put_file(std::string_view name, const Bytes& bytes) { hm.dos().write_all(name, bytes); }
  // An image of `length` data bytes 1, 2, 3, ... (mod 251) and `extra` bytes behind.
  Bytes image_of(int length, int extra = 0, uint8_t mark = 0xFD) {
    Bytes out{mark, 0x05, 0x06, 0x00, 0x00, uint8_t(length & 0xFF), uint8_t(length >> 8)};
    for (int k = 0; k < length; ++k) out.push_back(uint8_t(k % 251 + 1));
    for (int k = 0; k < extra; ++k) out.push_back(0xEE);
    return out;
  }
  static Bytes data_of(int length) {
    Bytes out;
    for (int k = 0; k < length; ++k) out.push_back(uint8_t(k % 251 + 1));
    return out;
  }
  int trap(auto&& f) { return rt.trap(f); }
};

TEST_F(Images, WrittenByteLayoutOfAThreeEntryIndex) {
  // Entries (key, record): (0,0), (20,1), (6,3), words low byte first.
  const Bytes data{0, 0, 0, 0, 20, 0, 1, 0, 6, 0, 3, 0};
  common::write_memory_image(rt, 1, "C:I-ACME.XX", data);
  Bytes expected{0xFD, 0x05, 0x06, 0x00, 0x00, 0x0C, 0x00};
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(file("C:I-ACME.XX"), expected);
  EXPECT_FALSE(hm.dos().is_open(1));
}

TEST_F(Images, WritesFromEmulatedMemoryAndRewritesAShorterImage) {
  for (int k = 0; k < 300; ++k) hm.memory().set_byte(0x2000, uint16_t(0x100 + k), uint8_t(k % 251 + 1));
  common::write_memory_image(rt, 2, "C:BIG.X", 0x2000, 0x100, 300);
  EXPECT_EQ(file("C:BIG.X"), image_of(300));
  common::write_memory_image(rt, 2, "C:BIG.X", Bytes{9});
  EXPECT_EQ(file("C:BIG.X"), (Bytes{0xFD, 5, 6, 0, 0, 1, 0, 9}));
}

TEST_F(Images, DataIsTakenAcrossRecordBoundaries) {
  // 121 data bytes end record 1; the 122nd is the first byte of record 2.
  for (int length : {0, 1, 121, 122, 249, 250, 251, 1000}) {
    put_file("C:IMG.X", image_of(length));
    Bytes table(1000, 0xAA);
    EXPECT_EQ(common::load_memory_image(rt, 1, "C:IMG.X", table), length);
    Bytes expected = data_of(length);
    expected.resize(1000, 0xAA);
    EXPECT_EQ(table, expected) << length;
    EXPECT_FALSE(hm.dos().is_open(1));
  }
}

TEST_F(Images, WhatWasWrittenLoadsBackIntoMemoryAndTrailingBytesAreIgnored) {
  common::write_memory_image(rt, 1, "C:ROUND.XX", data_of(500));
  common::MemoryTarget target{0x3000, 0x10, 500};
  EXPECT_EQ(common::load_memory_image(rt, 1, "C:ROUND.XX", target), 500);
  for (int k = 0; k < 500; ++k)
    ASSERT_EQ(hm.memory().byte(0x3000, uint16_t(0x10 + k)), data_of(500)[size_t(k)]);

  put_file("C:TAIL.X", image_of(5, 200));
  Bytes table(8, 0);
  EXPECT_EQ(common::load_memory_image(rt, 1, "C:TAIL.X", table), 5);
  EXPECT_EQ(table, (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST_F(Images, RefusedImagesLeaveTheTargetUntouched) {
  struct Case {
    const char* what;
    Bytes image;
    int capacity;
    int error;
  } const cases[] = {
      {"first byte not FDh", image_of(8, 0, 0xFE), 100, common::image_error_not_an_image},
      {"empty file", Bytes{}, 100, common::image_error_not_an_image},
      {"longer than the target", image_of(101), 100, common::image_error_too_long},
      {"file ends inside the data",
       [&] {
         Bytes b = image_of(90);
         b.resize(60);
         return b;
       }(),
       100, common::image_error_cut_short},
  };
  for (const auto& c : cases) {
    put_file("C:BAD.X", c.image);
    Bytes table(size_t(c.capacity), 0xAA);
    hm.memory().set_byte(0x3000, 0, 0x55);
    EXPECT_EQ(trap([&] { common::load_memory_image(rt, 3, "C:BAD.X", table); }), c.error) << c.what;
    EXPECT_EQ(trap([&] {
                common::load_memory_image(rt, 3, "C:BAD.X", common::MemoryTarget{0x3000, 0, c.capacity});
              }),
              c.error)
        << c.what;
    EXPECT_EQ(table, Bytes(size_t(c.capacity), 0xAA)) << c.what;
    EXPECT_EQ(hm.memory().byte(0x3000, 0), 0x55) << c.what;
    EXPECT_FALSE(hm.dos().is_open(3)) << c.what;
  }
}

TEST_F(Images, MissingFileIsError53AndIsNotCreated) {
  Bytes table(16, 0);
  EXPECT_EQ(trap([&] { common::load_memory_image(rt, 1, "C:NONE.XX", table); }), 53);
  EXPECT_FALSE(hm.dos().exists("C:NONE.XX"));
  EXPECT_FALSE(hm.dos().is_open(1));
}

TEST_F(Images, ErrorCarriesTheCallersLine) {
  put_file("C:BAD.X", image_of(3, 0, 0));
  Bytes table(16, 0);
  const int line = __LINE__ + 1;
  EXPECT_EQ(trap([&] { common::load_memory_image(rt, 1, "C:BAD.X", table); }), 54);
  EXPECT_EQ(rt.last_error().line, line);
}

TEST_F(Images, JoinModeSkipsEntryZeroOfEveryLaterPiece) {
  // Piece 1: entries 0..2; piece 2: entries 0..1 of which entry 0 is dropped.
  common::write_memory_image(rt, 1, "C:P1.XX", Bytes{0, 0, 0, 0, 2, 0, 1, 0, 4, 0, 3, 0});
  common::write_memory_image(rt, 1, "C:P2.XX", Bytes{9, 9, 9, 9, 6, 0, 5, 0});
  Bytes table(16, 0xAA);
  const int32_t first = common::load_memory_image(rt, 1, "C:P1.XX", table);
  const int32_t second = common::load_memory_image(rt, 1, "C:P2.XX", std::span(table).subspan(size_t(first)),
                                                   common::ImageLoad::skip_entry_0);
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 4);
  EXPECT_EQ(table, (Bytes{0, 0, 0, 0, 2, 0, 1, 0, 4, 0, 3, 0, 6, 0, 5, 0}));
  // The capacity check counts only the bytes taken.
  Bytes exact(4, 0);
  EXPECT_EQ(common::load_memory_image(rt, 1, "C:P2.XX", exact, common::ImageLoad::skip_entry_0), 4);
  // A piece with nothing but a short entry 0 adds nothing.
  common::write_memory_image(rt, 1, "C:P3.XX", Bytes{1, 2});
  EXPECT_EQ(common::load_memory_image(rt, 1, "C:P3.XX", exact, common::ImageLoad::skip_entry_0), 0);
}

struct IndexSearch : Images {
  // Block of 5 entries (0..4) at 3000:0200 with keys 0, 20, 6, 20, 14;
  // behind the block lies a key 40 that must never be found.
  common::IndexBlockRef block{0x3000, 0x200, 20};
  void SetUp() override {
    const uint16_t keys[] = {0, 20, 6, 20, 14, 40};
    for (int i = 0; i < 6; ++i) {
      hm.memory().set_word(0x3000, uint16_t(0x200 + 4 * i), keys[i]);
      hm.memory().set_word(0x3000, uint16_t(0x202 + 4 * i), uint16_t(100 + i));
    }
  }
};

TEST_F(IndexSearch, LinearSearchUpToTheIndexEndAndNeverPastTheBlock) {
  struct Case {
    int end;
    double item;
    int position;
  } const cases[] = {
      {5, 10, 1},                                   // first of two equal keys
      {5, 3, 2},                                    // keys are not assumed ascending
      {5, 7, 4},  {4, 7, 0},                        // entry 4 lies beyond the index end
      {1, 10, 0},                                   // an empty index looks at no entry
      {0, 10, 0}, {INT32_MIN, 10, 0}, {99, 20, 0},  // the count says more, but the block ends at entry 4
      {99, 7, 4}, {5, 0, 0},                        // entry 0 is never looked at
  };
  for (const auto& c : cases)
    EXPECT_EQ(common::find_item_in_index(rt, block, c.end, c.item), c.position) << c.end << " " << c.item;
  EXPECT_EQ(common::read_index_entry(rt, block, 2).record, 102);
}

// A full-size index is searched to its end, and one that runs past its
// segment's end wraps to the segment's start (an entry may straddle it), as
// the programs' own offsets do: every entry is found where it lies.
TEST_F(IndexSearch, EveryEntryOfALongIndexIsFoundAlsoWhereItWrapsInItsSegment) {
  for (const uint16_t address : {uint16_t(0x0000), uint16_t(0xFFF0), uint16_t(0xFFF2)}) {
    SCOPED_TRACE(address);
    const int entries = 8000;
    const common::IndexBlockRef big{0x4000, address, entries * common::index_entry_size};
    // Keys 2 x (entry + 5), but entry 700 repeats the key of entry 600.
    for (int i = 0; i < entries; ++i)
      hm.memory().set_word(0x4000, uint16_t(address + 4 * i), uint16_t(2 * ((i == 700 ? 600 : i) + 5)));
    for (const int i : {1, 2, 255, 256, 257, 511, 512, 600, 4711, 7998, 7999})
      EXPECT_EQ(common::find_item_in_index(rt, big, entries, i + 5), i) << i;
    EXPECT_EQ(common::find_item_in_index(rt, big, entries, 705), 0);   // entry 700 has lost its own key
    EXPECT_EQ(common::find_item_in_index(rt, big, 7999, 8004), 0);     // past the index end
    EXPECT_EQ(common::find_item_in_index(rt, big, entries, 8005), 0);  // no such key
  }
}

}  // namespace
