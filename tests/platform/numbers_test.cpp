// Number forms of the run-time: MBF byte patterns, number text, VAL and the
// 16-bit integers, plus the error texts.
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/error_of.h"

namespace {

using test_support::error_of;

// ---------------------------------------------------------------- MBF single

struct Mbf4Case {
  // Both directions are compared for equality, so a value here must be exactly the float that the
  // pattern stands for. 8000.01f is stored as 8000.009765625, and that is what its bytes hold.
  float value;
  // Lowest mantissa byte first. Bit 7 of bytes[2] is the sign and takes the place of the leading
  // one of the mantissa, which is not stored; bytes[3] is the exponent, 0x81 for values from 1 up
  // to 2.
  std::array<uint8_t, 4> bytes;
};

// A pattern can be worked out by hand: 100 is 1.5625 * 2^6, so the exponent byte is 6 + 129 =
// 0x87, and the fraction .5625 * 128 = 72 gives 0x48 in bytes[2].
TEST(Mbf4, KnownPatternsBothWays) {
  const std::vector<Mbf4Case> cases = {
      {1.0f, {0x00, 0x00, 0x00, 0x81}},      {-1.0f, {0x00, 0x00, 0x80, 0x81}},
      {0.5f, {0x00, 0x00, 0x00, 0x80}},      {100.0f, {0x00, 0x00, 0x48, 0x87}},
      {860105.0f, {0x90, 0xFC, 0x51, 0x94}}, {8000.01f, {0x14, 0x00, 0x7A, 0x8D}},
      {0.0f, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::float_to_mbf4(c.value), c.bytes) << c.value;
    EXPECT_EQ(plat::mbf4_to_float(c.bytes), c.value) << c.value;
  }
}

TEST(Mbf4, ExponentZeroIsZeroWhateverTheMantissa) {
  // 0xD6 has the sign bit set, so a reader that looked at the sign before the exponent would give
  // -0.
  const std::array<uint8_t, 4> junk = {0x12, 0x34, 0xD6, 0x00};
  const float v = plat::mbf4_to_float(junk);
  EXPECT_EQ(v, 0.0f);
  // -0.0f compares equal to 0.0f, so the check above cannot tell them apart; this one can.
  EXPECT_FALSE(std::signbit(v));
}

TEST(Mbf4, OutOfRangeIsOverflowAndTinyIsZero) {
  const std::array<uint8_t, 4> zero = {0, 0, 0, 0};
  // 2^127 would need the exponent byte 127 + 129 = 256, one more than a byte holds. Code 6 is
  // "Overflow".
  EXPECT_EQ(error_of([] { plat::float_to_mbf4(std::ldexp(1.0f, 127)); }), 6);
  EXPECT_EQ(error_of([] { plat::float_to_mbf4(-std::numeric_limits<float>::max()); }), 6);
  EXPECT_EQ(error_of([] { plat::float_to_mbf4(std::numeric_limits<float>::infinity()); }), 6);
  // A NaN fails every ordered comparison, so a range check written as "too large" alone would let
  // it through.
  EXPECT_EQ(error_of([] { plat::float_to_mbf4(std::numeric_limits<float>::quiet_NaN()); }), 6);
  // The largest float below 2^127 still fits: exponent byte FF.
  const float largest = std::nextafter(std::ldexp(1.0f, 127), 0.0f);
  EXPECT_EQ(plat::float_to_mbf4(largest)[3], 0xFF);
  // Too small a value is no error: it becomes four zero bytes, with no sign left, as the two
  // negative inputs below show.
  EXPECT_EQ(plat::float_to_mbf4(std::numeric_limits<float>::denorm_min()), zero);
  EXPECT_EQ(plat::float_to_mbf4(-1e-40f), zero);
  EXPECT_EQ(plat::float_to_mbf4(-0.0f), zero);
  // MBF values below the smallest normal float read as the nearest float.
  const std::array<uint8_t, 4> smallest = {0x00, 0x00, 0x00, 0x01};  // 2^-128
  // Exponent byte 1 means 2^(1 - 129) = 2^-128. A float holds that only as a denormal, but still
  // exactly, so equality is the right check.
  EXPECT_EQ(plat::mbf4_to_float(smallest), std::ldexp(1.0f, -128));
}

TEST(Mbf4, RoundTripsAreExact) {
  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 rng(4);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(rng());
    const float f = std::bit_cast<float>(bits);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    // The exponent byte is the float's exponent field plus 2 (127 + 129 - 127 = 129 for 1.0).
    // Field 253 gives 255, the last that fits; field 254 would give 256 and raise overflow.
    if (exponent == 0 || exponent >= 254) continue;  // denormal, too large, inf/NaN
    const auto bytes = plat::float_to_mbf4(f);
    // The bits are compared and not the values, so that a lost sign or a changed last bit shows.
    ASSERT_EQ(std::bit_cast<uint32_t>(plat::mbf4_to_float(bytes)), bits);
  }
  for (int i = 0; i < 200000; ++i) {
    const uint32_t r = static_cast<uint32_t>(rng());
    std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8),
                                    static_cast<uint8_t>(r >> 16), static_cast<uint8_t>(r >> 24)};
    // Byte 3 is float exponent field 1, the lowest normal one. Bytes 1 and 2 read as denormals,
    // which have fewer mantissa bits, so their patterns need not come back unchanged.
    if (bytes[3] < 3) continue;  // zero, or below the normal float range
    ASSERT_EQ(plat::float_to_mbf4(plat::mbf4_to_float(bytes)), bytes);
  }
}

