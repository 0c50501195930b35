// The price labels of C03FRM: item number and description, the label date
// and the unit cost in the company's price-label code (each digit replaced
// by a letter of the code word) and the list price in plain figures.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace entry {

// Each character of `text` as a letter of `code_word`: digit k (1..9) is
// letter k, digit 0 and any character that is not a digit letter 10.
std::string price_code(std::string_view text, std::string_view code_word);
// The label date MM/DD/YY coded from its six digits.
std::string coded_label_date(std::string_view mmddyy, std::string_view code_word);
// A cost in cents coded as its whole number.
std::string coded_cost(double cents, std::string_view code_word);

// The average unit cost of an item's layers: nearest(sum qty*cost / sum qty)
// over the layers holding a quantity; 0 when none does.
double average_layer_cost(const std::array<double, 3>& qty, const std::array<double, 3>& cost);

struct LabelItem {
  int item_number = 0;
  std::string description;
  double list_price = 0;  // cents
  double unit_cost = 0;   // cents
};

// The six printed lines of one label.
std::vector<std::string> label_lines(const LabelItem& item, std::string_view label_date,
                                     std::string_view code_word);
// The test label of the alignment: a blank line and five pattern lines.
std::vector<std::string> label_alignment_lines();

}  // namespace entry
