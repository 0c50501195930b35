// C03FST: the income statements by department, consolidated, or all of
// them, from the income and expense accounts of the ledger.
#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/record_access.h"
#include "common/report_line.h"
#include "reports/financial_statements.h"
#include "reports/inventory_listings.h"

namespace reports {
namespace {

using common::Report;
using common::ReportLine;

constexpr double first_income_number = 999;
// Serves twice: as the lowest class that can open the range of accounts, and as the class whose
// amounts set_up_income_statement turns round in sign.
constexpr int income_class = 4;
constexpr int max_range_entries = 500;
// Sections 1 to 5 have fixed places in the arithmetic of the statement; headings past the fifth
// get sections 6 and up.
constexpr int last_section = 5;
constexpr size_t caption_width = 30;
constexpr size_t total_label_width = 29;

// Columns of an income statement line.
constexpr int account_name_column = 3;
constexpr int label_column = 1;
constexpr int current_end_column = 44;
// Five columns past the amount, just enough for the widest percentage, "999.9".
constexpr int current_percent_end_column = 49;
constexpr int year_end_column = 66;
constexpr int year_percent_end_column = 73;
constexpr std::string_view single_rule = "-----------";
constexpr std::string_view double_rule = "===========";

// Counted in tenths of a percent, so the largest figure percent_text prints is 999.9.
constexpr double percent_limit = 9999;

}  // namespace

// A negative amount comes back from format_amount with its minus sign at the end. The sign is
// dropped, the last blank before the digits becomes the opening parenthesis and a closing one is
// added, so "   12.34-" turns into "  (12.34)" at the same length.
std::string statement_amount_text(double cents) {
  std::string text = common::format_amount(cents, common::largest_amount_cents, common::amount_fit_width);
  if (text.empty() || text.back() != '-') return text;
  text.pop_back();
  const size_t blank = text.rfind(' ');
  // Eleven digits leave no blank for the parenthesis: the text grows by one
  // rather than lose a digit.
  if (blank == std::string::npos) return "(" + text + ")";
  text[blank] = '(';
  return text + ")";
}

// Works in tenths of a percent: 250 of 1000 gives 250 and prints "25.0", while 5 of 1000 gives 5
// and prints ".5" without a leading zero. The sign is lost, so -250 of 1000 also prints "25.0".
std::string percent_text(double value, double base) {
  if (base == 0) return "***";
  const double p = std::floor(std::fabs(value / base) * 1000 + 0.5);
  // The negated test also catches a NaN, which would pass a plain "greater than", and keeps lround
  // to small numbers.
  if (!(p <= percent_limit)) return "***";
  const long n = std::lround(p);
  return (n >= 10 ? std::to_string(n / 10) : std::string()) + "." + std::to_string(n % 10);
}

// The department is the fourth digit of the account number. The text of a positive number starts
// with a blank, so " 4015" and " 4015.2" both have '5' at index 4. A shorter number gives its last
// character, 9 for 999. Anything but a digit counts as department 0, which keeps the result a
// valid index for department_counts_.
int department_digit(double number) {
  const std::string text = numeric_text(number);
  const char c = text.size() >= 5 ? text[4] : text.back();
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string FinancialStatements::department_title() const {
  if (selection_ == consolidated) return "Consolidated Statement";
  if (selection_ == all_departments) return "All Departments";
  return "Department" + numeric_text(selection_);
}

// Copies the income and expense part of the ledger into range_ once, so that the statements can be
// totalled and printed from memory. Headings and accounts stay in ledger order, because
// print_statement finds the section of an account by counting the headings before it.
void FinancialStatements::set_up_income_statement() {
  range_.clear();
  department_counts_.fill(0);
  captions_.assign(size_t(last_section) + 1, std::string());
  int headings = 0;
  bool in_range = false;
  for (int p = 1; p < section_start(common::ledger_section::customers); ++p) {
    const common::LedgerRecord r = record_at(p);
    if (!in_range) {
      // The two tests only find the start of the range. From there on entries are taken whatever
      // their number or class.
      if (r.number < first_income_number || r.class_or_address < income_class) continue;
      in_range = true;
    }
    // The tables hold 500 entries of the range; accounts beyond are left out.
    if (int(range_.size()) >= max_range_entries) break;
    RangeEntry e;
    e.number = r.number;
    // An odd index key marks a heading, an even one an account.
    e.heading = index_entry(p).key % 2 != 0;
    e.position = p;
    if (e.heading) {
      // Every heading opens a section of its own: a chart with more than
      // five headings prints the later ones as further sections, each with
      // its own caption and total.
      std::string caption = r.name.substr(0, caption_width);
      caption.resize(caption_width, ' ');
      // captions_ starts with slots 0 to 5, so the sixth heading is pushed to index 6 and the
      // index still equals the section number.
      if (++headings > last_section)
        captions_.push_back(caption);
      else
        captions_[size_t(headings)] = caption;
    } else if (r.number != income_transfer_account_) {
      // Below journal state 2 the period amount is left out of both columns, and the year to date
      // is the balance forward alone.
      e.current = journal_state_ < 2 ? 0 : r.period_amount;
      e.year_to_date = r.balance_forward + e.current;
      e.income = r.class_or_address == income_class;
      // Income is held with the opposite sign to expenses. Turning it round makes ordinary income
      // positive, so that both kinds print and add up as positive figures.
      if (e.income) {
        e.current = -e.current;
        e.year_to_date = -e.year_to_date;
      }
      e.digit = department_digit(r.number);
      ++department_counts_[size_t(e.digit)];
      // The slot after the ten digits counts the accounts of all departments together.
      ++department_counts_[consolidated];
    }
    range_.push_back(e);
  }
  // Net income follows section 5 or the last heading, whichever is later. Slot 0 of sums_ takes
  // accounts that stand before the first heading.
  net_income_section_ = std::max(headings, last_section);
  sums_.assign(size_t(net_income_section_) + 1, SectionSums{});
  const auto digits_with_accounts = std::count_if(
      department_counts_.begin(), department_counts_.begin() + consolidated, [](int n) { return n > 0; });
  // With accounts in one department at most, its own statement would only repeat the consolidated
  // one. Clearing the counts leaves print_income_statements with the consolidated statement alone.
  if (selection_ == all_departments && digits_with_accounts <= 1) {
    std::fill(department_counts_.begin(), department_counts_.begin() + consolidated, 0);
    suppress_consolidated_line_ = true;
  }
}

void FinancialStatements::print_income_statements(Report& report) {
  std::vector<int> order;
  if (selection_ < consolidated) {
    // A single department without accounts leaves the order empty, and nothing prints.
    if (department_counts_[size_t(selection_)] > 0) order.push_back(selection_);
  } else {
    if (selection_ == all_departments)
      for (int d = 0; d < consolidated; ++d)
        if (department_counts_[size_t(d)] > 0) order.push_back(d);
    // The consolidated statement has to come last, because merge_account_families changes the
    // amounts in range_ that the department statements need.
    order.push_back(consolidated);
  }
  for (int d : order) {
    department_ = d;
    const bool printed = print_statement(report, d);
    // A false result means that no page was begun, so there is none to finish.
    if (printed) report.finish_page();
    if (report.flushed()) return;
    if (report.stopped()) {
      // END stops this statement only: the next one prints with the
      // printer ID line at its foot again.
      report.engine().set_terminated_notice(printer_id_line_);
      report.engine().clear_operator_state();
    }
  }
}

// Adds accounts that differ only in the last digit of their whole number into the first of them.
// With several departments 4010, 4011 and 4012 share family 401: their amounts end up in 4010, and
// the other two go to zero and drop out of the statement. It can't be undone, and merged_ keeps it
// from being started twice.
void FinancialStatements::merge_account_families() {
  merged_ = true;
  const auto digits_with_accounts = std::count_if(
      department_counts_.begin(), department_counts_.begin() + consolidated, [](int n) { return n > 0; });
  if (digits_with_accounts <= 1) return;
  for (size_t i = 0; i < range_.size(); ++i) {
    RangeEntry& first = range_[i];
    // A number with a fraction can't lead a family, but it can be added to the whole number ahead
    // of it.
    if (first.number != std::floor(first.number)) continue;
    const double family = std::floor(first.number / 10);
    size_t j = i + 1;
    for (; j < range_.size() && std::floor(range_[j].number / 10) == family; ++j) {
      first.current += range_[j].current;
      first.year_to_date += range_[j].year_to_date;
      range_[j].current = 0;
      range_[j].year_to_date = 0;
    }
    // Goes on with the first entry after the family, as the loop adds one.
    i = j - 1;
  }
}

// Goes through range_ twice: first to total the sections, since each percentage and the computed
// lines need finished sums, then to print. False means that there was nothing to print; true means
// that a page was asked for, even if the operator then cut the statement short.
bool FinancialStatements::print_statement(Report& report, int department) {
  if (department == consolidated && !merged_) merge_account_families();
  const auto taken = [&](const RangeEntry& e) {
    // An account with zero in both columns is neither counted nor printed.
    return !(e.current == 0 && e.year_to_date == 0) && (department >= consolidated || e.digit == department);
  };
  std::fill(sums_.begin(), sums_.end(), SectionSums{});
  int section = 0;
  for (const RangeEntry& e : range_) {
    if (e.heading) {
      ++section;
      continue;
    }
    if (!taken(e)) continue;
    SectionSums& s = sums_[size_t(section)];
    ++s.count;
    s.current += e.current;
    s.year_to_date += e.year_to_date;
    s.net_current += e.income ? e.current : -e.current;
    s.net_year_to_date += e.income ? e.year_to_date : -e.year_to_date;
  }
  if (std::all_of(sums_.begin(), sums_.end(),
                  [](const SectionSums& s) { return s.current == 0 && s.year_to_date == 0; }))
    return false;

  // Each statement numbers its pages from the start.
  report.engine().set_page_number(0);
  if (!report.page_break()) return true;
  section = 0;
  int printed = 0;
  for (const RangeEntry& e : range_) {
    if (e.heading) {
      // A heading first closes the section before it. For the first heading that is section 0,
      // which has no caption or computed line.
      if (!close_section(report, section, printed)) return true;
      ++section;
      printed = 0;
      continue;
    }
    if (!taken(e) || e.number == income_transfer_account_) continue;
    // The caption waits for the first account that prints, so a section without one shows no
    // caption.
    if (printed == 0) {
      ReportLine c;
      c.place_at_column(label_column, captions_[size_t(section)]);
      if (!report.keep_together(2) || !report.blank() || !report.line(c)) return true;
    }
    const std::string name = common::read_ledger_record_at(rt(), index_entry(e.position).record).name;
    if (!amount_line(report, account_name_column, name, e.current, e.year_to_date)) return true;
    ++printed;
  }
  if (!close_section(report, section, printed)) return true;
  // A chart with fewer than five sections still ends with Net Income.
  if (section != net_income_section_) net_income_lines(report);
  return true;
}

bool FinancialStatements::amount_line(Report& report, int column, std::string_view label, double current,
                                      double year_to_date) {
  ReportLine l;
  l.place_at_column(column, label);
  l.place_right_aligned(current_end_column, statement_amount_text(current));
  // Both percentages take the total of section 1 as their base, each in its own column; a zero
  // total gives asterisks.
  l.place_right_aligned(current_percent_end_column, percent_text(current, sums_[1].current));
  l.place_right_aligned(year_end_column, statement_amount_text(year_to_date));
  l.place_right_aligned(year_percent_end_column, percent_text(year_to_date, sums_[1].year_to_date));
  return report.line(l);
}

namespace {
bool rules(Report& report, std::string_view rule) {
  ReportLine l;
  l.place_right_aligned(current_end_column, rule);
  l.place_right_aligned(year_end_column, rule);
  return report.line(l);
}
}  // namespace

bool FinancialStatements::close_section(Report& report, int section, int printed) {
  const SectionSums& s = sums_[size_t(section)];
  if (printed > 0) {
    // The seven characters of " Total " leave room for the first 22 of the caption.
    const std::string label = (" Total " + captions_[size_t(section)]).substr(0, total_label_width);
    if (!report.keep_together(2) || !rules(report, single_rule) ||
        !amount_line(report, label_column, label, s.current, s.year_to_date))
      return false;
  }
  const SectionSums &s1 = sums_[1], &s2 = sums_[2], &s3 = sums_[3];
  // With sections of 1000, 400 and 350, section 2 ends with a Gross Profit of 600 and section 3
  // with an Operating Income of 250. When the accounts for such a line are absent, a blank line
  // takes its place.
  switch (section) {
    case 2:
      if (s1.count > 0 && s2.count > 0)
        return computed_line(report, "Gross Profit", s1.current - s2.current,
                             s1.year_to_date - s2.year_to_date);
      return report.blank();
    case 3: {
      if (s3.count == 0) return report.blank();
      const double current = s1.current - s2.current - s3.current;
      return computed_line(report, current < 0 ? "Operating Income (Loss)" : "Operating Income", current,
                           s1.year_to_date - s2.year_to_date - s3.year_to_date);
    }
    default:
      return section == net_income_section_ ? net_income_lines(report) : true;
  }
}

bool FinancialStatements::computed_line(Report& report, std::string_view label, double current,
                                        double year_to_date) {
  // Checked for two lines; the blank line after them stays on the page.
  return report.group(2, [&] {
    return rules(report, single_rule) && amount_line(report, label_column, label, current, year_to_date) &&
           report.blank();
  });
}

// The first five sections have fixed signs: 1000 - 400 - 350 + 50 - 20 gives 280. Later sections
// have no set meaning, so they add their net sums, in which each account counts as income or
// expense by its own class.
bool FinancialStatements::net_income_lines(Report& report) {
  const auto net = [&](auto field, auto net_field) {
    double value = field(sums_[1]) - field(sums_[2]) - field(sums_[3]) + field(sums_[4]) - field(sums_[5]);
    for (size_t k = size_t(last_section) + 1; k < sums_.size(); ++k) value += net_field(sums_[k]);
    return value;
  };
  const double current =
      net([](const SectionSums& s) { return s.current; }, [](const SectionSums& s) { return s.net_current; });
  const double year_to_date = net([](const SectionSums& s) { return s.year_to_date; },
                                  [](const SectionSums& s) { return s.net_year_to_date; });
  return report.keep_together(3) && rules(report, single_rule) &&
         amount_line(report, label_column, current < 0 ? "Net Income (Loss)" : "Net Income", current,
                     year_to_date) &&
         rules(report, double_rule);
}

}  // namespace reports
