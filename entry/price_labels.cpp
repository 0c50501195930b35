/*
 * Builds the text lines of a printed price label from an item and a date. The item number and list
 * price are printed as they stand, while the date and the unit cost both pass through one
 * digit-to-letter coder, so they are read with the same code word. The averaging of cost layers
 * stands apart and feeds no other function here.
 */
#include "entry/price_labels.h"

#include <cmath>

#include "common/amount.h"
#include "common/report_line.h"
#include "entry/document_forms.h"

namespace entry {

// With the code word ABCDEFGHIJ, "105" gives "AJE".
std::string price_code(std::string_view text, std::string_view code_word) {
  std::string coded;
  for (char c : text) {
    int d = (c >= '0' && c <= '9') ? c - '0' : 0;
    if (d == 0) d = 10;
    // A short code word gives a blank for its missing letters.
    coded += size_t(d) <= code_word.size() ? code_word[size_t(d - 1)] : ' ';
  }
  return coded;
}

std::string coded_label_date(std::string_view mmddyy, std::string_view code_word) {
  std::string digits;
  for (char c : mmddyy) {
    if (c != '/') digits += c;
  }
  return price_code(digits, code_word);
}

// The sign is dropped after rounding, because a minus would be coded as letter 10.
std::string coded_cost(double cents, std::string_view code_word) {
  return price_code(common::plain_number_text(std::fabs(std::floor(cents + 0.5))), code_word);
}

double average_layer_cost(const std::array<double, 3>& qty, const std::array<double, 3>& cost) {
  double value = 0;
  double units = 0;
  for (size_t k = 0; k < 3; ++k) {
    if (qty[k] == 0) continue;
    value += qty[k] * cost[k];
    units += qty[k];
  }
  // Quantities that cancel out, such as 5 and -5, also end here and avoid a division by zero.
  if (units == 0) return 0;
  return std::floor(value / units + 0.5);
}

std::vector<std::string> label_lines(const LabelItem& item, std::string_view label_date,
                                     std::string_view code_word) {
  std::vector<std::string> lines;
  lines.emplace_back();
  common::ReportLine line;
  line.assign(number_text(item.item_number));
  line.place_right_aligned(25, item.description);
  lines.push_back(line.text());
  lines.push_back(std::string(10, ' ') + coded_label_date(label_date, code_word));
  line.assign(coded_cost(item.unit_cost, code_word));
  line.place_right_aligned(25, common::format_amount(item.list_price, form_amount_limit, 15));
  lines.push_back(line.text());
  lines.emplace_back();
  lines.emplace_back();
  return lines;
}

std::vector<std::string> label_alignment_lines() {
  std::vector<std::string> lines{""};
  for (int i = 0; i < 5; ++i) lines.emplace_back("**---ZEB SYSTEMS,INC.---**");
  return lines;
}

}  // namespace entry