// ---------------------------------------------------------------- MBF double

struct Mbf8Case {
  double value;
  // As in the single form, with the sign in bit 7 of bytes[6] and the exponent in bytes[7]. That
  // leaves 55 fraction bits, three more than a double has.
  std::array<uint8_t, 8> bytes;
};

// For -12345, 12345 is 1.1000000111001 in binary times 2^13. The exponent byte is 13 + 129 = 0x8E,
// the first seven fraction bits 1000000 with the sign bit make 0xC0, and the next bits 111001 make
// 0xE4.
TEST(Mbf8, KnownPatternsBothWays) {
  const std::vector<Mbf8Case> cases = {
      {1234.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x1A, 0x8B}},
      {-12345.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0xE4, 0xC0, 0x8E}},
      {99999999999.0, {0x00, 0x00, 0xF8, 0x3F, 0xB7, 0x43, 0x3A, 0xA5}},
      {1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81}},
      {-1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x81}},
      {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::double_to_mbf8(c.value), c.bytes) << c.value;
    EXPECT_EQ(plat::mbf8_to_double(c.bytes), c.value) << c.value;
  }
}

TEST(Mbf8, ReadingRoundsTheThreeExtraBitsToNearestEven) {
  // 1 + the lowest double fraction bit pattern in the three extra bits.
  const auto read = [](uint8_t low, uint8_t high_fraction) {
    // Exponent 0x81 puts the value from 1 up to 2. The low three bits of the first byte are the
    // extra ones, and bit 3 is the last bit that a double keeps.
    const std::array<uint8_t, 8> b = {low, 0, 0, 0, 0, 0, high_fraction, 0x81};
    return plat::mbf8_to_double(b);
  };
  // The step between doubles from 1 to 2. The lowest MBF bit is worth 2^-55, an eighth of it, so
  // 0x04 is half a step and 0x0C is one and a half.
  const double ulp = std::ldexp(1.0, -52);
  EXPECT_EQ(read(0x03, 0), 1.0);            // below half: down
  EXPECT_EQ(read(0x04, 0), 1.0);            // half, even: stays
  EXPECT_EQ(read(0x05, 0), 1.0 + ulp);      // above half: up
  EXPECT_EQ(read(0x0C, 0), 1.0 + 2 * ulp);  // half, odd: up to even
  // All fraction bits set: the rounding carries into the exponent.
  const std::array<uint8_t, 8> ones = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81};
  EXPECT_EQ(plat::mbf8_to_double(ones), 2.0);
  // A zero exponent byte wins over the other seven bytes here too, the set sign bit among them.
  const std::array<uint8_t, 8> junk = {1, 2, 3, 4, 5, 6, 0xFF, 0x00};
  EXPECT_EQ(plat::mbf8_to_double(junk), 0.0);
}

