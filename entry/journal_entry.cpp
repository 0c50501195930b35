// C03JNL: start, entry header, explanation, posting and the end of the
// program.
#include "entry/journal_entry.h"

#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/record_access.h"
#include "launcher/session_block.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/runtime.h"

namespace entry {
namespace {

// The header.
constexpr int header_row = 2;
constexpr EntryTraits journal_traits = {
    "C03JNL", EntryKeys::standard, SharedBlocks::none, {header_row, {10, 27, 42}, {16, 31, 47}}};
// "JE#:" is four characters wide, so printed at column 58 it ends just before the input field at
// column 62.
constexpr int je_label_column = 58;
constexpr int je_field_column = 62;
// Five digits are enough for largest_je_number; the two constants have to change together.
constexpr int je_field_length = 5;
constexpr int largest_je_number = 99999;

// The explanation.
constexpr int text_column = 10;
// The question "OK? (Y/N) " takes ten characters from text_column, which puts the answer field at
// 10 + 10 = 20.
constexpr int ok_field_column = 20;
// The row and both total columns are repeated in journal_entry_general.cpp. Keep them equal so
// that the total stays in place when the explanation follows the lines.
constexpr int total_row = 22;
constexpr int total_label_column = 43;
constexpr int amount_column = 49;
// The last row an explanation line may take: the question below it and the
// total on row 22 keep their rows.
constexpr int explanation_last_row = 20;
// Ends every explanation line, the last one too, which is why take_explanation counts one extra
// character per line against the budget.
constexpr char line_separator = char(20);

}  // namespace

// A plain cast from the menu number would pick the wrong command: menu 14 gives general_journal,
// whose enum value is 15.
std::optional<JournalCommand> journal_command_of(int command_number) {
  switch (command_number) {
    case 14:
      return JournalCommand::general_journal;
    case 15:
      return JournalCommand::inventory_adjustments;
    case 16:
      return JournalCommand::initial_inventory;
    default:
      return std::nullopt;
  }
}

// The fraction is dropped first and the range is tested while the value is still a double, before
// the conversion to int. 41.7 gives 42, 99999 gives 1, and so does any number below 0.
int next_journal_entry_number(double number) {
  const double next = std::floor(number) + 1;
  if (next > largest_je_number || next < 1) return 1;
  return int(next);
}

JournalEntry::JournalEntry() : EntryProgram(journal_traits) {}

// ---------------------------------------------------------------------------
// Start

void JournalEntry::start() {
  // Without a session the number is 0, which maps to no command and takes the same way out. The
  // dereference below relies on chain_to_program not coming back.
  const std::optional<JournalCommand> command =
      journal_command_of(ctx().has_session ? ctx().current_command.command_number : 0);
  // Only the queue runner starts this program, for commands 14 to 16.
  if (!command) chain_to_program("QRN");
  command_ = *command;

  // draw_header builds its own title for each command, so a change of wording has to be made in
  // both places.
  std::string title = "I/C - Enter  General Journal: ";
  if (command_ == JournalCommand::inventory_adjustments) title = "I/C - Enter  Inventory Adjustments: ";
  if (command_ == JournalCommand::initial_inventory) title = "I/C - Enter  Initial Inventory: ";
  start_entry(title);
  // Today is only the starting value: take_header stores each accepted date here, and the next
  // entry begins with it.
  entry_date_ = session().today_date();
  line_limit_ = command_ == JournalCommand::general_journal
                    ? LineLimit{general_line_capacity, "Too Many Entries"}
                    : LineLimit{item_line_capacity, ""};

  read_journal_files();
  // The suggestion comes from status_, so it has to wait until the files are read. post_entry
  // keeps that cell up to date.
  je_number_ = next_journal_entry_number(status_.cell(cell::last_journal_entry_number));
}

void JournalEntry::read_journal_files() {
  read_company_files();
  costing_ = common::costing_method(common::option_bits(config_));
  department_count_ = int(config_.number(cfg::department_count));

  // item_accounts_ and item_amounts_ run in parallel: post_entry pairs them by index. All ten
  // departments are filled whatever department_count_ says, giving 1 + 2 * 10 = 21 lines.
  item_accounts_[common::inventory_line] = int(config_.number(cfg::inventory_account));
  for (int k = 1; k <= 10; ++k) {
    item_accounts_[size_t(common::shrink_line(k))] = int(config_.number(cfg::department_shrink_account(k)));
    item_accounts_[size_t(common::overage_line(k))] = int(config_.number(cfg::department_overage_account(k)));
  }
  item_amounts_.fill(0);
}

// ---------------------------------------------------------------------------
// One entry: header, lines, explanation, posting

void JournalEntry::run_document() {
  // One entry is one document: the item lines written as they are taken,
  // the journal record and the status are written together when the entry
  // is posted, or, when the program is stopped first, not at all.
  plat::WriteGroup document(rt());
  // Only the first pass starts at the date. When the lines screen is left backwards, the header is
  // entered again at the JE# field.
  HeaderStart from = HeaderStart::begin;
  for (;;) {
    take_header(from);
    from = HeaderStart::je_number;
    for (;;) {
      // A return from the explanation to the lines comes round to here with counts and amounts
      // untouched, so the user goes on with the same entry.
      const LinesEnd lines =
          command_ == JournalCommand::general_journal ? take_general_lines() : take_item_lines();
      if (lines == LinesEnd::back_to_header) break;
      // General lines start at row 4, so this is the first free row: three lines fill rows 4 to 6
      // and the heading goes on row 7.
      int heading_row = general_count_ + 4;
      double total = general_total_;
      if (command_ != JournalCommand::general_journal) {
        const std::optional<int> row = show_summary();
        if (!row) {
          // No account has an amount, so there is nothing to explain. Posting then writes no
          // journal record but still saves the status, and the commit keeps the item changes
          // already made.
          post_entry();
          document.commit();
          return;
        }
        heading_row = *row;
        total = 0;
        for (double a : item_amounts_) total += a;
      }
      if (take_explanation(heading_row, total) == ExplanationEnd::post) {
        post_entry();
        document.commit();
        return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The header

void JournalEntry::take_header(HeaderStart from) {
  enum class Step { begin, fields, check, je_number };
  Step step = from == HeaderStart::begin ? Step::begin : Step::je_number;
  int first = 2;  // the year, when the JE# field sends the user back
  for (;;) {
    switch (step) {
      case Step::begin:
        // The size test keeps the substr calls below within the string. "03/15/24" splits into
        // "03", "15" and "24"; a month of "00" empties all three parts so that they are asked for.
        if (entry_date_.size() != 8) entry_date_ = "00/00/00";
        date_ = {entry_date_.substr(0, 2), entry_date_.substr(3, 2), entry_date_.substr(6, 2)};
        if (date_[0] == "00") date_ = {};
        draw_header();
        first = 0;
        // A date carried over goes straight to the check without being typed again.
        step = date_[0].empty() ? Step::fields : Step::check;
        break;
      case Step::fields:
        step = take_date_fields(first) ? Step::check : Step::begin;
        break;
      case Step::check: {
        const std::optional<std::string> date = whole_date(date_text());
        if (!date) {
          screen().show_error_message("Invalid Date");
          // Without this reset the begin step would send the same bad date to the check again, and
          // the loop would never reach the input fields.
          entry_date_ = "00/00/00";
          step = Step::begin;
          break;
        }
        // The header ends here without asking for the JE#: the suggested number stands unless the
        // user comes back from the lines to change it.
        entry_date_ = *date;
        return;
      }
      case Step::je_number:
        if (take_je_number() == JeFieldEnd::back) {
          first = 2;
          step = Step::fields;
          break;
        }
        return;
    }
  }
}

void JournalEntry::draw_header() {
  common::Screen& s = screen();
  s.clear_screen();
  s.colour_normal();
  const int half = ctx().screen_width / 2;
  std::string title = "I/C - Enter General Journal: ";
  int column = half - 16;
  if (command_ == JournalCommand::inventory_adjustments) {
    title = "I/C - Enter Inventory Adjustments: ";
    column = half - 24;
  }
  if (command_ == JournalCommand::initial_inventory) {
    title = "I/C - Enter Initial Inventory: ";
    column = half - 21;
  }
  // The offsets can exceed half of a narrow screen: at width 40 the adjustments title would start
  // at 20 - 24 = -4, so it is held at column 0.
  s.print_at(0, std::max(0, column), title + company_tag_);
  s.show_screen_id();
  draw_date();
  s.print_at(header_row, je_label_column, "JE#:" + common::plain_number_text(je_number_));
}

JournalEntry::JeFieldEnd JournalEntry::take_je_number() {
  for (;;) {
    const common::Field field{header_row, je_field_column, common::FieldType::digits, je_field_length,
                              common::plain_number_text(je_number_)};
    const int exit = editor().input_digits_field(field);
    if (is_end_key(exit) || is_flush_key(exit)) end_program(is_flush_key(exit));
    if (exit == common::field_exit::back) return JeFieldEnd::back;
    // Enter on an empty field passes on to the same range check as a typed number; any other exit
    // asks again.
    if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
    const double value = editor().field_value();
    if (value < 1 || value > largest_je_number) {
      screen().show_error_message("Invalid Journal Entry No");
      continue;
    }
    // A typed number also moves the series: once 500 is posted, the next entry is offered 501.
    je_number_ = int(value);
    common::Screen& s = screen();
    s.locate_clear_line(header_row, je_field_column);
    s.print(common::plain_number_text(je_number_));
    return JeFieldEnd::accepted;
  }
}

bool JournalEntry::is_end_key(int exit) { return exit == exit_f1; }
bool JournalEntry::is_flush_key(int exit) { return exit == exit_f2; }

// ---------------------------------------------------------------------------
// Explanation

JournalEntry::ExplanationEnd JournalEntry::take_explanation(int heading_row, double total) {
  common::Screen& s = screen();
  s.locate_clear_line(total_row, 0);
  s.print_at(total_row, total_label_column, "Total");
  print_amount(total_row, amount_column, total);
  const bool general = command_ == JournalCommand::general_journal;
  for (;;) {
    screen().clear_rows(heading_row, total_row - 1);
    s.print_at(heading_row, text_column, "Enter explanation below:");
    explanation_.clear();
    for (;;) {
      const int line = int(explanation_.size());
      const int row = heading_row + 1 + line;
      int used = 0;
      for (const std::string& l : explanation_) used += int(l.size()) + 1;
      // Each stored line uses its length plus a separator, and one more is reserved for the line
      // being typed. After a first line of 36 characters, 253 - 37 - 1 = 215 remain, so the width
      // of 36 decides.
      const int width = std::max(0, std::min(explanation_line_width, explanation_budget - used - 1));
      const int exit =
          editor().input_text_field(common::Field{row, text_column, common::FieldType::text, width, ""});
      if (exit == common::field_exit::back) {
        // The general journal goes back to its lines from any explanation line; the item commands
        // do so only from the first, and then the summary is cleared as well.
        if (general) {
          screen().clear_rows(heading_row, total_row - 1);
          return ExplanationEnd::back_to_lines;
        }
        if (line == 0) {
          screen().clear_rows(3, total_row);
          return ExplanationEnd::back_to_lines;
        }
        // From the second line on the explanation starts over at its second line.
        explanation_.resize(1);
        screen().clear_rows(heading_row + 2, total_row - 1);
        continue;
      }
      // This also ends an explanation with no lines at all, which is allowed.
      if (exit == common::field_exit::empty_enter || exit == exit_f1) break;
      if (exit != common::field_exit::accepted && exit != common::field_exit::lone_blank) continue;
      // The check follows the input, so a field is still offered after the second line. Typing
      // there is refused, and an empty Enter moves on to the question.
      if (line >= explanation_max_lines || row > explanation_last_row) {
        screen().show_error_message("Two Explanation Lines Allowed");
        s.locate_clear_line(row, text_column);
        continue;
      }
      explanation_.push_back(editor().field_text());
    }
    const int ok_row = heading_row + 1 + int(explanation_.size());
    s.locate_clear_line(ok_row, 0);
    s.print_at(ok_row, text_column, "OK? (Y/N) ");
    for (;;) {
      const int exit = editor().input_yes_no_field(
          common::Field{ok_row, ok_field_column, common::FieldType::yes_no, 1, ""});
      const bool answered = exit == common::field_exit::accepted;
      if (answered && editor().field_text() == "Y") return ExplanationEnd::post;
      // N or backspace leaves only this loop; the outer one then clears the explanation and starts
      // it from the first line. Other answers repeat the question.
      if (exit == common::field_exit::back || (answered && editor().field_text() == "N")) break;
    }
  }
}

std::string JournalEntry::explanation_text() const {
  std::string text;
  for (const std::string& line : explanation_) {
    text += line;
    text += line_separator;
  }
  return text;
}

// ---------------------------------------------------------------------------
// Posting

void JournalEntry::post_entry() {
  screen().show_one_moment(ctx().message_row);
  // Raised before anything of the entry is written, and before run_document reaches its commit.
  if (common::open_journal_file(rt(), prefix_) != 0) plat::raise(plat::err::file_not_found);

  common::JournalEntryBuffer entry;
  entry.kind = common::JournalKind::general_journal;
  entry.date = common::journal_date(entry_date_);
  entry.reference = common::plain_number_text(je_number_);
  entry.text = explanation_text();
  const auto add_line = [&](int account, double amount) {
    // Zero amounts are left out, so untouched fixed lines never reach the journal. Accounts typed
    // in the general journal have at most four digits and fit in 16 bits.
    if (amount != 0) entry.lines.push_back(common::JournalLine{int16_t(account), 0, amount, 0, 0});
  };
  if (command_ == JournalCommand::general_journal) {
    for (int i = 0; i < general_count_; ++i)
      add_line(general_lines_[size_t(i)].account, general_lines_[size_t(i)].amount);
  } else {
    for (size_t k = 0; k < item_amounts_.size(); ++k) add_line(item_accounts_[k], item_amounts_[k]);
  }
  // The number is used up only when a record was written. With no lines or a failed write, the
  // status cell and je_number_ stay as they are and the next entry is offered the same number.
  if (!entry.lines.empty() && common::write_journal_entry(rt(), entry, status_)) {
    status_.cell(cell::last_journal_entry_number) = float(je_number_);
    status_.cell(cell::journal_state) = 1;
    je_number_ = next_journal_entry_number(je_number_);
  }
  rt().close(common::slot::sequential);
  common::write_status_file(rt(), prefix_, status_);

  // The accounts of the fixed lines stay; every amount starts at 0 again.
  item_amounts_.fill(0);
  // The same object takes the next entry: a general_count_ left at 3 would make take_general_lines
  // carry on at the fourth line. The date is kept on purpose of reuse by the next header.
  item_count_ = 0;
  general_lines_.fill(GeneralLine{});
  general_count_ = 0;
  general_total_ = 0;
  explanation_.clear();
  if (command_ == JournalCommand::general_journal) {
    rt().close(common::slot::item);
    common::open_item_file(rt(), prefix_);
  }
}

// ---------------------------------------------------------------------------
// Shared screen pieces

std::string JournalEntry::account_name(int account) {
  // This is the same ledger section in which take_general_lines looks the account up before it
  // shows the name.
  return ledger_name(common::ledger_section::gl_accounts, account);
}

}  // namespace entry
