// Amounts on screens and in reports: whole cents shown with a decimal
// point, thousands commas and a sign column at the right, right-aligned in
// their field, or the overflow mark when they do not fit.
#pragma once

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

// The text of a number without its sign position, for numbers written
// without blanks (screen ids, numbered file names, version texts): "12",
// "1.5", "-3".
std::string plain_number_text(double value);
std::string plain_number_text_single(float value);

}  // namespace common