// At the top exponent a carry would give 2^127, which no MBF number holds:
// the largest values read as the largest double below it, so what was read
// can always be written back.
TEST(Mbf8, TheLargestValuesReadAsValuesThatWriteBack) {
  for (const uint8_t sign : {uint8_t{0x00}, uint8_t{0x80}}) {
    const std::array<uint8_t, 8> top = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, uint8_t(0x7F | sign), 0xFF};
    const double v = plat::mbf8_to_double(top);
    // The double just below 2^127, which is what is left when the round up to 2^127 is held back.
    // fabs lets one check serve both signs; the sign is checked on the next line.
    EXPECT_EQ(std::fabs(v), std::nextafter(std::ldexp(1.0, 127), 0.0));
    EXPECT_EQ(std::signbit(v), sign != 0);
    const auto written = plat::double_to_mbf8(v);
    EXPECT_EQ(written[7], 0xFF);
    // The values are compared and not the bytes: top has its three extra bits set, which a double
    // cannot carry, so written differs from it in the first byte.
    EXPECT_EQ(plat::mbf8_to_double(written), v);
  }
}

TEST(Mbf8, OutOfRangeIsOverflowAndTinyIsZero) {
  const std::array<uint8_t, 8> zero{};
  EXPECT_EQ(error_of([] { plat::double_to_mbf8(std::ldexp(1.0, 127)); }), 6);
  EXPECT_EQ(error_of([] { plat::double_to_mbf8(-1e300); }), 6);
  EXPECT_EQ(error_of([] { plat::double_to_mbf8(std::numeric_limits<double>::infinity()); }), 6);
  EXPECT_EQ(error_of([] { plat::double_to_mbf8(std::numeric_limits<double>::quiet_NaN()); }), 6);
  // The top of the range from below: 126 + 129 = 255 still fits the exponent byte.
  EXPECT_EQ(plat::double_to_mbf8(std::nextafter(std::ldexp(1.0, 127), 0.0))[7], 0xFF);
  EXPECT_EQ(plat::double_to_mbf8(std::ldexp(1.0, -128))[7], 0x01);
  // One step below 2^-128 goes to zero and is not rounded up to the smallest number, whose
  // exponent byte is 1 in the line above.
  EXPECT_EQ(plat::double_to_mbf8(std::nextafter(std::ldexp(1.0, -128), 0.0)), zero);
  EXPECT_EQ(plat::double_to_mbf8(-1e-300), zero);
  EXPECT_EQ(plat::double_to_mbf8(std::numeric_limits<double>::denorm_min()), zero);
}

TEST(Mbf8, RoundTripsAreExactForEveryDoubleInRange) {
  std::mt19937_64 rng(8);
  int checked = 0;
  // The loop counts accepted values and not draws: 255 of the 2048 exponent fields are in range,
  // so about seven draws in eight are thrown away.
  while (checked < 200000) {
    const uint64_t bits = rng();
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    // The exponent byte is the double's field less 894: 895 gives 1 and 1149 gives 255. Field 894
    // would give 0, which means zero, and 1150 would give 256.
    if (exponent < 895 || exponent > 1149) continue;  // outside the MBF range
    ++checked;
    const double d = std::bit_cast<double>(bits);
    const auto bytes = plat::double_to_mbf8(d);
    ASSERT_EQ(bytes[0] & 0x07, 0) << "three zero bits shifted in";
    ASSERT_EQ(std::bit_cast<uint64_t>(plat::mbf8_to_double(bytes)), bits);
    // MBF values whose extra bits are zero survive the other way round.
    ASSERT_EQ(plat::double_to_mbf8(plat::mbf8_to_double(bytes)), bytes);
  }
}

// ---------------------------------------------------------------- number text

struct SingleText {
  float value;
  // The whole text, with its sign position in front (a blank or a minus) and one blank behind.
  const char* text;
};
struct DoubleText {
  double value;
  const char* text;
};

