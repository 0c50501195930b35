// Amounts on screens and in reports: whole cents shown with a decimal
// point, thousands commas and a sign column at the right, right-aligned in
// their field, or the overflow mark when they do not fit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// The largest amount the formatter can show: 999,999,999.99.
inline constexpr double largest_amount_cents = 99999999999.0;
// Width of the fixed form used by the journal reports and the ledger posting.
inline constexpr int amount_fit_width = 15;
// Shown instead of an amount that is above its limit or does not fit.
inline constexpr std::string_view amount_overflow_mark = "**** ";

// The formatter's request: amounts above `limit` show the overflow mark;
// the text is right-aligned in `width` characters behind `prefix`.
struct AmountField {
  double limit = largest_amount_cents;
  int width = amount_fit_width;
  std::string prefix;
};

// The uncut text of an amount in cents, rounded to whole cents: ".05 ",
// "  1.23 ", "123.45-", "  1,234.56 ", "999,999,999.99 "; the overflow mark
// when the amount is above `limit` or has more than eleven digits.
std::string amount_text(double amount_cents, double limit = largest_amount_cents);

// `prefix` + the text right-aligned in `width` characters. When the field is
// too narrow for a digit or the sign of the amount, the overflow mark is
// shown instead (cut to the width like any text): a cut amount would read as
// a smaller number. Leading blanks are cut freely.
std::string format_amount(double amount_cents, const AmountField& field);
std::string format_amount(double amount_cents, double limit, int width, std::string_view prefix = {});

// The fixed form: `prefix` + the text right-aligned in 15 characters.
std::string format_amount_fit(std::string_view prefix, double amount_cents,
                              double limit = largest_amount_cents);
// The same without a prefix, in the caller's room (nothing allocated), for
// amounts printed by the thousand.
using AmountFitChars = std::array<char, amount_fit_width>;
std::string_view format_amount_fit(AmountFitChars& out, double amount_cents,
                                   double limit = largest_amount_cents);

// ---- money rounding ----
//
// Every invoice amount that is taken to whole cents (a discounted price, a
// line's sales tax, a department's net sales, a return) is worked out here
// once, on whole numbers: quantities in units, prices in cents, discounts in
// hundredths of a percent and the tax rate as the exact decimal the
// configuration holds. The result is the nearest whole cent, halves going
// up also for negative amounts (-445.5 is -445). Working in binary fractions
// instead puts 3 x 1.50 less 1 % (445.5) a hair below the half on one path
// and on it on another, and the running total, the department totals and
// the journal then differ by a cent.

// A percentage held exactly: numerator / denominator percent, the
// denominator a power of ten ("7.25" is 725 / 100).
struct PercentRate {
  int64_t numerator = 0;
  int64_t denominator = 1;
  double percent() const { return double(numerator) / double(denominator); }
  bool operator==(const PercentRate&) const = default;
};
// The rate of a decimal text: blanks around it, an optional sign, digits
// with at most one point ("7.25", " 5", ".5"). Any other text is taken by
// the run-time's number conversion and held to a millionth of a percent.
PercentRate percent_rate(std::string_view text);

// nearest(quantity x unit_cents x (100 - discount) / 100): the net amount
// of `quantity` units at `unit_cents` less a discount in percent with two
// decimals. Quantity and price are whole numbers.
double discounted_cents(double quantity, double unit_cents, double discount_percent);
// nearest(quantity x unit_cents x (100 - discount) / 100 x rate / 100): the
// sales tax of the same amount.
double tax_cents(double quantity, double unit_cents, double discount_percent, const PercentRate& rate);

// The text of a number without its sign position, for numbers written
// without blanks (screen ids, numbered file names, version texts): "12",
// "1.5", "-3".
std::string plain_number_text(double value);
std::string plain_number_text_single(float value);

}  // namespace common
