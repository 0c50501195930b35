// C03SLE: start, date screen, daily-invoice check, options menu, branch
// location and the end of the program.
#include "entry/invoice_entry.h"

#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/cost_layers.h"
#include "common/field_keys.h"
#include "common/parse_number.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "launcher/session_block.h"
#include "platform/numbers.h"
#include "platform/runtime.h"

namespace entry {
namespace {

constexpr int label_column = 20;
constexpr EntryTraits invoice_traits = {
    "C03SLE", EntryKeys::order_entry, SharedBlocks::hand_in, {2, {20, 37, 52}, {26, 41, 57}}};
// The number proposed after this one is 1; take_date does the wrapping.
constexpr int largest_invoice_number = 99999;
constexpr int option_field_column = 48;
constexpr int branch_row = 17;
// The prompt in take_branch is 33 characters long and starts at column 20, so the field follows it
// directly.
constexpr int branch_field_column = 53;

// Both keys leave the program; callers pass exit == exit_f2 to end_program to tell it which one
// was pressed.
bool is_end_key(int exit) { return exit == exit_f1 || exit == exit_f2; }

}  // namespace

double typed_quantity(std::string_view text, double value) {
  // "-12.7" arrives as -1270 and becomes -12, since trunc cuts toward zero; floor would give -13
  // and return one unit too many. A text without a point already comes in whole units.
  if (text.find('.') != std::string_view::npos) return std::trunc(value / 100);
  return value;
}

InvoiceEntry::InvoiceEntry() : EntryProgram(invoice_traits) {}

// ---------------------------------------------------------------------------
// Start

void InvoiceEntry::start() {
  start_entry("I/C - Enter Invoice Register: ");
  // A session without a date ("00" for the month) asks for one.
  if (date_[0] == "00") date_ = {};
  line_limit_ = items_per(invoice_line_capacity, "Invoice");
  read_invoice_files();
}

// Appends to account_list_ without clearing it, so it is meant to run once, from start; a second
// call would double the accounts.
void InvoiceEntry::read_invoice_files() {
  read_company_files();
  const common::PromptAccounts prompts = common::read_prompt_accounts_file(rt(), prefix_);

  tax_rate_ = common::percent_rate(config_.text(common::config_text::sales_tax_percent));
  branch_ = session().option_byte();
  // Where branches exist, a session byte outside 1 to branch_count_ falls back to branch 1.
  // Without branches the byte is kept as it is.
  if (branch_count_ > 0 && (branch_ < 1 || branch_ > branch_count_)) branch_ = 1;
  costing_ = common::sale_costing_method(common::option_bits(config_));
  numbering_method_ = int(config_.number(cfg::invoice_numbering_method));

  const int backorder_count = int(status_.cell(cell::backorder_count));
  // The count in the status file decides whether the list is read. At 0 backorders_ stays empty,
  // and process_backorders then reports that there are none.
  if (backorder_count != 0) backorders_ = common::load_backorder_list(rt(), prefix_, backorder_count);

  // Departments without an account are left out, so a position in the list is not a department
  // number: with accounts for departments 1 and 3 only, k is 2 and department 3 stands at index 1.
  for (int d = 1; d <= 10; ++d)
    if (prompts.department_sales_account(d) != 0)
      account_list_.push_back(prompts.department_sales_account(d));
  // Must be taken before the next two accounts are added: the sales tax then stands at index k and
  // the receivable at k + 1.
  income_count_ = int(account_list_.size());
  account_list_.push_back(int(config_.number(cfg::sales_tax_account)));
  account_list_.push_back(int(config_.number(cfg::receivable_account)));
}

// ---------------------------------------------------------------------------
// One invoice cycle

void InvoiceEntry::run_document() {
  // False on the first pass, so the date screen is drawn. After backspace from the options menu
  // the outer loop comes round with true, and the date is taken up at the year.
  bool from_year = false;
  for (;;) {
    take_date(from_year);
    from_year = true;
    for (;;) {
      const int option = take_option();
      if (option == 0) break;
      Flow flow = Flow::go_on;
      // An invoice that is backed out of returns to the menu within this loop, so what it left
      // behind is cleared before the next one starts.
      lines_.clear();
      backordered_ = false;
      // Has to come before process_backorders, which removes entries from this copy. backorders_
      // is left alone, so giving up the invoice loses no backorder.
      invoice_backorders_ = backorders_;
      collected_.clear();
      recorded_.clear();
      collected_lines_ = 0;
      to_confirm_ = 0;
      customer_ = 0;
      flow = option == 2 ? process_backorders() : take_customer();
      if (flow == Flow::back) continue;
      if (flow == Flow::restart) return;
      flow = take_header();
      if (flow == Flow::go_on) flow = take_lines(false);
      while (flow == Flow::go_on) {
        const Flow totals = take_totals();
        if (totals == Flow::go_on) break;
        // Going back from the totals returns to the lines at their summary, and the totals are
        // taken again afterwards. When they are accepted, the break leaves `flow` at go_on, which
        // the posting below tests.
        flow = totals == Flow::restart ? Flow::restart : take_lines(true);
      }
      if (flow == Flow::back) continue;
      if (flow == Flow::go_on) {
        // A cash sale has no customer to hold a backorder for.
        if (customer_ != 0) record_backorders();
        // The accepted invoice is one document: the posting and the daily
        // copy are written whole at the commit, or, when a write fails or
        // the program is stopped first, not at all.
        plat::WriteGroup document(rt());
        if (post_invoice()) {
          ask_save();
          document.commit();
          // Stands after the commit because it may hand over to the forms program; the invoice has
          // to be written by then.
          ask_print();
        }
      }
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Date screen and the daily-invoice check

void InvoiceEntry::take_date(bool from_year) {
  enum class Step { begin, fields, check };
  // `begin` draws the screen and chooses where to go, `fields` takes the date from field `first`
  // on, and `check` compares it with the daily invoices. Backing out of the fields returns to
  // `begin`; a check that is turned down returns to the year.
  Step step = from_year ? Step::fields : Step::begin;
  int first = 2;  // the year, when the check sends the user back
  proposed_number_ = std::floor(status_.cell(cell::last_invoice_number)) + 1;
  // After invoice 99999 the sum is 100000, which becomes 1.
  if (proposed_number_ > largest_invoice_number) proposed_number_ = 1;
  invoice_value_ = proposed_number_;
  // With method 3 no number is shown as a proposal, though invoice_value_ still holds one.
  invoice_text_ = numbering_method_ == 3 ? "" : common::plain_number_text(proposed_number_);
  for (;;) {
    switch (step) {
      case Step::begin:
        draw_date_screen();
        first = 0;
        // A date that is settled or already known skips the fields and goes straight to the check.
        step = date_settled_ || !date_[0].empty() ? Step::check : Step::fields;
        break;
      case Step::fields:
        step = take_date_fields(first) ? Step::check : Step::begin;
        break;
      case Step::check:
        if (daily_invoice_check() == Flow::back) {
          first = 2;
          step = Step::fields;
          break;
        }
        date_settled_ = true;
        return;
    }
  }
}

void InvoiceEntry::draw_date_screen() {
  common::Screen& s = screen();
  s.clear_screen();
  s.colour_normal();
  s.print_at(0, label_column, "I/C - Enter Invoice Register: " + company_tag_);
  s.show_screen_id(" 1.13 ");
  editor().draw_key_legend();
  draw_date();
}

InvoiceEntry::Flow InvoiceEntry::daily_invoice_check() {
  // Without daily invoices there is no stored date to compare, so the file is not read.
  if (int(status_.cell(cell::daily_invoice_count)) == 0) return Flow::go_on;
  const std::string stored = common::read_first_daily_invoice_date(rt(), prefix_).second;
  // Puts the stored date in the order of the comparison below, year, month, day: "03/15/84"
  // becomes "840315". A text shorter than 8 characters gives the empty string and so counts as a
  // different date.
  const auto yymmdd = [](const std::string& mm_dd_yy) {
    if (mm_dd_yy.size() < 8) return std::string();
    return mm_dd_yy.substr(6, 2) + mm_dd_yy.substr(0, 2) + mm_dd_yy.substr(3, 2);
  };
  if (yymmdd(stored) == date_[2] + date_[0] + date_[1]) return Flow::go_on;

  common::Screen& s = screen();
  const int half = ctx().screen_width / 2;
  for (;;) {
    screen().clear_rows(4, 17);
    s.colour_inverse();
    s.print_at(6, half - 6, " CAUTION ");
    s.colour_restore();
    const int c = half - 17;
    s.print_at(7, c, "The inventory data disk contains");
    s.print_at(8, c, "daily  invoice  information  for");
    s.print_at(9, c, "invoices  dated  " + stored + ".");
    s.print_at(11, c, "Enter " + std::string(1, char(96)));
    s.print_highlighted("GO");
    s.print("'  to  erase   the");
    s.print_at(12, c, "daily  invoice  information.");
    s.print_at(14, c, "To  enter  invoices,   backspace");
    s.print_at(15, c, "and change the date to  " + stored);
    s.print_at(17, c, "           Otherwise");
    s.print_at(19, c, "press   ");
    s.print_highlighted(" F1 ");
    s.print(" or ");
    s.print_highlighted(" F2 ");
    s.print("  to  return ");
    s.print_at(21, c, "to Menu 1. ");
    // The field follows the 11 characters of "to Menu 1. " on the same row.
    const int exit = editor().input_text_field(common::Field{21, c + 11, common::FieldType::text, 2, ""});
    if (is_end_key(exit)) end_program(exit == exit_f2);
    if (exit == common::field_exit::back) {
      screen().clear_rows(4, 21);
      return Flow::back;
    }
    // Any other text, or an empty field, draws the warning again; erasing takes the full word.
    if (exit == common::field_exit::accepted && editor().field_text() == "GO") {
      rt().kill(prefix_ + ".VO");
      // The count is cleared and written along with the removal of the file. Left as it was, it
      // would send the next check to read a file that is gone.
      status_.cell(cell::daily_invoice_count) = 0;
      common::write_status_file(rt(), prefix_, status_);
      screen().clear_rows(4, 21);
      return Flow::go_on;
    }
  }
}

// ---------------------------------------------------------------------------
// Options menu and branch location

int InvoiceEntry::take_option() {
  common::Screen& s = screen();
  for (;;) {
    s.show_screen_id(" 1.13 ");
    screen().clear_rows(3, 22);
    s.print_at(6, label_column, "Invoice Register Options:");
    s.print_at(8, label_column, "1  Enter Invoice (Regular)");
    s.print_at(10, label_column, "2  Process Customer Backorders");
    int prompt_row = 12;
    // Option 3 takes two rows, which moves the prompt from row 12 to row 15. The test of the typed
    // option repeats this condition, so 3 is refused when it is not shown.
    if (branch_count_ > 0) {
      s.print_at(12, label_column, "3  Change Branch Location Number");
      s.print_at(13, label_column,
                 "   (Current Branch Location No." + common::plain_number_text(branch_) + ")");
      prompt_row = 15;
    }
    s.print_at(prompt_row, label_column, "Enter option number or press ");
    s.print_highlighted(" F1 ");
    s.print(" ");
    for (;;) {
      const int exit = editor().input_digits_field(
          common::Field{prompt_row, option_field_column, common::FieldType::digits, 1, ""});
      if (is_end_key(exit)) end_program(exit == exit_f2);
      if (exit == common::field_exit::back) {
        screen().clear_rows(3, 22);
        return 0;
      }
      if (exit != common::field_exit::accepted) continue;
      const int option = int(editor().field_value());
      if (option == 1 || option == 2 || (option == 3 && branch_count_ > 0)) {
        s.show_screen_id(" 1.13." + std::to_string(option) + " ");
        if (option != 3) return option;
        take_branch();
        // Leaves the inner loop only, so the menu is drawn again with the new branch number.
        break;
      }
      s.show_error_message("Invalid Option");
    }
  }
}

void InvoiceEntry::take_branch() {
  common::Screen& s = screen();
  s.print_at(branch_row, label_column, "Enter new branch location number ");
  for (;;) {
    const int exit = editor().input_digits_field(
        common::Field{branch_row, branch_field_column, common::FieldType::digits, 2, ""});
    if (exit == common::field_exit::back) return;
    if (exit != common::field_exit::accepted) continue;
    const int branch = int(editor().field_value());
    if (branch < 1 || branch > branch_count_) {
      s.show_error_message("Invalid Branch Location");
      continue;
    }
    branch_ = branch;
    // Also kept in the session, because read_invoice_files takes the branch from the option byte
    // at the start.
    set_session_byte(launcher::session_field::option_byte, branch);
    return;
  }
}

// ---------------------------------------------------------------------------
// Shared pieces

bool InvoiceEntry::ask_yes_no(int row, int column, std::string_view question) {
  common::Screen& s = screen();
  s.locate_clear_line(row, 0);
  s.print_at(row, column, question);
  // The field starts right after the question, so the text must bring its own closing blank.
  const int field_column = column + int(question.size());
  for (;;) {
    const int exit =
        editor().input_yes_no_field(common::Field{row, field_column, common::FieldType::yes_no, 1, ""});
    // Backspace and the function keys are ignored; the question stands until it gets Y or N, so
    // callers need handle no other outcome.
    if (exit != common::field_exit::accepted) continue;
    if (editor().field_text() == "Y") return true;
    if (editor().field_text() == "N") return false;
  }
}

}  // namespace entry