// Seven significant digits, no zero before the point and none trailing. A value whose rounded
// digits do not fit in seven places takes the E form: 1e-7 still fits after the point, 1e-8 does
// not. 1234566.5f is exact in a float, so it tests a real tie: rounding to even would give
// 1234566.
TEST(NumberText, Singles) {
  const std::vector<SingleText> cases = {
      {8000.01f, " 8000.01 "},
      {0.5f, " .5 "},
      {-0.25f, "-.25 "},
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {100.0f, " 100 "},
      {1234567.0f, " 1234567 "},
      {1e7f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {-1.5e-10f, "-1.5E-10 "},
      {1e-7f, " .0000001 "},
      {1e-8f, " 1E-08 "},
      {0.001f, " .001 "},
      {1.234567e-5f, " 1.234567E-05 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {1234566.5f, " 1234567 "},
      {-1234566.5f, "-1234567 "},  // a true half goes up
      {9999999.0f, " 9999999 "},
      {1.9999999f, " 2 "},  // rounding carries
      {3.4e38f, " 3.4E+38 "},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::number_text_single(c.value), c.text) << c.value;
}

// Sixteen digits, and D for the exponent letter. 0.1 + 0.2 is 0.30000000000000004, whose
// seventeenth digit is rounded away, leaving .3. The widened 2.04f shows the error of the single,
// which seven digits would hide.
TEST(NumberText, Doubles) {
  const std::vector<DoubleText> cases = {
      {-1.0, "-1 "},
      {99999999999.0, " 99999999999 "},
      {0.5, " .5 "},
      {0.1 + 0.2, " .3 "},
      {-12345.678, "-12345.678 "},
      {1234567890123456.0, " 1234567890123456 "},
      {1234567890123456.5, " 1234567890123457 "},  // a true half goes up
      {12345678901234567.0, " 1.234567890123457D+16 "},
      {1e16, " 1D+16 "},
      {1e-16, " .0000000000000001 "},
      {1e-17, " 1D-17 "},
      {1e300, " 1D+300 "},
      {static_cast<double>(2.04f), " 2.039999961853027 "},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::number_text_double(c.value), c.text) << c.value;
}

// The minus stays, as it is part of the number; what goes is the blank that stands for plus and
// the one at the end.
TEST(NumberText, DigitsDropTheSignPositionAndTrailingBlank) {
  EXPECT_EQ(plat::number_digits_single(8000.01f), "8000.01");
  EXPECT_EQ(plat::number_digits_single(0.5f), ".5");
  EXPECT_EQ(plat::number_digits_double(-1.0), "-1");
  EXPECT_EQ(plat::number_digits_double(-0.25), "-.25");
  EXPECT_EQ(plat::number_digits_double(1e16), "1D+16");
}

// Whole numbers take a short way to their digits: the text must be the one
// the rounding to 16 (7) significant digits gives, which for a whole number
// of at most that many digits is its exact decimal form. At 10^16 (10^7)
// and beyond the exponent form takes over as before.
TEST(NumberText, WholeNumbersAreTheirExactDigits) {
  std::mt19937_64 random(24);
  // 9007199254740993 is 2^53 + 1, which no double holds, so the literal is stored as
  // 9007199254740992. The expected text is made from the stored value, so it still agrees.
  std::vector<double> doubles = {1,
                                 9,
                                 10,
                                 99,
                                 100,
                                 65535,
                                 99999999999.0,
                                 100000000000.0,
                                 9999999999999998.0,
                                 9007199254740992.0,
                                 9007199254740993.0};
  // The number of digits changes at each power of ten, so both neighbours are tried as well. The
  // last p is 1e15, where p + 1 is still exact in a double.
  for (double p = 1; p < 1e16; p *= 10) {
    doubles.push_back(p);
    doubles.push_back(p - 1);
    doubles.push_back(p + 1);
  }
  // Nearly all draws below 10^16 have 15 or 16 digits. The two smaller ranges bring in shorter
  // numbers.
  for (int i = 0; i < 2000; ++i) {
    doubles.push_back(double(random() % 10000000000000000ull));
    doubles.push_back(double(random() % 100000000000ull));
    doubles.push_back(double(random() % 100000ull));
  }
  for (double v : doubles) {
    for (double x : {v, -v}) {
      // For -0.0 snprintf would write "-0", while the expected digits are "0"; that case has its
      // own check below. Zero gets into the list as p - 1 for p = 1.
      if (x == 0) continue;
      char expected[32];
      std::snprintf(expected, sizeof expected, "%.0f", x);
      ASSERT_EQ(plat::number_digits_double(x), expected) << x;
    }
  }
  for (int i = 0; i < 2000; ++i) {
    // Whole numbers below 10^7 are under 2^24, so each is exact as a float.
    const auto n = float(random() % 10000000u);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.0f", double(n));
    ASSERT_EQ(plat::number_digits_single(n), n == 0 ? "0" : expected) << n;
  }
  EXPECT_EQ(plat::number_digits_single(9999999.0f), "9999999");
  EXPECT_EQ(plat::number_digits_single(-1e7f), "-1E+07");
  // Eight digits are one too many: 1.6777216 is rounded to seven digits, 1.677722, and takes the
  // exponent form although the float is whole.
  EXPECT_EQ(plat::number_digits_single(16777216.0f), "1.677722E+07");
  EXPECT_EQ(plat::number_digits_double(-1e16), "-1D+16");
  EXPECT_EQ(plat::number_digits_double(2e16), "2D+16");
  EXPECT_EQ(plat::number_digits_double(12345678901234568.0), "1.234567890123457D+16");
  EXPECT_EQ(plat::number_digits_double(-0.0), "0");
  // Next to a whole number the rounding goes on as before.
  EXPECT_EQ(plat::number_digits_double(std::nextafter(100.0, 200.0)), "100");
  // Doubles are 0.125 apart just below 1e15, so this is 999999999999999.875. Sixteen digits leave
  // one place after the point, hence .9 and not a whole number.
  EXPECT_EQ(plat::number_digits_double(std::nextafter(1e15, 0.0)), "999999999999999.9");
  EXPECT_EQ(plat::number_digits_double(99.5), "99.5");
}

// A single must be formatted as a single. Widening it first brings out the stored value
// 8000.009765625, which has few enough digits to be shown in full.
TEST(NumberText, SingleAndDoubleStaySeparate) {
  const float single = 8000.01f;
  EXPECT_EQ(plat::number_text_single(single), " 8000.01 ");
  EXPECT_EQ(plat::number_text_double(static_cast<double>(single)), " 8000.009765625 ");
}

TEST(NumberText, InfinityAndNanAreOverflow) {
  EXPECT_EQ(error_of([] { plat::number_text_double(std::numeric_limits<double>::infinity()); }), 6);
  EXPECT_EQ(error_of([] { plat::number_text_single(std::numeric_limits<float>::quiet_NaN()); }), 6);
}

// ---------------------------------------------------------------- VAL

struct ValCase {
  const char* text;
  double value;
};

// Blanks and tabs are skipped even between digits, and reading stops at the first character that
// cannot go on with the number: the second point in "1.2.3", the comma in "1,234". An exponent
// letter with no digits after it is dropped, so "12E" is 12. Text with no number at its start
// gives 0, not an error.
TEST(Val, Table) {
  const std::vector<ValCase> cases = {
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"12abc", 12},
      {"  -3.5", -3.5},
      {"+7", 7},
      {"1 2 3", 123},
      {"- 4 . 2 5", -4.25},
      {".5", 0.5},
      {"1.2.3", 1.2},
      {"1E3", 1000},
      {"2.5d-2", 0.025},
      {"1e+2x", 100},
      {"3D 2", 300},
      {"12E", 12},
      {"--5", 0},
      {"&H1F", 0},
      {"1,234", 1},
      {"0.1", 0.1},
      {"000123.4500", 123.45},
      {"99999999999", 99999999999.0},
      {"1E-50", 0},
      {"\t 8", 8},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::val(c.text), c.value) << '"' << c.text << '"';
  // The table's equality would accept -0.0, so the sign is checked apart.
  EXPECT_FALSE(std::signbit(plat::val("-0")));
}

TEST(Val, LongAndExtremeInputs) {
  // The limit is that of the MBF range, 2^127 or about 1.7014E38, and not that of a double, which
  // could hold 1E39. 1.7E38 at the end of this test is just inside it.
  EXPECT_EQ(error_of([] { plat::val("1E39"); }), 6);
  // The exponent has more digits than a 64-bit integer holds. Read with wrap-around it could come
  // out small, or with the other sign.
  EXPECT_EQ(error_of([] { plat::val("-1D99999999999999999999999"); }), 6);
  EXPECT_EQ(error_of([] { plat::val("9" + std::string(500, '0')); }), 6);
  EXPECT_EQ(plat::val("1E-99999999999999999999"), 0.0);
  EXPECT_EQ(plat::val("." + std::string(1000, '0') + "1"), 0.0);
  // The digits alone are worth 10^900, far past the largest double, yet the number is 1. Digits
  // and exponent must be put together before the value is judged too large.
  EXPECT_EQ(plat::val("1" + std::string(900, '0') + "E-900"), 1.0);
  // The last digit is too far down to change which double is nearest, so a long tail must neither
  // overflow nor disturb the result.
  EXPECT_EQ(plat::val("0.1" + std::string(900, '0') + "1"), 0.1);
  EXPECT_EQ(plat::val("1.7E38"), 1.7e38);
}

TEST(Val, AnyTextGivesANumberOrOverflow) {
  const std::string alphabet = " +-.eEdD0123456789x,\t";
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    // The length is 0 to 39, so empty text comes up as well.
    std::string text(rng() % 40, ' ');
    for (char& ch : text) ch = alphabet[rng() % alphabet.size()];
    // Another exception type is not caught here and fails the test, as does an error code other
    // than 6.
    try {
      const double v = plat::val(text);
      ASSERT_TRUE(std::isfinite(v)) << text;
    } catch (const plat::RuntimeError& e) {
      ASSERT_EQ(e.code, 6) << text;
    }
  }
}

