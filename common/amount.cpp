#include "common/amount.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "common/parse_number.h"
#include "platform/numbers.h"

namespace common {

namespace {

// Amounts of 1e11 cents and more have more than eleven digits.
constexpr double first_overflowing_amount = 1e11;

// The longest text: "999,999,999.99-".
using AmountChars = std::array<char, 16>;

// The text of amount_text() in `out`; returns its length. The digits come
// straight from the whole number of cents: the amount has been rounded to
// whole cents and is below 1e11, so its number text is its digits.
size_t amount_chars(AmountChars& out, double amount_cents, double limit) {
  const auto mark = [&] {
    std::copy(amount_overflow_mark.begin(), amount_overflow_mark.end(), out.begin());
    return amount_overflow_mark.size();
  };
  if (!std::isfinite(amount_cents) || amount_cents > limit) return mark();
  const double rounded = std::floor(amount_cents + 0.5);
  const double magnitude = std::fabs(rounded);
  if (!(magnitude < first_overflowing_amount)) return mark();
  // The digits and the sign column, right-aligned in `padded`.
  std::array<char, 12> padded;
  padded.fill(' ');
  size_t at = padded.size() - 1;
  padded[at] = rounded < 0 ? '-' : ' ';
  auto n = uint64_t(magnitude);
  size_t d = 0;
  do {
    padded[--at] = char('0' + n % 10);
    n /= 10;
    ++d;
  } while (n != 0);
  const char* digits = padded.data() + at;  // d digits and the sign column
  size_t len = 0;
  if (d <= 2) {
    out[len++] = '.';
    if (d == 1) out[len++] = '0';
    for (size_t i = 0; i <= d; ++i) out[len++] = digits[i];
    return len;
  }
  // Groups of three from the right: the last holds two digits and the sign
  // column, behind the point; the others are joined by commas.
  const size_t padded_width = d <= 5 ? 6 : d <= 8 ? 9 : 12;
  const char* first = padded.data() + padded.size() - padded_width;
  const size_t groups = padded_width / 3;
  for (size_t g = 0; g < groups; ++g) {
    if (g > 0) out[len++] = g + 1 == groups ? '.' : ',';
    for (size_t i = 0; i < 3; ++i) out[len++] = first[3 * g + i];
  }
  return len;
}

// Products of a price, a quantity, a discount and a rate pass 2^63; the
// quotient is taken on 128-bit whole numbers.
__extension__ typedef __int128 Wide;

// floor(n / d) + (the rest at least half of d): nearest(n / d) for d > 0,
// halves up whatever the sign.
Wide nearest_quotient(Wide n, Wide d) {
  const Wide twice = 2 * n + d;
  const Wide q = twice / (2 * d);
  return (twice % (2 * d) != 0 && twice < 0) ? q - 1 : q;
}

Wide whole(double value) { return Wide(std::llround(value)); }

// The discount as hundredths of a percent, the way the line holds it.
Wide discount_hundredths(double discount_percent) { return whole(discount_percent * 100); }

constexpr Wide hundredths_per_whole = 10000;  // 100 % in hundredths
constexpr int64_t fallback_denominator = 1000000;

}  // namespace

PercentRate percent_rate(std::string_view text) {
  size_t a = 0;
  size_t b = text.size();
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  std::string_view t = text.substr(a, b - a);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  PercentRate rate;
  bool point = false;
  bool digits = false;
  bool exact = !t.empty();
  for (char c : t) {
    if (c == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && rate.numerator < 100000000000LL &&
               rate.denominator < 100000000LL) {
      rate.numerator = rate.numerator * 10 + (c - '0');
      if (point) rate.denominator *= 10;
      digits = true;
    } else {
      exact = false;
      break;
    }
  }
  if (!exact || !digits) {
    const double value = parse_number(text);
    return PercentRate{std::llround(value * fallback_denominator), fallback_denominator};
  }
  if (negative) rate.numerator = -rate.numerator;
  return rate;
}

double discounted_cents(double quantity, double unit_cents, double discount_percent) {
  const Wide n =
      whole(quantity) * whole(unit_cents) * (hundredths_per_whole - discount_hundredths(discount_percent));
  return double(nearest_quotient(n, hundredths_per_whole));
}

double tax_cents(double quantity, double unit_cents, double discount_percent, const PercentRate& rate) {
  const Wide n = whole(quantity) * whole(unit_cents) *
                 (hundredths_per_whole - discount_hundredths(discount_percent)) * Wide(rate.numerator);
  return double(nearest_quotient(n, hundredths_per_whole * 100 * Wide(rate.denominator)));
}

std::string amount_text(double amount_cents, double limit) {
  AmountChars chars;
  return std::string(chars.data(), amount_chars(chars, amount_cents, limit));
}

std::string format_amount(double amount_cents, double limit, int width, std::string_view prefix) {
  const size_t field = width > 0 ? size_t(width) : 0;
  AmountChars chars;
  std::string_view text(chars.data(), amount_chars(chars, amount_cents, limit));
  if (text.size() > field) {
    // Only blanks may be cut off; a lost digit or sign would show another number.
    const size_t cut = text.size() - field;
    if (text.find_first_not_of(' ') < cut) text = amount_overflow_mark;
    if (text.size() > field) text.remove_prefix(text.size() - field);
  }
  std::string out;
  out.reserve(prefix.size() + field);
  out += prefix;
  out.append(field - text.size(), ' ');
  out += text;
  return out;
}

std::string format_amount(double amount_cents, const AmountField& field) {
  return format_amount(amount_cents, field.limit, field.width, field.prefix);
}

std::string format_amount_fit(std::string_view prefix, double amount_cents, double limit) {
  return format_amount(amount_cents, limit, amount_fit_width, prefix);
}

std::string_view format_amount_fit(AmountFitChars& out, double amount_cents, double limit) {
  // Every text of amount_chars() fits the 15 characters: nothing is cut.
  AmountChars chars;
  const size_t length = std::min(amount_chars(chars, amount_cents, limit), out.size());
  const size_t blanks = out.size() - length;
  std::fill_n(out.begin(), blanks, ' ');
  std::copy_n(chars.begin(), length, out.begin() + std::ptrdiff_t(blanks));
  return std::string_view(out.data(), out.size());
}

std::string plain_number_text(double value) { return plat::number_digits_double(value); }

std::string plain_number_text_single(float value) { return plat::number_digits_single(value); }

}  // namespace common
