// C03ANL: the figures, margins, ranking and printed lines of the sales
// analysis.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "common/amount.h"
#include "common/report_line.h"
#include "platform/numbers.h"
#include "platform/year_window.h"
#include "reports/inventory_listings.h"
#include "reports/sales_analysis.h"

namespace reports::analysis {
namespace {

// The bounds apply to the floored margin before it becomes an int, so the conversion never meets a
// value outside the int range.
constexpr int lowest_margin = -32767;
constexpr int highest_margin = 32767;
constexpr int report_width = 72;

// These columns serve both figure lines of a row. The 15 columns of an amount from cost_column end
// at 47, directly before sales_column at 48, so changing the width means moving the columns as
// well.
constexpr int units_column = 26;
constexpr int cost_column = 33;
constexpr int sales_column = 48;
constexpr int margin_column = 70;
constexpr int description_column = 9;
constexpr int amount_width = 15;

constexpr std::array<std::string_view, 12> month_names = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                          "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                          "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};

// Amounts well inside the range where a double holds every whole number.
constexpr double exact_limit = 1e15;

// NaN fails the first test and infinity the second, so a value that passes can be converted to
// int64_t, and 100 times the difference of two such values stays below 2e17 and fits too.
bool whole_and_small(double x) { return std::floor(x) == x && std::fabs(x) < exact_limit; }

// floor(a / b) for b != 0.
int64_t floor_div(int64_t a, int64_t b) {
  // Integer division cuts towards zero, so a quotient with a remainder and operands of different
  // sign is one too high: -10000 / 300 gives -33 and becomes -34.
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::string amount(double cents) {
  return common::format_amount(cents, common::largest_amount_cents, amount_width);
}

}  // namespace

std::optional<AnalysisKind> analysis_kind(int option_number) {
  switch (option_number) {
    case 1:
    case 99:
      return AnalysisKind::by_item;
    case 2:
      return AnalysisKind::by_category;
    case 3:
      return AnalysisKind::by_department;
    default:
      return std::nullopt;
  }
}

// Only adds and never resets, so each group has to start from a fresh SalesFigures; a single item
// is the sum of one.
void SalesFigures::add(const common::Item& item) {
  units_ptd += float(item.a.units_sold_ptd);
  units_ytd += item.a.units_sold_ytd;
  cost_ptd += item.b.cost_of_sales_ptd;
  cost_ytd += item.b.cost_of_sales_ytd;
  sales_ptd += item.b.sales_ptd;
  sales_ytd += item.b.sales_ytd;
}

int sales_margin(double cost, double sales, float units) {
  // Leaving here on zero sales also keeps den from being 0 in the whole-cent branch.
  if (sales == 0 || units < 0) return 0;
  double margin = 0;
  if (whole_and_small(cost) && whole_and_small(sales)) {
    // Whole cents: 100 x (sales - cost) / sales, cut down exactly, so that
    // a margin of exactly 93 is never shown as 92 for a binary fraction.
    int64_t num = 100 * (int64_t(sales) - int64_t(cost));
    // Cost 200 and sales 300 give 10000 / 300, shown as 33; cost 400 and sales 300 give -10000 /
    // 300, shown as -34.
    int64_t den = int64_t(sales);
    margin = double(floor_div(num, den));
  } else {
    margin = std::floor(100 - cost / sales * 100);
  }
  // Written as a negated comparison so that a NaN margin also ends here instead of reaching the
  // int conversion.
  if (!(margin >= lowest_margin)) return lowest_margin;
  if (margin > highest_margin) return highest_margin;
  return int(margin);
}

int period_margin(const SalesFigures& f) { return sales_margin(f.cost_ptd, f.sales_ptd, f.units_ptd); }
int year_margin(const SalesFigures& f) { return sales_margin(f.cost_ytd, f.sales_ytd, f.units_ytd); }

// Sorts in place through a max-heap: margins 10, 40, 25 become the heap 40, 10, 25, then 25, 10,
// 40 and at last 10, 25, 40. The highest margin stands last, so printing highest first means
// reading the table from its end.
void heapsort_by_margin(std::vector<RankingRow>& rows) {
  const size_t n = rows.size();
  // With no rows, n - 1 below would wrap round to a huge unsigned value.
  if (n < 2) return;
  // Sift row `root` down within rows 0 .. end - 1.
  const auto sift_down = [&rows](size_t root, size_t end) {
    for (;;) {
      size_t child = 2 * root + 1;
      if (child >= end) return;
      // Takes the larger child, so that the row moved up is not below its other child. The bound
      // `end` keeps rows already sorted behind the heap out of the comparison.
      if (child + 1 < end && rows[child].margin < rows[child + 1].margin) ++child;
      if (!(rows[root].margin < rows[child].margin)) return;
      std::swap(rows[root], rows[child]);
      root = child;
    }
  };
  // Build the heap from the middle down, then move the largest to the end.
  for (size_t i = n / 2; i-- > 0;) sift_down(i, n);
  // Rows from `end` onwards are final; each round adds the largest remaining row in front of them
  // and repairs the shortened heap from its root.
  for (size_t end = n - 1; end > 0; --end) {
    std::swap(rows[0], rows[end]);
    sift_down(0, end);
  }
}

std::string period_date_text(double yymmdd) {
  // The key is split as YYYYMMDD: 20260305 gives year 2026, month 202603 % 100 = 3 and day 5.
  const int64_t digits = plat::posting_date_key(std::floor(yymmdd));
  const int64_t year = digits / 10000;
  const auto month = int((digits / 100) % 100);
  const int64_t day = digits % 100;
  // A month outside the table gives no name rather than a text from past it.
  const std::string name = month >= 1 && month <= 12 ? std::string(month_names[size_t(month - 1)]) : "";
  return name + " " + std::to_string(day) + ", " + std::to_string(year);
}

std::string analysis_title(AnalysisKind kind, int journal_state) {
  std::string title = "I/C-Sales Analysis ";
  switch (kind) {
    case AnalysisKind::by_item:
      title += "By Item Number";
      break;
    case AnalysisKind::by_category:
      title += "By Category";
      break;
    case AnalysisKind::by_department:
      title += "By Department";
      break;
  }
  if (journal_state == 1) title += "-Unposted";
  return title;
}

std::vector<std::string> column_heading_lines(AnalysisKind kind) {
  std::string label;
  switch (kind) {
    case AnalysisKind::by_item:
      label = "Item #  Description";
      break;
    case AnalysisKind::by_category:
      label = "Category Code      ";
      break;
    case AnalysisKind::by_department:
      label = "Department         ";
      break;
  }
  // Each label is 19 characters long and so ends right before the text placed at column 20.
  // "Description" begins at column 9 and the 25 blanks put the first PTD at column 26, matching
  // description_column and units_column.
  common::ReportLine l;
  l.place_at_column(1, label);
  l.place_at_column(20, "     Turns              Cost         Sales     Margin");
  return {"",
          std::string(25, ' ') + "PTD                PTD          PTD        PTD",
          std::string(25, ' ') + "YTD                YTD          YTD        YTD",
          l.text(),
          std::string(report_width, '-'),
          ""};
}

// The first line carries the label and the period figures, the second only the year-to-date
// figures in the same columns. Between columns 9 and 25 a description has 17 characters before the
// units begin.
std::array<std::string, 2> figure_lines(std::string_view label, std::string_view description,
                                        const SalesFigures& f) {
  common::ReportLine one;
  one.place_at_column(1, label);
  if (!description.empty()) one.place_at_column(description_column, description);
  one.place_at_column(units_column, single_numeric_text(f.units_ptd));
  one.place_at_column(cost_column, amount(f.cost_ptd));
  one.place_at_column(sales_column, amount(f.sales_ptd));
  one.place_at_column(margin_column, numeric_text(period_margin(f)));
  common::ReportLine two;
  two.place_at_column(units_column, single_numeric_text(f.units_ytd));
  two.place_at_column(cost_column, amount(f.cost_ytd));
  two.place_at_column(sales_column, amount(f.sales_ytd));
  two.place_at_column(margin_column, numeric_text(year_margin(f)));
  return {one.text(), two.text()};
}

std::string single_numeric_text(float value) {
  std::string text = plat::number_text_single(value);
  // Only one blank is removed, and the leading one that stands for a plus sign stays. The empty
  // test is needed because back() must not be called on an empty string.
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace reports::analysis
