// C03ANL: the sales analysis, command 34 options 1 (by item number), 2 (by
// category), 3 (by department) and 99 (all three in turn). The period and
// year-to-date figures that the entry and posting programs keep in every
// item record (units sold, cost of sales, sales) are summed per item, per
// category or per department, ranked by year-to-date margin and printed
// highest margin first. Nothing is written but report lines, the record
// word of index entry 0 (the slot item reads by record go through) and the
// session bytes of the queue, so the index is marked as not loaded when the
// program ends.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_editor.h"
#include "common/item_file.h"
#include "common/item_index.h"
#include "common/module_program.h"
#include "common/report.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"

namespace reports {

namespace analysis {

enum class AnalysisKind { by_item = 1, by_category = 2, by_department = 3 };

// The analysis of command 34.n; 99 starts with option 1. None for others.
std::optional<AnalysisKind> analysis_kind(int option_number);

// Figures of one item or the sums of a group. Units are singles as the
// item keeps its year-to-date units; amounts are cents.
struct SalesFigures {
  float units_ptd = 0;
  float units_ytd = 0;
  double cost_ptd = 0;
  double cost_ytd = 0;
  double sales_ptd = 0;
  double sales_ytd = 0;

  void add(const common::Item& item);
};

// The margin in whole percent: 0 when sales are 0 or units are negative,
// else 100 - cost / sales x 100 cut down (towards minus infinity), held
// between -32767 and 32767.
int sales_margin(double cost, double sales, float units);
int period_margin(const SalesFigures& f);
int year_margin(const SalesFigures& f);

// One row of the ranking table: the year-to-date margin and the row's
// reference (record number, first record of a category, department).
struct RankingRow {
  int margin = 0;
  int reference = 0;
};
// Sorts by margin, ascending, with the heapsort of the schedules (rows of
// equal margin in no defined order).
void heapsort_by_margin(std::vector<RankingRow>& rows);

// "MARCH 5, 1986" from the posting date YYMMDD, its year read through the
// two-digit year window ("MARCH 5, 2026" from 260305); a date before
// 01/01/77 is taken as that day.
std::string period_date_text(double yymmdd);

// "I/C-Sales Analysis By Item Number", with "-Unposted" when the journal
// state is 1.
std::string analysis_title(AnalysisKind kind, int journal_state);
// The six column heading lines (blank lines as empty texts).
std::vector<std::string> column_heading_lines(AnalysisKind kind);
// The two figure lines of a row; `description` only by item.
std::array<std::string, 2> figure_lines(std::string_view label, std::string_view description,
                                        const SalesFigures& f);

// The run-time's text of a single without its trailing blank: " 12", "-3".
std::string single_numeric_text(float value);

}  // namespace analysis

class SalesAnalysis : public common::ModuleProgram {
 public:
  SalesAnalysis();

 protected:
  void main() override;

 private:
  // How one analysis ended.
  enum class RunEnd { printed, no_items, flushed };

  void set_up();
  void show_title_screen();
  void operator_keys_on();
  RunEnd run_analysis();

  // Collecting; false when the operator ended or flushed the report.
  bool collect_by_item(common::Report& report);
  bool collect_by_category();
  bool collect_by_department();
  void rank();
  void print_rows(common::Report& report);
  bool print_row(common::Report& report, const analysis::RankingRow& row);
  void page_heading(common::Report& report);

  // The figures of the category group that begins at `record`.
  analysis::SalesFigures category_group(int record, std::string* category);
  common::Item item_at_position(int position);
  common::Item item_at_record(int record);
  int item_count() const;
  int item_slot_count();

  [[noreturn]] void finish_program(bool next_is_ours);
  void move_queue_up();

  std::optional<common::FieldEditor> editor_;
  analysis::AnalysisKind kind_ = analysis::AnalysisKind::by_item;
  bool all_ = false;
  common::IndexBlockRef block_;

  std::string prefix_;
  std::string company_label_;
  std::string company_name_;
  std::string printer_id_line_;
  std::string period_date_;
  int department_count_ = 0;
  int journal_state_ = 0;
  common::StatusFile status_;
  common::SortBookmarks marks_;

  std::vector<analysis::RankingRow> rows_;
  std::vector<analysis::SalesFigures> department_sums_;
};

}  // namespace reports
