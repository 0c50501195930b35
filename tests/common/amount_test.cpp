// Amount texts and the number text without its sign position.
#include "common/amount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/numbers.h"

namespace {

using common::amount_text;
using common::AmountField;
using common::format_amount;

// The cents are a double because fractions of a cent are passed in too.
struct AmountCase {
  double cents;
  const char* text;
};

// The last character is the sign column, a blank or a minus. From three digits on, the text is
// filled with blanks to whole groups of three, so 100 gives two blanks before "1.00". Halves go
// up: 12.5 gives .13, but -12.5 gives .12 with a minus. -0.4 rounds to zero and shows no minus.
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

// The width counts the text without the prefix: 1234 in a width of 10 behind "$" makes eleven
// characters. 123456 makes eleven characters with two leading blanks, which a width of 9 can drop;
// where a cut would reach a digit, the point or a comma, the overflow mark takes the text's place.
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

// 123456789 makes a text of fifteen characters, two of them leading blanks; a width of 18 adds
// three more blanks between the prefix and the text.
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

// The amount texts are made from the whole number of cents directly. The
// reference here is the way they were made before: the number text of the
// rounded amount, checked for digits, then grouped and cut as text.
namespace reference {

std::string group_digits(const std::string& digits, size_t padded_width) {
  std::string padded(padded_width - digits.size(), ' ');
  padded += digits;
  std::string out;
  const size_t groups = padded_width / 3;
  for (size_t g = 0; g < groups; ++g) {
    // The last group holds the two cent digits and the sign column, so the point goes before it
    // and commas before the groups ahead of it.
    if (g > 0) out += g + 1 == groups ? '.' : ',';
    out.append(padded, 3 * g, 3);
  }
  return out;
}

std::string amount_text(double amount_cents, double limit) {
  const std::string mark(common::amount_overflow_mark);
  // The finite test is needed besides the limit: NaN compares false with any limit, and minus
  // infinity lies below every finite one.
  if (!std::isfinite(amount_cents) || amount_cents > limit) return mark;
  const double rounded = std::floor(amount_cents + 0.5);
  // Taken from the rounded value, so that -0.4 and -0.5, which both round to zero, get no minus.
  const bool negative = rounded < 0;
  std::string digits = plat::number_digits_double(std::fabs(rounded));
  // The limit may be far above what the field can show, so the length is tested by itself: eleven
  // digits reach 999,999,999.99. The character test catches number texts that are not plain
  // digits, such as those with an exponent.
  if (digits.size() > 11 || digits.find_first_not_of("0123456789") != std::string::npos) return mark;
  const size_t d = digits.size();
  digits += negative ? '-' : ' ';
  if (d == 1) return ".0" + digits;
  if (d == 2) return "." + digits;
  // d was counted before the sign was added: 3 to 5 digits and the sign fit in 6 places, 6 to 8 in
  // 9, and 9 to 11 in 12.
  if (d <= 5) return group_digits(digits, 6);
  if (d <= 8) return group_digits(digits, 9);
  return group_digits(digits, 12);
}

std::string format_amount(double amount_cents, double limit, int width, const std::string& prefix) {
  // A width of zero or less counts as 0, which leaves the prefix alone; the cast of a negative
  // width would give a huge size.
  const size_t w = width > 0 ? size_t(width) : 0;
  std::string text = amount_text(amount_cents, limit);
  if (text.size() > w) {
    const size_t cut = text.size() - w;
    // The first character that is not blank lies inside the part to be cut, so an amount would
    // lose something visible.
    if (text.find_first_not_of(' ') < cut) text = std::string(common::amount_overflow_mark);
    // The size is worked out afresh because the mark may have replaced the text. In a width of 3
    // the five characters of the mark lose two and leave "** ".
    if (text.size() > w) text.erase(0, text.size() - w);
  }
  return prefix + std::string(w - text.size(), ' ') + text;
}

}  // namespace reference

TEST(AmountText, TheSameTextAsTheNumberTextGroupedForEveryKindOfAmount) {
  // Holds halves on both sides of zero, amounts around the eleven-digit bound and values that are
  // not finite. 0.49999999999999994 plus 0.5 comes to 1 in double arithmetic, so the reference
  // shows .01 for it.
  std::vector<double> amounts = {0,
                                 -0.0,
                                 0.5,
                                 -0.5,
                                 0.49999999999999994,
                                 -0.49999999999999994,
                                 1.5,
                                 -1.5,
                                 2.5,
                                 -2.5,
                                 99.5,
                                 -99.5,
                                 999.5,
                                 99999.5,
                                 -99999.5,
                                 99999999.5,
                                 99999999999.0,
                                 99999999999.4,
                                 99999999999.5,
                                 -99999999999.5,
                                 100000000000.0,
                                 -100000000000.0,
                                 1e15,
                                 1e16,
                                 -1e16,
                                 1e17,
                                 1e300,
                                 -1e300,
                                 4.9e-324,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
  // Goes through the powers of ten up to 1e12, around which the number of digits and with it the
  // grouping changes.
  for (double p = 1; p <= 1e12; p *= 10)
    for (double x : {p - 1, p, p + 1, p - 0.5, p + 0.5, p * 1.234, p * 9.99})
      for (double sign : {1.0, -1.0}) amounts.push_back(sign * x);
  // The fixed seed gives the same amounts on every run, so a failure can be repeated.
  std::mt19937_64 random(24);
  for (int i = 0; i < 3000; ++i) {
    // The range reaches to twice the largest eleven-digit figure, so about half of these amounts
    // end in the overflow mark.
    const double whole = double(random() % 200000000000ull);
    const double fraction = double(random() % 1000) / 1000;
    amounts.push_back(whole);
    amounts.push_back(-whole);
    amounts.push_back(whole / 997 + fraction);
    amounts.push_back(-(whole / 997 + fraction));
  }
  // The limits of 1e30 let twelve digits past the limit test, leaving the digit count to refuse
  // them. The limit 99999999999.4 admits an equal amount, which rounds down to eleven digits, and
  // refuses 99999999999.5.
  const struct {
    double limit;
    int width;
    const char* prefix;
  } fields[] = {{common::largest_amount_cents, 15, ""},
                {common::largest_amount_cents, 15, "$"},
                {1e9, 10, ""},
                {1e9, 12, " $"},
                {100, 6, ""},
                {99999999999.4, 18, "$"},
                {1e30, 7, ""},
                {1e30, 4, ""},
                {1e30, 3, "x"},
                {1e30, 0, ""},
                {1e30, -2, "p"}};
  for (double a : amounts) {
    SCOPED_TRACE(a);
    ASSERT_EQ(amount_text(a), reference::amount_text(a, common::largest_amount_cents));
    for (const auto& f : fields) {
      ASSERT_EQ(amount_text(a, f.limit), reference::amount_text(a, f.limit)) << f.limit;
      ASSERT_EQ(format_amount(a, f.limit, f.width, f.prefix),
                reference::format_amount(a, f.limit, f.width, f.prefix))
          << f.width;
      ASSERT_EQ(format_amount(a, AmountField{f.limit, f.width, f.prefix}),
                reference::format_amount(a, f.limit, f.width, f.prefix));
      ASSERT_EQ(common::format_amount_fit(f.prefix, a, f.limit),
                reference::format_amount(a, f.limit, common::amount_fit_width, f.prefix));
      // In the caller's room: the same fifteen characters, whatever the room held.
      common::AmountFitChars room;
      room.fill('#');
      ASSERT_EQ(common::format_amount_fit(room, a, f.limit),
                reference::format_amount(a, f.limit, common::amount_fit_width, ""));
    }
  }
}

TEST(PlainNumberText, DropsTheSignPositionOfNonNegativeNumbers) {
  EXPECT_EQ(common::plain_number_text(13), "13");
  EXPECT_EQ(common::plain_number_text(0), "0");
  EXPECT_EQ(common::plain_number_text(1.5), "1.5");
  EXPECT_EQ(common::plain_number_text(-3), "-3");
  // The nearest single to 8000.01 is 8000.009765625; the text has to stop at the digits a single
  // carries.
  EXPECT_EQ(common::plain_number_text_single(8000.01f), "8000.01");
}

// The invoice amounts on whole numbers: the figures a binary fraction puts
// a hair below the half (3 x 1.50 less 1 % is 445.5; .45 less 30 % is 31.5;
// 7.25 % of 2.00 is 14.5) go up, and so do negative halves.
TEST(MoneyRounding, HalvesGoUpExactlyAlsoForNegatives) {
  struct Case {
    const char* name;
    double quantity, price, discount;
    double net;
  };
  for (const Case& c : {
           Case{"3 x 1.50 less 1 %", 3, 150, 1, 446},
           Case{".45 less 30 %", 1, 45, 30, 32},
           Case{"a return of 3 x 1.50 less 1 %", -3, 150, 1, -445},
           Case{"a return of .45 less 30 %", -1, 45, 30, -31},
           Case{"just below the half", 1, 49, 1, 49},  // 48.51
           Case{"no discount", 7, 250, 0, 1750},
           Case{"99.99 %", 1, 100000, 99.99, 10},
           Case{"the largest line", 65000, 99999999, 12.5, 5687499943125},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(common::discounted_cents(c.quantity, c.price, c.discount), c.net);
  }
  const common::PercentRate rate = common::percent_rate("7.25");
  EXPECT_EQ(rate, (common::PercentRate{725, 100}));
  // 7.25 % of 200 is 14.5, which goes up to 15; for the return below, -14.5 goes up to -14.
  EXPECT_EQ(common::tax_cents(1, 200, 0, rate), 15);
  EXPECT_EQ(common::tax_cents(-1, 200, 0, rate), -14);
  EXPECT_EQ(common::tax_cents(4, 102, 0, rate), 30);
  EXPECT_EQ(common::tax_cents(3, 1000, 10, common::percent_rate("5")), 135);
  // The exact tax is 471249995287.5, a half at a size where a small error in the product would
  // change the result.
  EXPECT_EQ(common::tax_cents(65000, 99999999, 0, rate), 471249995288);
}

// A plain decimal text becomes its digits over a power of ten for its decimals, so 6.875 is 6875
// over 1000 with nothing rounded. Blanks around it do not count, and an empty text is a rate of
// zero.
TEST(MoneyRounding, TheTaxRateIsTheConfigurationTextExactly) {
  struct Case {
    const char* text;
    common::PercentRate rate;
  };
  for (const Case& c :
       {Case{"5", {5, 1}}, Case{" 7.25 ", {725, 100}}, Case{".5", {5, 10}}, Case{"6.875", {6875, 1000}},
        Case{"0", {0, 1}}, Case{"", {0, 1000000}}, Case{"1E1", {1000000, 1000000}}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(common::percent_rate(c.text), c.rate);
  }
  EXPECT_EQ(common::percent_rate("7.25").percent(), 7.25);
}

}  // namespace
