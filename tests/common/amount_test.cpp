// Amount texts and the number text without its sign position.
#include "common/amount.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using common::amount_text;
using common::AmountField;
using common::format_amount;

struct AmountCase {
  double cents;
  const char* text;
};

TEST(AmountText, DigitsPointCommasAndSignColumn) {
  const AmountCase cases[] = {
      {0, ".00 "},
      {7, ".07 "},
      {-7, ".07-"},
      {12, ".12 "},
      {100, "  1.00 "},
      {123, "  1.23 "},
      {1234, " 12.34 "},
      {-12345, "123.45-"},
      {12.5, ".13 "},
      {-12.5, ".12-"},
      {-0.4, ".00 "},
      {99999, "999.99 "},
      {100000, "  1,000.00 "},
      {123456, "  1,234.56 "},
      {-1234567, " 12,345.67-"},
      {12345678, "123,456.78 "},
      {123456789, "  1,234,567.89 "},
      {99999999999.0, "999,999,999.99 "},
      {-99999999999.0, "999,999,999.99-"},
  };
  for (const auto& c : cases) EXPECT_EQ(amount_text(c.cents), c.text) << c.cents;
}

TEST(AmountText, OverflowMarkAboveLimitOrBeyondElevenDigits) {
  EXPECT_EQ(amount_text(100, 99), "**** ");
  EXPECT_EQ(amount_text(99999999999.0, 99999999998.0), "**** ");
  EXPECT_EQ(amount_text(99, 99), ".99 ");  // at the limit is still shown
  // Negative amounts are not held against the limit, but twelve digits
  // cannot be shown at all.
  EXPECT_EQ(amount_text(-1000, 99), " 10.00-");
  EXPECT_EQ(amount_text(-100000000000.0), "**** ");
  EXPECT_EQ(amount_text(-1e30), "**** ");
}

TEST(FormatAmount, RightAlignedBehindPrefixAndCutOnlyInBlanks) {
  struct Case {
    double cents;
    AmountField field;
    const char* text;
  } const cases[] = {
      {1234, {1e9, 10, ""}, "    12.34 "},
      {1234, {1e9, 10, "$"}, "$    12.34 "},
      {100, {1e9, 6, ""}, " 1.00 "},              // leading blanks cut
      {123456, {1e9, 9, ""}, "1,234.56 "},        // exactly fits once the blanks go
      {123456789, {1e11, 10, ""}, "     **** "},  // a digit would be lost
      {-12345, {1e9, 6, ""}, " **** "},           // a negative amount never shrinks
      {-12345, {1e9, 7, ""}, "123.45-"},
      {5, {1e9, 3, ""}, "** "},  // ".05" cannot lose its point
      {50000, {100, 12, ""}, "       **** "},
      {50000, {100, 3, ""}, "** "},  // the mark itself is cut like any text
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_amount(c.cents, c.field), c.text) << c.cents << " " << c.field.width;
}

TEST(FormatAmount, WideFieldKeepsAllFifteenCharactersRightAligned) {
  EXPECT_EQ(format_amount(123456789, 1e11, 18, "$"), "$     1,234,567.89 ");
  EXPECT_EQ(format_amount(-7, 1e11, 5), " .07-");
}

TEST(FormatAmountFit, FixedWidthOfFifteen) {
  EXPECT_EQ(common::format_amount_fit("$", 1234), "$" + std::string(8, ' ') + " 12.34 ");
  EXPECT_EQ(common::format_amount_fit("", 99999999999.0), "999,999,999.99 ");
  EXPECT_EQ(common::format_amount_fit("", -99999999999.0), "999,999,999.99-");
  EXPECT_EQ(common::format_amount_fit("", 0), std::string(11, ' ') + ".00 ");
}

TEST(PlainNumberText, DropsTheSignPositionOfNonNegativeNumbers) {
  EXPECT_EQ(common::plain_number_text(13), "13");
  EXPECT_EQ(common::plain_number_text(0), "0");
  EXPECT_EQ(common::plain_number_text(1.5), "1.5");
  EXPECT_EQ(common::plain_number_text(-3), "-3");
  EXPECT_EQ(common::plain_number_text_single(8000.01f), "8000.01");
}

}  // namespace
