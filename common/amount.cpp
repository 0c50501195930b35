#include "common/amount.h"

#include <cmath>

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

}  // namespace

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
