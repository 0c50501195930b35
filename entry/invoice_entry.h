// C03SLE: the invoice program of command 13 "Enter Invoice Register".
// Invoices for customers or cash sales are taken one after another: the
// date (and the check that the daily invoice file holds invoices of that
// date only), the options menu, the customer and the invoice header, up to
// 50 lines costed from the items' layers, the totals per account with the
// sales tax and the amount tendered, and the acceptance. An accepted
// invoice writes its journal entries, rewrites its items, adds its cost of
// sales per department, may record backorders, may be kept for the daily
// invoice print and may be handed to the forms program for printing.
//
// The screens live in four files: invoice_entry.cpp (start, date,
// daily-invoice check, options, branch location and the end),
// invoice_lines.cpp (customer, header and lines) and invoice_posting.cpp
// (totals, acceptance, backorders, posting, daily invoice and hand-in);
// invoice_backorders.cpp turns a customer's backorders into a new invoice.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/amount.h"
#include "common/cost_files.h"
#include "common/item_file.h"
#include "entry/entry_program.h"

namespace entry {

inline constexpr int invoice_line_capacity = 50;
inline constexpr double invoice_quantity_limit = 65000;
inline constexpr double invoice_tax_limit = 9999999;
inline constexpr int invoice_discount_limit = 9999;  // hundredths of a percent
inline constexpr double backorder_quantity_cap = 32500;

// A typed quantity in whole units: the field editor gives hundredths for a
// text with a decimal point, and the fraction is cut ("12.7" is 12).
double typed_quantity(std::string_view text, double value);

// One line of an invoice.
struct InvoiceLine {
  int item_number = 0;
  double ordered = 0;     // whole units, negative for goods returned
  double sold = 0;        // the ordered quantity, at most the available one
  double list_price = 0;  // cents
  double discount = 0;    // percent, two decimals
  double tax = 0;         // cents
};

// The derived values of a line.
double net_unit_price(const InvoiceLine& line);
double line_extended_price(const InvoiceLine& line);
double line_total(const InvoiceLine& line);
double computed_line_tax(const InvoiceLine& line, const common::PercentRate& tax_rate);

class InvoiceEntry : public EntryProgram {
 public:
  InvoiceEntry();

 protected:
  void start() override;
  // One invoice cycle: from the date screen to the next invoice.
  void run_document() override;

 private:
  enum class Flow { go_on, back, restart };

  // ---- start, date, options, end (invoice_entry.cpp) ----
  void read_invoice_files();
  // The date screen and the daily-invoice check: back to the beginning of
  // the date screen is handled inside; ends the program on F1/F2.
  void take_date(bool from_year);
  void draw_date_screen();
  Flow daily_invoice_check();
  // The options menu: 1, 2, or 0 for backspace (to the year field).
  int take_option();
  void take_branch();

