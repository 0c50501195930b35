// Size rounding, block allocation and release, and the launcher's resize
// of the shared memory, on a bare emulated memory with the launcher's area.
#include "launcher/shared_memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "launcher/launcher_area.h"
#include "launcher/layout.h"
#include "platform/errors.h"

namespace {

using launcher::LauncherArea;
using launcher::SharedMemory;

TEST(SizeRounding, KeepsTheEndOnAParagraphAndLosesAByteAfterAMultipleOf16) {
  struct Case {
    uint32_t wanted;
    uint32_t size;
  };
  for (const Case c : {Case{500, 512}, Case{38401, 38400}, Case{100, 112}, Case{77, 80}, Case{17, 16},
                       Case{18, 32}, Case{16, 16}, Case{2, 16}, Case{0, 0}}) {
    EXPECT_EQ(launcher::rounded_memory_size(0x0740, c.wanted), c.size) << "wanted " << c.wanted;
    if (c.size > 0) {
      EXPECT_EQ((launcher::rounded_memory_end(0x0740, c.wanted) + 1) % 16, 0u);
    }
  }
  // Worked wide: a size near the segment's end does not wrap.
  EXPECT_EQ(launcher::rounded_memory_end(0x0740, 65535),
            0x0740u + 65535 + 14 - ((0x0740 + 65535 + 14) % 16) - 1);
  EXPECT_GT(launcher::rounded_memory_end(0x0740, 65535), 0xFFFFu);
}

class Blocks : public ::testing::Test {
 protected:
  Blocks() : area(memory, launcher::launcher_segment, launcher::area_offset), shared(area) {
    area.write_initial_values(launcher::service_table_offset);
    memory.set_arena(launcher::launcher_segment, 0xA000);
    EXPECT_TRUE(shared.create(500));
  }
  // Makes blocks 2.. of the given sizes, each filled with its number.
  void make(std::initializer_list<int> sizes) {
    for (int size : sizes) {
      const int k = shared.block_count() + 1;
      shared.allocate_block(k, size);
      sizes_.push_back(size);
      fill(k, size);
    }
  }
  void fill(int k, int size) {
    for (int i = 0; i < size; ++i)
      memory.set_byte(area.segment(), uint16_t(shared.block_address(k) + i), uint8_t(k * 16 + i % 16));
  }
  // True when block k still holds what make() wrote (block 1 only its 77).
  bool intact(int k) const {
    const uint16_t at = shared.block_address(k);
    if (k == 1) return memory.byte(area.segment(), at) == 77;
    const int size = sizes_[size_t(k - 2)];
    for (int i = 0; i < size; ++i)
      if (memory.byte(area.segment(), uint16_t(at + i)) != uint8_t(k * 16 + i % 16)) return false;
    return true;
  }
  int error_of(int k, int size) {
    try {
      shared.allocate_block(k, size);
    } catch (const plat::RuntimeError& e) {
      return e.code;
    }
    return 0;
  }

