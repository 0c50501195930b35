#include "common/amount.h"

#include <cctype>
#include <cmath>

#include "common/parse_number.h"
#include "platform/numbers.h"

namespace common {

namespace {

constexpr size_t most_amount_digits = 11;

// Splits the padded digits (sign column included) into groups of three from
// the right: the last group holds two digits and the sign column, behind the
// point; the others are joined by commas.
std::string group_digits(const std::string& digits, size_t padded_width) {
  std::string padded(padded_width - digits.size(), ' ');
  padded += digits;
  std::string out;
  const size_t groups = padded_width / 3;
  for (size_t g = 0; g < groups; ++g) {
    if (g > 0) out += g + 1 == groups ? '.' : ',';
    out.append(padded, 3 * g, 3);
  }
  return out;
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
  if (!std::isfinite(amount_cents) || amount_cents > limit) return std::string(amount_overflow_mark);
  const double rounded = std::floor(amount_cents + 0.5);
  const bool negative = rounded < 0;
  std::string digits = plat::number_digits_double(std::fabs(rounded));
  if (digits.size() > most_amount_digits || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::string(amount_overflow_mark);
  const size_t d = digits.size();
  digits += negative ? '-' : ' ';
  if (d == 1) return ".0" + digits;
  if (d == 2) return "." + digits;
  if (d <= 5) return group_digits(digits, 6);
  if (d <= 8) return group_digits(digits, 9);
  return group_digits(digits, 12);
}

std::string format_amount(double amount_cents, const AmountField& field) {
  const size_t width = field.width > 0 ? size_t(field.width) : 0;
  std::string text = amount_text(amount_cents, field.limit);
  if (text.size() > width) {
    // Only blanks may be cut off; a lost digit or sign would show another number.
    const size_t cut = text.size() - width;
    if (text.find_first_not_of(' ') < cut) text = std::string(amount_overflow_mark);
    if (text.size() > width) text.erase(0, text.size() - width);
  }
  std::string out = field.prefix;
  out.append(width - text.size(), ' ');
  out += text;
  return out;
}

std::string format_amount(double amount_cents, double limit, int width, std::string_view prefix) {
  return format_amount(amount_cents, AmountField{limit, width, std::string(prefix)});
}

std::string format_amount_fit(std::string_view prefix, double amount_cents, double limit) {
  return format_amount(amount_cents, AmountField{limit, amount_fit_width, std::string(prefix)});
}

std::string plain_number_text(double value) { return plat::number_digits_double(value); }

std::string plain_number_text_single(float value) { return plat::number_digits_single(value); }

}  // namespace common
