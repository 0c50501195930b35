// The family of the four entry programs: invoices (C03SLE), journal entries
// (C03JNL), purchase orders (C03POE) and merchandise received (C03RCV). The
// base sits between the module program and each of them and holds what
// they share, so that a program keeps only what is its own:
//
//   - the company: the prefix of its files ("B:I-ACME01"), the tag its
//     headings end with ("(B) ACME01"), its configuration, status file,
//     ledger index, item index block and branch count, read at the start;
//   - the document's date: three two-digit fields at the program's columns,
//     taken by one date step under one rule table, with a hook for a
//     program whose day depends on the month (purchase orders);
//   - the line limit with its message, and the summary of the lines with
//     its "All OK? (Y/N)";
//   - amounts printed in the program's own field;
//   - the way out to the queue runner, with or without a flush of the
//     queue.
//
//   class InvoiceEntry : public EntryProgram {
//    public:
//     InvoiceEntry() : EntryProgram(invoice_traits) {}
//    protected:
//     void start() override {
//       start_entry("I/C - Enter Invoice Register: ");
//       read_company_files();
//       ...
//     }
//     void run_document() override {  // one invoice
//       if (!take_date_fields(0)) ...
//       ...
//       end_program(false);
//     }
//   };
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/amount.h"
#include "common/company_config.h"
#include "common/date_text.h"
#include "common/field_editor.h"
#include "common/item_index.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/status_file.h"
#include "launcher/session_block.h"

namespace entry {

// The session bytes that F2 clears: the current command and the start of
// the queue, so the queue runner runs nothing more.
inline constexpr int flush_first_byte = launcher::session_field::current_command;
inline constexpr int flush_last_byte = 76;

using common::two_digits;

// The names every program of the family works with.
namespace cell = common::status_cell;
namespace cfg = common::config_number;
namespace fx = common::field_exit;
using common::field_exit::exit_f1;
using common::field_exit::exit_f2;
using common::field_exit::exit_f3;  // F3 (REVIEW) of the order-entry keys

// ---- dates ----

// The checks of a typed MM/DD/YY date, part by part, with their messages.
struct DateRule {
  int low;
  int high;
  std::string_view message;
};
inline constexpr std::array<DateRule, 3> date_rules = {{
    {1, 12, "Invalid Month"},
    {1, 31, "Invalid Day"},
    {0, 99, "Invalid Year"},  // every two-digit year: 77-99 are 19xx, 00-76 20xx
}};

// A whole date as typed: "MM/DD/YY", or six digits MMDDYY; every character
// but the separators a digit, the month 1 to 12 and the day within its
// month (February 29 in leap years; every two-digit year of the window).
// The date as "MM/DD/YY", or none when it is not one.
std::optional<std::string> whole_date(std::string_view text);

// Where a program's date stands: the labels "Month:", "Day:" and "Year:" on
// `row` at their columns, each value behind its label, and the two-digit
// fields at theirs.
struct DateLayout {
  int row = 2;
  std::array<int, 3> label_columns{};
  std::array<int, 3> field_columns{};
};

// ---- lines ----

// The most lines a document holds, and what an item past them is told.
struct LineLimit {
  int capacity = 0;
  std::string message;
};
// The limit of a document of items: "50 Items Per Invoice Maximum".
LineLimit items_per(int capacity, std::string_view document);

// The summary of a document's lines, on the rows `cleared` (first and last)
// cleared for it: the count with its words on `count_row`, the total behind
// its label on row 10 and "All OK? (Y/N)" on row 12, all from `column`.
struct LineSummary {
  std::array<int, 2> cleared{};
  int count_row = 0;
  int column = 0;
  // After a count of 1 (" Entry This Invoice"), and after any other.
  std::array<std::string_view, 2> count_words{};
  std::string_view total_label;  // "Total Invoice       "
  std::string_view default_answer;
  // N, backspace (and F1 where it counts as N) with a full document show
  // the line limit's message and ask again.
  bool full_refuses_more = true;
  bool end_key_asks_more = false;
};

// An amount in cents as the text an amount field shows for editing:
// dollars with two decimals, a minus sign in front of a credit ("-100.00").
std::string amount_field_text(double cents);

// The keys of a program's field editor: the standard kinds, or the
// order-entry kinds (F3 REVIEW), with the first key blanking the field area
// of every field type or only of the types but digits.
enum class EntryKeys { standard, order_entry, order_entry_blanking };

// The blocks of the shared memory a program asks for at its start, in this
// order, so that each keeps its number.
enum class SharedBlocks { none, hand_in, hand_in_and_low_balance };

// What sets a program of the family apart from the others.
struct EntryTraits {
  std::string_view program_name;
  EntryKeys keys = EntryKeys::standard;
  SharedBlocks blocks = SharedBlocks::none;
  DateLayout date;
  double amount_limit = common::largest_amount_cents;  // larger amounts show the overflow mark
  int amount_width = common::amount_fit_width;
};

class EntryProgram : public common::ModuleProgram {
 protected:
  explicit EntryProgram(const EntryTraits& traits) : ModuleProgram(traits.program_name), traits_(traits) {}

