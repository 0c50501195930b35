/*
 * Runs an entry program as a start followed by one document after another, and supplies the steps
 * the documents share. start_entry has to come before read_company_files, because it sets the file
 * prefix and creates the field editor; the vendor and item lookups then work on the status file,
 * ledger index and item block read there. The input steps return an answer to the program or leave
 * through end_program. Leaving closes the company files and chains to another program, so control
 * does not come back to the document loop.
 */
#include "entry/entry_program.h"

#include <algorithm>
#include <cmath>

#include "common/field_keys.h"
#include "common/hand_in_block.h"
#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/low_balance_block.h"
#include "common/record_access.h"
#include "platform/numbers.h"
#include "platform/year_window.h"

namespace entry {
namespace {

constexpr uint8_t destination_screen = 0;
constexpr int summary_total_row = 10;
constexpr int summary_question_row = 12;
constexpr std::array<std::string_view, 3> date_labels = {"Month:", "Day:", "Year:"};

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> whole_date(std::string_view text) {
  std::string digits;
  if (text.size() == 8 && text[2] == '/' && text[5] == '/') {
    digits = std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)) + std::string(text.substr(6, 2));
  } else if (text.size() == 6) {
    digits = std::string(text);
  } else {
    return std::nullopt;
  }
  // Has to precede the conversions: std::stoi throws on text without a number and would accept a
  // part such as "+1" or " 1".
  if (!all_digits(digits)) return std::nullopt;
  const int month = std::stoi(digits.substr(0, 2));
  const int day = std::stoi(digits.substr(2, 2));
  const int year = std::stoi(digits.substr(4, 2));
  if (!plat::valid_date(year, month, day)) return std::nullopt;
  return digits.substr(0, 2) + "/" + digits.substr(2, 2) + "/" + digits.substr(4, 2);
}

LineLimit items_per(int capacity, std::string_view document) {
  return {capacity, std::to_string(capacity) + " Items Per " + std::string(document) + " Maximum"};
}

std::string amount_field_text(double cents) {
  // Rounds to whole cents first and works without the sign: -12345 becomes 123 dollars and 45
  // cents, then "-123.45". An amount that rounds to 0 gets no minus sign. Dollars stay a double,
  // so a large amount does not overflow an int; only the rest, below 100, is converted.
  const double whole = std::fabs(plat::nearest(cents));
  const double dollars = std::floor(whole / 100);
  const int rest = int(whole - dollars * 100);
  return std::string(cents < 0 && whole != 0 ? "-" : "") + plat::number_digits_double(dollars) + "." +
         two_digits(rest);
}

void EntryProgram::main() {
  start();
  // Has no exit of its own: a run_document that returns simply begins the next document.
  for (;;) run_document();
}

// ---------------------------------------------------------------------------
// The start

void EntryProgram::start_entry(const std::string& title) {
  common::FieldEditorOptions options;
  if (traits_.keys != EntryKeys::standard) options.kinds = common::order_entry_key_kinds();
  options.blank_all_types = traits_.keys == EntryKeys::order_entry_blanking;
  editor_.emplace(screen(), options);
  editor().set_function_keys(common::key_kind::end_flush);
  if (traits_.blocks != SharedBlocks::none) common::allocate_hand_in_block(rt(), ctx());
  if (traits_.blocks == SharedBlocks::hand_in_and_low_balance)
    common::allocate_low_balance_block(rt(), ctx());

  const launcher::SessionBlock session_block = session();
  const std::string code = session_block.company_code();
  prefix_ = ctx().data_drive + "I-" + code;
  company_tag_ = "(" + ctx().data_drive.substr(0, 1) + ") " + code;
  print_to_screen_ = session_block.print_destination() == destination_screen;
  const std::string today = session_block.today_date();
  // Cuts "03/15/24" into "03", "15" and "24". With a session date of any other length the three
  // fields keep what they held, which is empty text at the start.
  if (today.size() == 8) date_ = {today.substr(0, 2), today.substr(3, 2), today.substr(6, 2)};

  screen().show_heading(title + company_tag_, std::nullopt);
  screen().show_one_moment(ctx().message_row);
}

