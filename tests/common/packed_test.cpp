// Packed numbers: big-endian bytes of a rounded whole value.
#include "common/packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/error_of.h"

namespace {

// Each char goes through uint8_t first because char may be signed: byte 0xFF would otherwise
// arrive as -1 and not match the 255 in the table.
std::vector<int> bytes_of(const std::string& t) {
  std::vector<int> out;
  for (char c : t) out.push_back(uint8_t(c));
  return out;
}

// Halves round up here, even from an even number: 254.5 gives 255 and 4294967294.5 gives
// 4294967295, where round-half-to-even would give 254 and 4294967294. The three-byte case splits
// 70000 as 1 * 65536 + 0x11 * 256 + 0x70.
TEST(Packed, PackTable) {
  struct Case {
    int width;
    double value;
    std::vector<int> bytes;
  } const cases[] = {
      {1, 0, {0x00}},
      {1, 254.5, {0xFF}},
      {1, 255.4, {0xFF}},
      {2, 255.4, {0x00, 0xFF}},
      {2, 255.6, {0x01, 0x00}},  // rounded before it is split
      {2, 256, {0x01, 0x00}},
      {2, 65535, {0xFF, 0xFF}},
      {3, 70000, {0x01, 0x11, 0x70}},
      {3, 16777215, {0xFF, 0xFF, 0xFF}},
      {4, 123456789, {0x07, 0x5B, 0xCD, 0x15}},
      {4, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {4, 4294967294.5, {0xFF, 0xFF, 0xFF, 0xFF}},
      {3, -0.4, {0x00, 0x00, 0x00}},  // rounds to 0
  };
  for (const auto& c : cases) {
    std::string t;
    switch (c.width) {
      case 1:
        t = common::fn_pack1(c.value);
        break;
      case 2:
        t = common::fn_pack2(c.value);
        break;
      case 3:
        t = common::fn_pack3(c.value);
        break;
      default:
        t = common::fn_pack4(c.value);
        break;
    }
    EXPECT_EQ(bytes_of(t), c.bytes) << c.width << " " << c.value;
  }
}

TEST(Packed, UnpackIsTheInverseAndReadsOnlyItsWidth) {
  EXPECT_EQ(common::fn_unpack3(common::fn_pack3(70000)), 70000);
  EXPECT_EQ(common::fn_unpack4(common::fn_pack4(123456789)), 123456789);
  EXPECT_EQ(common::fn_unpack4(std::string("\xFF\xFF\xFF\xFF", 4)), 4294967295.0);
  // The explicit length keeps the zero byte, which would end a plain C string. The third byte is
  // ignored, so the result is 1 * 256 + 0.
  EXPECT_EQ(common::fn_unpack2(std::string("\x01\x00\x7F", 3)), 256);
  EXPECT_EQ(common::fn_unpack1(std::string("\x80rest")), 128);
  for (double v : {0.0, 1.0, 255.0, 256.0, 65535.0}) EXPECT_EQ(common::fn_unpack2(common::fn_pack2(v)), v);
}

using test_support::error_of;

// The range is checked on the rounded value: 255.5 becomes 256 and no longer fits one byte, and
// -0.6 becomes -1, whereas -0.4 packs as 0.
TEST(Packed, OutOfRangeNegativeAndShortTextAreError5) {
  EXPECT_EQ(error_of([] { common::fn_pack1(255.5); }), 5);
  EXPECT_EQ(error_of([] { common::fn_pack2(65535.5); }), 5);
  EXPECT_EQ(error_of([] { common::fn_pack3(16777216); }), 5);
  EXPECT_EQ(error_of([] { common::fn_pack4(4294967296.0); }), 5);
  EXPECT_EQ(error_of([] { common::fn_pack2(-1); }), 5);
  EXPECT_EQ(error_of([] { common::fn_pack2(-0.6); }), 5);
  EXPECT_EQ(error_of([] { common::fn_pack4(std::nan("")); }), 5);
  EXPECT_EQ(error_of([] { common::fn_unpack3(std::string("\x01\x02", 2)); }), 5);
}

TEST(Packed, ErrorCarriesTheCallersLineAndLeavesTheBytes) {
  uint8_t bytes[2] = {0xAA, 0xBB};
  int line = 0;
  // The offset of 2 ties this line to the put_packed call below, so both must move together. Since
  // line starts at 0, a call that raises nothing fails as well.
  const int expected_line = __LINE__ + 2;
  try {
    common::put_packed(bytes, 70000);
  } catch (const plat::RuntimeError& e) {
    line = e.line;
  }
  EXPECT_EQ(line, expected_line);
  EXPECT_EQ(bytes[0], 0xAA);
  EXPECT_EQ(bytes[1], 0xBB);
}

}  // namespace