  plat::Memory memory;
  LauncherArea area;
  SharedMemory shared;
  std::vector<int> sizes_;
};

TEST_F(Blocks, BlocksAreCarvedDownwardFromBlockOne) {
  make({10, 300});
  EXPECT_EQ(shared.block_count(), 3);
  EXPECT_EQ(shared.block_address(1), 0x093F - 76);
  EXPECT_EQ(shared.block_address(2), 0x093F - 76 - 10);
  EXPECT_EQ(shared.block_address(3), 0x093F - 76 - 10 - 300);
  // The directory words sit at 166 - 2k of the area.
  EXPECT_EQ(area.word(164), shared.block_address(1));
  EXPECT_EQ(area.word(160), shared.block_address(3));
  EXPECT_EQ(shared.lowest_block_address(), shared.block_address(3));
}

TEST_F(Blocks, AllocatingAnExistingBlockChangesNothing) {
  make({10, 20, 30, 40, 50});
  ASSERT_EQ(shared.block_count(), 6);
  const uint16_t five = shared.block_address(5);
  shared.allocate_block(5, 1600);
  shared.allocate_block(1, 77);
  EXPECT_EQ(shared.block_count(), 6);
  EXPECT_EQ(shared.block_address(5), five);
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(intact(k)) << k;
}

TEST_F(Blocks, ABlockReachingBelowMemoryStartIsRefusedWithError7) {
  // 512 - 77 = 435 bytes free: 435 fits exactly, 436 does not.
  EXPECT_EQ(error_of(2, 436), plat::err::out_of_memory);
  EXPECT_EQ(shared.block_count(), 1);
  EXPECT_EQ(error_of(2, 435), 0);
  EXPECT_EQ(shared.block_address(2), 0x0740);
  EXPECT_EQ(error_of(3, 1), plat::err::out_of_memory);
  EXPECT_EQ(error_of(3, 0), 0);  // an empty block still fits
  EXPECT_EQ(error_of(4, -1), plat::err::illegal_function_call);
}

TEST_F(Blocks, ASeventeenthBlockIsRefused) {
  for (int k = 2; k <= 16; ++k) shared.allocate_block(k, 1);
  EXPECT_EQ(shared.block_count(), 16);
  EXPECT_EQ(error_of(17, 1), plat::err::out_of_memory);
  EXPECT_EQ(shared.block_count(), 16);
  // A 17th directory word would land on the serial port word.
  EXPECT_EQ(area.serial_port(), 0);
}

TEST_F(Blocks, ReleaseGivesUpTheLowestBlockButNeverBlockOne) {
  make({10, 300, 40});
  const uint16_t three = shared.block_address(3);
  EXPECT_EQ(shared.release_block(), three);
  EXPECT_EQ(shared.block_count(), 3);
  EXPECT_EQ(shared.release_block(), shared.block_address(2));
  EXPECT_EQ(shared.release_block(), shared.block_address(1));
  EXPECT_EQ(shared.release_block(), shared.block_address(1));
  EXPECT_EQ(shared.block_count(), 1);
  EXPECT_TRUE(intact(1));
}

TEST_F(Blocks, ResizeToTheCurrentRoundedSizeMovesNothing) {
  make({10, 300});
  const uint16_t three = shared.block_address(3);
  EXPECT_TRUE(shared.resize(500));
  EXPECT_TRUE(shared.resize(513));  // rounds to the same 512
  EXPECT_EQ(area.memory_size(), 512);
  EXPECT_EQ(shared.block_address(3), three);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(intact(k)) << k;
}

TEST_F(Blocks, GrowingKeepsEveryBlockAtARaisedAddress) {
  make({10, 300});
  const uint16_t before[] = {0, shared.block_address(1), shared.block_address(2), shared.block_address(3)};
  EXPECT_TRUE(shared.resize(38401));
  EXPECT_EQ(area.memory_size(), 38400);
  EXPECT_EQ(area.memory_end(), 0x0740 + 38400 - 1);
  EXPECT_EQ(shared.block_count(), 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(shared.block_address(k), before[k] + (38400 - 512)) << k;
    EXPECT_TRUE(intact(k)) << k;
  }
  EXPECT_EQ(memory.block_paragraphs(), (0x0740u + 38400) / 16);
}

TEST_F(Blocks, ShrinkingKeepsTheHighestBlocksThatFit) {
  ASSERT_TRUE(shared.resize(38401));
  make({10, 300, 8004});
  ASSERT_EQ(shared.block_count(), 4);
  EXPECT_TRUE(shared.resize(100));
  EXPECT_EQ(area.memory_size(), 112);
  EXPECT_EQ(shared.block_count(), 2);
  EXPECT_EQ(shared.block_address(1), area.memory_end() - 76);
  EXPECT_EQ(shared.block_address(2), area.memory_end() - 76 - 10);
  EXPECT_TRUE(intact(1));
  EXPECT_TRUE(intact(2));
  EXPECT_EQ(memory.block_paragraphs(), (0x0740u + 112) / 16);
}

TEST_F(Blocks, AShrinkBelowBlockOneKeepsBlockOne) {
  make({10, 300});
  EXPECT_TRUE(shared.resize(10));
  EXPECT_EQ(area.memory_size(), 80);  // counted as 77, rounded
  EXPECT_EQ(shared.block_count(), 1);
  EXPECT_EQ(shared.block_address(1), area.memory_end() - 76);
  EXPECT_TRUE(intact(1));
  EXPECT_TRUE(shared.resize(0));
  EXPECT_EQ(shared.block_count(), 1);
  EXPECT_TRUE(intact(1));
}

TEST_F(Blocks, ARefusedGrowChangesNothing) {
  make({10, 300});
  const uint16_t three = shared.block_address(3);
  memory.set_arena(launcher::launcher_segment, 0x1100);  // the block can reach 1100h only
  EXPECT_FALSE(shared.resize(38401));
  EXPECT_EQ(area.memory_size(), 512);
  EXPECT_EQ(shared.block_address(3), three);
  memory.set_arena(launcher::launcher_segment, 0xA000);
  // A size that would end beyond the segment is refused too.
  EXPECT_FALSE(shared.resize(65535));
  EXPECT_EQ(area.memory_size(), 512);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(intact(k)) << k;
}

TEST_F(Blocks, ADamagedDirectoryIsNeverMovedByItsFigures) {
  make({10, 300});
  // What a program could leave behind: a block above the shared memory's
  // end, a block below its start, blocks out of order, a count past 16.
  struct Damage {
    const char* what;
    std::function<void()> apply;
  } const damages[] = {
      {"block above the end", [this] { area.set_block_address(3, 0x2000); }},
      {"block below the start", [this] { area.set_block_address(3, 0x0100); }},
      {"blocks out of order", [this] { area.set_block_address(3, uint16_t(shared.block_address(1) + 4)); }},
      {"count past 16", [this] { area.set_block_count(200); }},
      {"no block at all", [this] { area.set_block_count(0); }},
  };
  for (const auto& d : damages) {
    const std::vector<uint8_t> before = [this] {
      std::vector<uint8_t> out;
      for (uint32_t a = 0; a < 0x10000; ++a) out.push_back(memory.byte(area.segment(), uint16_t(a)));
      return out;
    }();
    const uint8_t count = area.block_count();
    const uint16_t three = area.block_address(3);
    d.apply();
    EXPECT_FALSE(shared.directory_intact()) << d.what;
    EXPECT_FALSE(shared.resize(38401)) << d.what;
    EXPECT_FALSE(shared.resize(100)) << d.what;
    EXPECT_EQ(area.memory_size(), 512) << d.what;
    // Put the directory back: nothing else in the segment moved.
    area.set_block_count(count);
    area.set_block_address(3, three);
    for (uint32_t a = 0; a < 0x10000; ++a)
      ASSERT_EQ(memory.byte(area.segment(), uint16_t(a)), before[a]) << d.what << " at " << a;
  }
  EXPECT_TRUE(shared.directory_intact());
  EXPECT_TRUE(shared.resize(38401));
}

TEST(MemoryMove, ALengthBeyondTheWholeMemoryStaysInsideIt) {
  plat::Memory memory;
  memory.set_byte(0x10, 0x5A);
  // A length that wrapped below zero: the move wraps at 1 MiB and ends.
  memory.move(0x10, 0x20, 0xFFFFF940u);
  EXPECT_EQ(memory.byte(0x20), 0x5A);
  memory.move(0xFFFF0, 0x100, 0x20);  // across the top of the memory
  EXPECT_EQ(memory.byte(0x110), memory.byte(0x00000));
}

}  // namespace