// ---------------------------------------------------------------- 16-bit integers

TEST(Int16, RoundsHalfToEvenAndChecksRange) {
  // The range is checked after the rounding: -32768.5 goes to the even -32768 and fits, while
  // 32767.5 goes to 32768 and does not. 0.49999999999999994 catches rounding done by adding 0.5,
  // since that sum is already 1.0 in a double.
  const std::vector<std::pair<double, int16_t>> cases = {
      {2.5, 2},    {3.5, 4},      {-2.5, -2},       {-0.5, 0},          {1.5, 2},
      {55.88, 56}, {-55.88, -56}, {32767.4, 32767}, {-32768.5, -32768}, {0.49999999999999994, 0},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(plat::to_int16(value), expected) << value;
  // In C++ converting a double outside the integer's range is undefined, so these must be turned
  // away before any cast.
  for (const double bad : {32767.5, -32768.6, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(error_of([bad] { plat::to_int16(bad); }), 6) << bad;
  }
}

TEST(Int16, LittleEndianTwosComplement) {
  EXPECT_EQ(plat::int16_bytes(-1), (std::array<uint8_t, 2>{0xFF, 0xFF}));
  EXPECT_EQ(plat::int16_bytes(0x1234), (std::array<uint8_t, 2>{0x34, 0x12}));
  EXPECT_EQ(plat::int16_bytes(-32768), (std::array<uint8_t, 2>{0x00, 0x80}));
  // The counter is an int: an int16_t could not pass 32767, and the loop would not end.
  for (int v = -32768; v <= 32767; ++v) {
    const auto bytes = plat::int16_bytes(static_cast<int16_t>(v));
    ASSERT_EQ(plat::int16_from(bytes), v);
  }
}

// ---------------------------------------------------------------- errors

TEST(Errors, TextsAndRaise) {
  // The last three codes have no text of their own, and zero and a negative number must get the
  // common text as well.
  const std::vector<std::pair<int, const char*>> cases = {
      {53, "File not found"},       {61, "Disk full"},
      {5, "Illegal function call"}, {6, "Overflow"},
      {4, "Out of data"},           {62, "Input past end"},
      {64, "Bad file name"},        {70, "Permission denied"},
      {71, "Disk not ready"},       {52, "Bad file number"},
      {58, "File already exists"},  {7, "Out of memory"},
      {24, "Device timeout"},       {25, "Device fault"},
      {27, "Out of paper"},         {54, "Bad file mode"},
      {55, "File already open"},    {57, "Device I/O error"},
      {63, "Bad record number"},    {67, "Too many files"},
      {68, "Device unavailable"},   {75, "Path/File access error"},
      {76, "Path not found"},       {0, "Unprintable error"},
      {99, "Unprintable error"},    {-1, "Unprintable error"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(plat::error_text(code), text) << code;
  try {
    plat::raise(61, 1234);
    // Reached only if raise comes back. Without it a raise that did nothing would pass, as the
    // checks stand in the handler.
    FAIL() << "raise returned";
  } catch (const plat::RuntimeError& e) {
    EXPECT_EQ(e.code, 61);
    EXPECT_EQ(e.line, 1234);
  }
}

}  // namespace