  // The program: its start, then one document after another until the user
  // leaves (each ends the program through end_program or a chain).
  void main() final;
  virtual void start() = 0;
  virtual void run_document() = 0;

  // ---- the start ----
  // The field editor with the program's keys (END/FLUSH shown), the
  // blocks, the company and the print destination from the session, the
  // session's date in the date fields, and the heading `title` + company
  // tag over "One moment" while the company's files are read.
  void start_entry(const std::string& title);
  // The status file, the configuration and the ledger index; the ledger and
  // item files opened (they stay open); the item index in block 4; the
  // branch count.
  void read_company_files();

  // ---- the date ----
  // The three labels with their values.
  void draw_date();
  // The date fields from `first` (0 month, 1 day, 2 year) to the year, each
  // two digits kept with a leading "0": backspace goes back a field, and
  // from the month ends the step (false); F1 or F2 leave the program.
  bool take_date_fields(int first);
  // The message refusing `value` in date field `which`, or "" when it
  // passes: the rule table's.
  virtual std::string_view date_refusal(int which, int value) const;
  // The date fields as "MM/DD/YY".
  std::string date_text() const;

  // ---- the line limit and the summary ----
  bool lines_full(int count) const { return count >= line_limit_.capacity; }
  // With `count` lines the document is full: the limit's message is shown.
  bool refuse_past_limit(int count);
  enum class SummaryAnswer { accept, more_lines, flush_key };
  // Clears the summary's rows, shows the count and `total_text`, and asks
  // "All OK? (Y/N)": Y accepts, N or backspace ask for more lines, F2 is
  // the caller's.
  SummaryAnswer line_summary(const LineSummary& summary, int count, const std::string& total_text);

  // ---- shared pieces ----
  // An amount in the program's field, or in `width` characters.
  void print_amount(int row, int column, double cents);
  void print_amount(int row, int column, double cents, int width);
  std::string formatted_amount(double cents) const;
  // The ledger name of `number` in ledger section `section`; "" when the
  // ledger has no such account.
  std::string ledger_name(int section, int number);
  // A vendor's name, right-trimmed; "" for no vendor.
  std::string vendor_name(int vendor);
  // Whether `vendor` is not a vendor of the ledger: "Invalid Vendor Number"
  // is shown.
  bool refuse_vendor(int vendor);
  // "Vendor No:V-" + the vendor's number on `row` and "Name: " + its name
  // on the row below, from `column`.
  void show_vendor(int row, int column, int vendor);
  // The item index position of item `number`; 0 when there is none.
  int find_item(int number);
  // "Enter option number or press " with the F1 key's name in inverse on
  // `row` from `column`, and the option's one-digit field behind it: 1 or
  // 2, 0 after backspace, -1 to ask again (after "Invalid Option"). F1 or
  // F2 leave the program.
  int take_option_number(int row, int column);
  common::FieldEditor& editor() { return *editor_; }

  // ---- the way out ----
  // Closes the company files and chains to the queue runner; with
  // `flush_queue` the queue ends after this command.
  [[noreturn]] void end_program(bool flush_queue);
  // What a program does last before it leaves.
  virtual void before_leaving() {}
  // Closes the company files and chains to the forms program, which prints
  // the document handed in to it and starts this program again.
  [[noreturn]] void chain_to_forms();

  std::string prefix_;
  std::string company_tag_;
  common::CompanyConfig config_;
  common::StatusFile status_;
  common::LedgerIndex ledger_index_;
  common::IndexBlockRef item_block_;
  int branch_count_ = 0;
  bool print_to_screen_ = true;
  std::array<std::string, 3> date_{};  // MM, DD, YY
  LineLimit line_limit_;

 private:
  void close_company_files();

  EntryTraits traits_;
  std::optional<common::FieldEditor> editor_;
};

}  // namespace entry