  // ---- customer, header and lines (invoice_lines.cpp) ----
  Flow take_customer();
  void show_customer();
  Flow take_header();
  Flow take_invoice_number();
  Flow take_order_reference();
  // The lines; go_on when confirmed, restart for a new cycle.
  Flow take_lines(bool at_summary);
  enum class LineEnd { stored, back, end_lines, flush, review };
  // The steps of a line, one field each; `done` when the line ends.
  enum class LineStep { item, ordered, price, discount, tax, done };
  // A new line, or with `editing` the index of a stored line, taken from
  // its field `first`: its sales tax under review, its quantity when it
  // was collected from the backorders.
  LineEnd take_line(InvoiceLine& line, bool& have_item, int editing = -1, LineStep first = LineStep::tax);
  // The next line collected from the backorders, shown at its quantity for
  // the user to confirm or change like any line; F1 or backspace at its
  // item move on to the next one, F2 at its quantity flushes the invoice.
  LineEnd confirm_collected_line();
  // A line under way: the line and whether it has an item yet (both the
  // caller's), the item's facts and how the line ended.
  struct LineDraft {
    InvoiceLine& line;
    bool& have_item;
    int editing = -1;
    common::Item item{};
    bool taxable = true;
    double available = 0;
    LineEnd end = LineEnd::stored;
  };
  LineStep take_line_item(LineDraft& d);
  LineStep take_line_ordered(LineDraft& d);
  LineStep take_line_price(LineDraft& d);
  LineStep take_line_discount(LineDraft& d);
  LineStep take_line_tax(LineDraft& d);
  static LineStep line_end(LineDraft& d, LineEnd end);
  void derive_line(LineDraft& d);
  int line_number_field(int row, int column, int length, const std::string& shown);
  enum class ReviewEnd { new_line, summary, flush };
  ReviewEnd review_lines();
  // Shows the item facts of a line: false when the item is gone.
  bool show_item_facts(int number, common::Item& item, double& available);
  void show_line(const InvoiceLine& line);
  void draw_line_frame(int number);
  double available_quantity(const common::Item& item) const;
  // The summary question: go_on (Y) or back (to a new line).
  Flow lines_summary();
  // F2: true when the invoice is abandoned.
  bool confirm_flush();
  double running_total() const;

  // ---- totals, acceptance and posting (invoice_posting.cpp) ----
  Flow take_totals();
  void compute_totals();
  void show_totals();
  // An account the accepted invoice would post to that is not in the
  // ledger: its number (-1 for an account number 0), or 0 when all are.
  int missing_account();
  // The shortfalls of the lines as backorders, in the invoice's copy of
  // the list; written with the posting.
  void record_backorders();

  // ---- processing backorders (invoice_backorders.cpp) ----
  // go_on with the customer's lines collected, back to the options menu,
  // restart for the date screen.
  Flow process_backorders();
  enum class Start { found, back };
  Start backorder_start(int& position);
  // Shows entry `position`; the answer: go_on (Y), back (N), restart (F1).
  Flow show_backorder(int position);
  // The customer's backorders in stock from `position` on become lines; they
  // leave the invoice's copy of the list (the list on disk only when the
  // invoice is accepted).
  bool collect_backorders(int position);
  // false when the invoice cannot be posted (nothing written).
  bool post_invoice();
  // "Save this invoice?" and the copy in the daily invoice file.
  void ask_save();
  void save_daily_invoice(const common::DailyInvoiceRecord& record);
  // "Print this invoice?" and the hand-in to the forms program.
  void ask_print();
  void hand_in_and_print();

  // ---- shared pieces ----
  bool ask_yes_no(int row, int column, std::string_view question);

  common::CostingMethod costing_ = common::CostingMethod::fifo;
  common::BackorderList backorders_;  // as on disk
  common::PercentRate tax_rate_;
  int branch_ = 0;
  int numbering_method_ = 1;
  std::vector<int> account_list_;  // k income accounts, the tax and the receivable account
  int income_count_ = 0;           // k

  // Whether the date is settled for the next invoices.
  bool date_settled_ = false;

  // The invoice under way.
  int customer_ = 0;  // 0 for a cash sale
  std::string customer_name_;
  std::string invoice_text_;
  double invoice_value_ = 0;
  double proposed_number_ = 1;
  std::string order_reference_ = std::string(8, ' ');
  std::vector<InvoiceLine> lines_;
  std::vector<double> totals_;  // k + 3 positions
  double invoice_total_ = 0;
  double tendered_ = 0;
  bool backordered_ = false;
  // The backorder list as the invoice leaves it, the entries collected into
  // its lines, and per line the quantity its shortfall added to the list.
  common::BackorderList invoice_backorders_;
  std::vector<common::BackorderEntry> collected_;
  std::vector<double> recorded_;
  int editing_ = -1;  // the line under review, left out of the running total
  // The lines collected from the backorders (the first lines of such an
  // invoice) and the next of them to be confirmed.
  int collected_lines_ = 0;
  int to_confirm_ = 0;
};

}  // namespace entry