void EntryProgram::read_company_files() {
  // Read first because loading the ledger index needs its section starts. The configuration
  // likewise has to be read before the branches are counted.
  status_ = common::read_status_file(rt(), prefix_);
  // The menu runs commands only for a company whose configuration is there.
  common::read_configuration_file(rt(), prefix_, config_);
  ledger_index_ = common::load_ledger_index(rt(), prefix_, status_.section_start);
  common::open_ledger_file(rt(), prefix_);
  common::open_item_file(rt(), prefix_);
  branch_count_ = common::branch_count(config_);
  item_block_ = common::item_index_block(rt(), ctx());
}

// ---------------------------------------------------------------------------
// The date

void EntryProgram::draw_date() {
  for (size_t k = 0; k < date_.size(); ++k)
    screen().print_at(traits_.date.row, traits_.date.label_columns[k],
                      std::string(date_labels[k]) + date_[k]);
}

// `first` only sets where the step begins: backspace from the day goes on to the month even when
// the step started at the day. A refused value is not stored, so the same field is offered again
// with its last good text.
bool EntryProgram::take_date_fields(int first) {
  size_t which = size_t(first);
  for (;;) {
    const int row = traits_.date.row;
    const int column = traits_.date.field_columns[which];
    const int exit =
        editor().input_digits_field(common::Field{row, column, common::FieldType::digits, 2, date_[which]});
    if (exit == fx::exit_f1 || exit == fx::exit_f2) end_program(exit == fx::exit_f2);
    if (exit == fx::back) {
      if (which == 0) return false;
      --which;
      continue;
    }
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    const int value = int(editor().field_value());
    const std::string_view refusal = date_refusal(int(which), value);
    if (!refusal.empty()) {
      screen().show_error_message(refusal);
      continue;
    }
    // Month and day keep two digits, so that the date reads MM/DD/YY.
    date_[which] = two_digits(value);
    screen().print_at(row, column, date_[which]);
    if (++which == date_.size()) return true;
  }
}

// Judges each part alone, so day 31 passes here in any month. The caller reads the returned view
// after the call, so an override must return text that outlives it, such as a literal.
std::string_view EntryProgram::date_refusal(int which, int value) const {
  const DateRule& rule = date_rules[size_t(which)];
  return value < rule.low || value > rule.high ? rule.message : std::string_view();
}

std::string EntryProgram::date_text() const { return date_[0] + "/" + date_[1] + "/" + date_[2]; }

// ---------------------------------------------------------------------------
// The line limit and the summary

bool EntryProgram::refuse_past_limit(int count) {
  // A count equal to the capacity is already full: with a capacity of 50, a document of 50 lines
  // is refused another. line_limit_ starts with capacity 0, which refuses even the first line
  // until the program sets it.
  if (!lines_full(count)) return false;
  screen().show_error_message(line_limit_.message);
  return true;
}

EntryProgram::SummaryAnswer EntryProgram::line_summary(const LineSummary& summary, int count,
                                                       const std::string& total_text) {
  common::Screen& s = screen();
  s.clear_rows(summary.cleared[0], summary.cleared[1]);
  s.print_at(summary.count_row, summary.column,
             std::to_string(count) + std::string(summary.count_words[count == 1 ? 0 : 1]));
  s.print_at(summary_total_row, summary.column, std::string(summary.total_label) + total_text);
  s.print_at(summary_question_row, summary.column, "All OK? (Y/N)");
  for (;;) {
    // The question is 13 characters long, so an offset of 14 leaves one blank before the field.
    const int exit = editor().input_yes_no_field(common::Field{summary_question_row, summary.column + 14,
                                                               common::FieldType::yes_no, 1,
                                                               std::string(summary.default_answer)});
    const bool answered = exit == fx::accepted || exit == fx::empty_enter;
    if (answered && editor().field_text() == "Y") return SummaryAnswer::accept;
    // Handed back instead of ending the program here, unlike F2 in the date step.
    if (exit == fx::exit_f2) return SummaryAnswer::flush_key;
    const bool more = exit == fx::back || (answered && editor().field_text() == "N") ||
                      (summary.end_key_asks_more && exit == fx::exit_f1);
    if (!more) continue;
    // With a full document only Y or F2 gets out of the loop when this is set; asking for more
    // lines shows the limit's message and repeats the question.
    if (summary.full_refuses_more && refuse_past_limit(count)) continue;
    return SummaryAnswer::more_lines;
  }
}

