// C03JNL: the lines of a general-journal entry. Each line is a G/L account
// and an amount (debits positive, credits with a minus sign); the entry
// ends with Enter on an empty account field once the lines balance.
#include <cmath>

#include "common/amount.h"
#include "common/ledger_index.h"
#include "entry/journal_entry.h"

namespace entry {
namespace {

constexpr int first_line_row = 4;
constexpr int line_column = 10;
constexpr int name_column = 20;
constexpr int account_length = 4;
constexpr int lowest_account = 1000;
constexpr int amount_column = 49;
constexpr int amount_length = 10;
constexpr int total_row = 22;
constexpr int total_label_column = 43;

}  // namespace

JournalEntry::LinesEnd JournalEntry::take_general_lines() {
  common::Screen& s = screen();
  if (general_count_ == 0) editor().draw_key_legend();
  show_general_total();
  // Set when a backspace takes the previous line up again at its amount.
  bool at_amount = false;
  for (;;) {
    const int n = general_count_;
    const int row = first_line_row + n;
    if (at_amount) {
      at_amount = false;
      take_general_amount(n);
      continue;
    }
    s.print_at(row + 1, line_column, "Enter account number");
    const int exit = editor().input_digits_field(
        common::Field{row, line_column, common::FieldType::digits, account_length, ""});
    s.locate_clear_line(row + 1, 0);

    int account = 0;
    if (exit == common::field_exit::back) {
      if (n == 0) return LinesEnd::back_to_header;
      general_count_ = n - 1;
      at_amount = true;
      continue;
    }
    if (is_end_key(exit) || is_flush_key(exit)) {
      if (n == 0) end_program(is_flush_key(exit));
      account = 0;  // after a line the keys count as account 0
    } else if (exit == common::field_exit::empty_enter) {
      if (n == 0) {
        s.show_error_message("Invalid Account No.");
      } else if (general_total_ != 0) {
        s.show_error_message("Balance Must Be Zero");
      } else {
        return LinesEnd::finished;
      }
      continue;
    } else if (exit == common::field_exit::accepted) {
      account = int(editor().field_value());
    } else {
      continue;
    }

    if (refuse_past_limit(n)) continue;
    if (account < lowest_account || common::find_account(ledger_index_, status_.section_start,
                                                         common::ledger_section::gl_accounts, account) == 0) {
      s.show_error_message("Invalid Account Number");
      continue;
    }
    general_lines_[size_t(n)].account = account;
    s.locate_clear_line(row, line_column);
    s.print_at(row, line_column, common::plain_number_text(account));
    s.print_at(row, name_column, account_name(account));
    take_general_amount(n);
  }
}

bool JournalEntry::take_general_amount(int n) {
  common::Screen& s = screen();
  const int row = first_line_row + n;
  GeneralLine& line = general_lines_[size_t(n)];
  for (;;) {
    const int exit = editor().input_number_field(common::Field{
        row, amount_column, common::FieldType::number, amount_length, amount_field_text(line.amount)});
    if (exit == common::field_exit::back) {
      // The line's amount leaves the total; its account is asked again.
      general_total_ -= line.amount;
      line.amount = 0;
      s.locate_clear_line(n + 6, 0);
      s.locate_clear_line(row, line_column);
      show_general_total();
      return false;
    }
    double amount = 0;
    if (exit == common::field_exit::accepted) {
      amount = editor().field_value();
    } else if (exit == common::field_exit::empty_enter) {
      amount = line.amount;  // Enter keeps the amount shown
    } else {
      continue;
    }
    if (amount == 0 || std::fabs(amount) > general_amount_limit) {
      s.show_error_message("Invalid Amount");
      continue;
    }
    general_total_ += amount - line.amount;
    line.amount = amount;
    s.locate_clear_line(row, amount_column);
    print_amount(row, amount_column, amount);
    s.locate_clear_line(n + 6, 0);
    s.locate_clear_line(n + 7, 0);
    general_count_ = n + 1;
    show_general_total();
    return true;
  }
}

void JournalEntry::show_general_total() {
  common::Screen& s = screen();
  s.locate_clear_line(total_row, 0);
  s.print_at(total_row, total_label_column, "Total");
  print_amount(total_row, amount_column, general_total_);
}

}  // namespace entry
