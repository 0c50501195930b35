// The held blocks of a file: walked in block order however they were added,
// their bytes staying where they are while more are added, and copies that
// share nothing with what they were copied from.
#include "platform/held_blocks.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using plat::HeldBlocks;
constexpr auto block_bytes = std::size_t(plat::held_block_size);

// The blocks as number -> first byte, walked in order.
std::vector<std::pair<int64_t, int>> walk(const HeldBlocks& blocks) {
  std::vector<std::pair<int64_t, int>> out;
  for (const auto& [n, bytes] : blocks) out.emplace_back(n, bytes[0]);
  return out;
}

TEST(HeldBlocksTest, AnyOrderOfAddingIsWalkedInBlockOrderAndABlockAddedAgainIsTheSame) {
  const std::vector<std::vector<int64_t>> orders = {
      {0, 1, 2, 3}, {3, 2, 1, 0}, {5, 0, 9, 2, 7}, {100, 4, 4, 100, 50}, {}};
  for (const auto& order : orders) {
    HeldBlocks blocks;
    std::map<int64_t, int> model;
    for (const int64_t n : order) {
      const int value = int(n % 200) + 1;
      blocks[n][0] = uint8_t(value);
      model[n] = value;
    }
    const std::vector<std::pair<int64_t, int>> expected(model.begin(), model.end());
    EXPECT_EQ(walk(blocks), expected);
    EXPECT_EQ(blocks.size(), model.size());
    EXPECT_EQ(blocks.empty(), model.empty());
  }
}

TEST(HeldBlocksTest, ABlockKeepsItsPlaceWhileHundredsMoreAreAddedBeforeAndAfterIt) {
  HeldBlocks blocks;
  uint8_t* first = blocks[500].data();
  first[7] = 42;
  for (int64_t n = 0; n < 1000; ++n)
    if (n != 500) blocks[n][0] = uint8_t(n);
  EXPECT_EQ(blocks.find(500), first);
  EXPECT_EQ(first[7], 42);
  EXPECT_EQ(blocks.size(), 1000u);
  int64_t expected = 0;
  for (const auto& [n, bytes] : blocks) EXPECT_EQ(n, expected++);
}

TEST(HeldBlocksTest, ANewBlockIsZerosAndShortBytesAreFollowedByZeros) {
  HeldBlocks blocks;
  const HeldBlocks::Bytes fresh = blocks[3];
  EXPECT_EQ(std::vector<uint8_t>(fresh.begin(), fresh.end()), std::vector<uint8_t>(block_bytes, 0));
  blocks[3] = std::vector<uint8_t>(block_bytes, 0xAB);
  blocks[3] = std::vector<uint8_t>{1, 2, 3};
  std::vector<uint8_t> expected(block_bytes, 0);
  expected[0] = 1, expected[1] = 2, expected[2] = 3;
  const HeldBlocks::Bytes written = blocks.at(3);
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);
  EXPECT_EQ(blocks.find(4), nullptr);
  EXPECT_THROW((void)blocks.at(4), std::out_of_range);
  // A block put in is its bytes and zeros after them, new or held before.
  for (const int64_t n : {3, 4}) {
    blocks[n][100] = 0xEE;
    const HeldBlocks::Bytes put = blocks.put(n, std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(std::vector<uint8_t>(put.begin(), put.end()), expected);
  }
  blocks.put(9, std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(std::vector<uint8_t>(blocks.at(9).begin(), blocks.at(9).end()), expected);
}

TEST(HeldBlocksTest, ACopySharesNoBytesAndAMovedFromSetIsEmptyAndUsable) {
  HeldBlocks blocks;
  for (int64_t n = 0; n < 200; ++n) blocks[n * 2][0] = uint8_t(n);
  HeldBlocks copy = blocks;
  copy[0][0] = 99;
  copy[1][0] = 98;  // added to the copy only, between copied blocks
  EXPECT_EQ(blocks.at(0)[0], 0);
  EXPECT_EQ(blocks.find(1), nullptr);
  EXPECT_EQ(copy.size(), 201u);
  EXPECT_EQ(copy.at(398)[0], 199);

  HeldBlocks moved = std::move(copy);
  EXPECT_EQ(moved.size(), 201u);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from set starts over
  copy[5][0] = 5;
  EXPECT_EQ(walk(copy), (std::vector<std::pair<int64_t, int>>{{5, 5}}));

  copy = blocks;
  EXPECT_EQ(walk(copy), walk(blocks));
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(blocks.size(), 200u);
}

TEST(HeldBlocksTest, BlocksTakenInFromAnotherSetWinWhereBothHoldOneAndKeepTheirBytesElsewhere) {
  // The set taken in holds blocks before, between, over and after these.
  HeldBlocks kept;
  for (const int64_t n : {2, 4, 6}) kept[n][0] = uint8_t(n);
  uint8_t* four = kept.find(4);
  HeldBlocks upper;
  for (const int64_t n : {0, 3, 4, 9}) upper[n][0] = uint8_t(100 + n);
  uint8_t* nine = upper.find(9);
  const std::size_t room = kept.slab_bytes() + upper.slab_bytes();

  kept.take_from(std::move(upper));
  EXPECT_EQ(walk(kept),
            (std::vector<std::pair<int64_t, int>>{{0, 100}, {2, 2}, {3, 103}, {4, 104}, {6, 6}, {9, 109}}));
  EXPECT_EQ(kept.find(4), four);  // a block held before stays where it was
  EXPECT_EQ(kept.find(9), nine);  // a block taken in is not copied
  EXPECT_EQ(kept.slab_bytes(), room);
  EXPECT_TRUE(upper.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(upper.slab_bytes(), 0u);

  // Blocks added afterwards, and a set taken into an empty one.
  for (int64_t n = 10; n < 300; ++n) kept[n][0] = uint8_t(n);
  EXPECT_EQ(kept.find(9), nine);
  EXPECT_EQ(nine[0], 109);
  HeldBlocks empty;
  empty.take_from(std::move(kept));
  EXPECT_EQ(empty.size(), 296u);
  EXPECT_EQ(empty.at(299)[0], uint8_t(299));
}

}  // namespace