// ---------------------------------------------------------------------------
// Shared pieces

void EntryProgram::print_amount(int row, int column, double cents) {
  print_amount(row, column, cents, traits_.amount_width);
}

void EntryProgram::print_amount(int row, int column, double cents, int width) {
  screen().print_at(row, column, common::format_amount(cents, traits_.amount_limit, width));
}

std::string EntryProgram::formatted_amount(double cents) const {
  return common::format_amount(cents, traits_.amount_limit, traits_.amount_width);
}

// The index gives the position, with 0 for not found, and the name is then read from the ledger
// file, which must still be open.
std::string EntryProgram::ledger_name(int section, int number) {
  const int position = common::find_account(ledger_index_, status_.section_start, section, number);
  if (position == 0) return {};
  return common::read_ledger_record(rt(), ledger_index_, position).name;
}

std::string EntryProgram::vendor_name(int vendor) {
  if (vendor < 1) return {};
  return common::right_trim(ledger_name(common::ledger_section::vendors, vendor));
}

// True means refused. Only the index is searched; no ledger record is read.
bool EntryProgram::refuse_vendor(int vendor) {
  if (vendor >= 1 && common::find_account(ledger_index_, status_.section_start,
                                          common::ledger_section::vendors, vendor) != 0)
    return false;
  screen().show_error_message("Invalid Vendor Number");
  return true;
}

void EntryProgram::show_vendor(int row, int column, int vendor) {
  screen().print_at(row, column, "Vendor No:V-" + std::to_string(vendor));
  screen().print_at(row + 1, column, "Name: " + vendor_name(vendor));
}

// The search is bounded by the index end held in the status file, so status_ must be current as
// well as the item block.
int EntryProgram::find_item(int number) {
  return common::find_item_in_index(rt(), item_block_, int(status_.cell(common::status_cell::item_index_end)),
                                    number);
}

int EntryProgram::take_option_number(int row, int column) {
  common::Screen& s = screen();
  s.print_at(row, column, "Enter option number or press ");
  s.colour_inverse();
  s.print(ctx().fkey_prefix + "1 ");
  s.colour_normal();
  s.print(" ");
  // The prompt is 29 characters; behind it stand the key prefix, "1 " and one more blank. With a
  // one-character prefix the field is at column + 33.
  const int field_column = column + 29 + int(ctx().fkey_prefix.size()) + 3;
  const int exit =
      editor().input_digits_field(common::Field{row, field_column, common::FieldType::digits, 1, ""});
  if (exit == fx::exit_f1 || exit == fx::exit_f2) end_program(exit == fx::exit_f2);
  if (exit == fx::back) return 0;
  // Enter on an empty field lands here too and asks again without a message.
  if (exit != fx::accepted) return -1;
  const int option = int(editor().field_value());
  if (option == 1 || option == 2) return option;
  s.show_error_message("Invalid Option");
  return -1;
}

// ---------------------------------------------------------------------------
// The way out

void EntryProgram::end_program(bool flush_queue) {
  if (flush_queue)
    for (int n = flush_first_byte; n <= flush_last_byte; ++n) set_session_byte(n, 0);
  before_leaving();
  close_company_files();
  chain_to_program("QRN");
}

// Leaves the queue bytes alone and does not call before_leaving, so work placed in that hook is
// not done on this way out.
void EntryProgram::chain_to_forms() {
  close_company_files();
  chain_to_program("FRM");
}

// Also closes the order slot, which read_company_files does not open. Both ways out use this list.
void EntryProgram::close_company_files() {
  rt().close(common::slot::item);
  rt().close(common::slot::ledger);
  rt().close(common::slot::order);
}

}  // namespace entry
