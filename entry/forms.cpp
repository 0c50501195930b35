/*
 * Carries one forms command from start to hand-over: set-up opens the company's files and fills
 * the state both branches read, then either labels or documents run, and the ending closes the
 * files and chains to the next program. The lookups at the end turn account, address and item
 * numbers into trimmed text, with blanks or an empty result when nothing is found. The command
 * number and the flush and F2 flags are the shared state that decides where control goes.
 */
#include "entry/forms.h"

#include <algorithm>
#include <cmath>

#include "common/address_file.h"
#include "common/company_code.h"
#include "common/cost_files.h"
#include "common/hand_in_block.h"
#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/record_access.h"

namespace entry {

namespace {

constexpr int current_command_byte = 62;
// The range takes in the current command at 62, so clearing the queue clears that too.
constexpr int queue_first_byte = 61;
constexpr int queue_last_byte = 73;
constexpr int name_on_forms_bit = 16;

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

FormsProgram::FormsProgram() : ModuleProgram("C03FRM") {}

// The report engine is built on the editor, so the editor must exist first. A missing hand-in
// block ends the program from inside run_documents, without coming back here.
void FormsProgram::main() {
  editor_.emplace(screen());
  editor_->set_function_keys(common::key_kind::end_flush);
  engine_.emplace(screen(), *editor_);
  set_up();
  engine_->start_report_output();
  if (command_ == 12 || command_ == 52) {
    run_price_labels();
  } else {
    run_documents();
  }
  end_program();
}

void FormsProgram::set_up() {
  command_ = ctx().current_command.command_number;
  // Queue commands 61 to 63 become 51 to 53, while 11 to 13 stay as they are; from here on, above
  // 50 means the queue.
  if (command_ > 60) command_ -= 10;
  const launcher::SessionBlock s = session();
  const std::string code = s.company_code();
  prefix_ = common::company_prefix(ctx().data_drive, code);
  suffix_ = "(" + ctx().data_drive.substr(0, 1) + ") " + code;
  if (command_ == 12 || command_ == 52) {
    const std::string today = s.today_date();
    // A month of "00" counts as no date, and the placeholder is kept until the operator types one.
    label_date_ = (today.size() == 8 && today.substr(0, 2) != "00") ? today : "MM/DD/YY";
  }
  show_title();

  // The status file comes first: its section starts are needed for the ledger index, and its cells
  // give the invoice count and the index end.
  status_ = common::read_status_file(rt(), prefix_);
  ledger_index_ = common::load_ledger_index(rt(), prefix_, status_.section_start);
  common::open_ledger_file(rt(), prefix_);
  common::open_address_file(rt(), prefix_);
  common::read_configuration_file(rt(), prefix_, config_);
  common::open_item_file(rt(), prefix_);
  if (command_ == 51 || command_ == 11) {
    open_list_ = common::load_open_order_list(rt(), prefix_, status_);
    common::open_order_file(rt(), prefix_);
  }
  if (command_ == 53) {
    // The file is opened only when the count is not zero; choose_daily_invoice tests the same
    // count before its first read.
    invoices_left_ = int(status_.cell(common::status_cell::daily_invoice_count));
    if (invoices_left_ != 0) common::open_daily_invoices(rt(), prefix_);
  }
  item_block_ = common::item_index_block(rt(), ctx());

  company_.name = config_.company_name;
  // Configuration texts 0 to 2 are the mailing lines, 3 to 5 the shipping lines.
  for (size_t i = 0; i < 3; ++i) {
    company_.mailing[i] = config_.text(int(i));
    company_.shipping[i] = config_.text(int(i) + 3);
  }
  company_.phone = config_.text(common::config_text::phone);
  company_.tax_exempt_number = config_.text(common::config_text::tax_exempt_number);
  company_.name_on_forms = (common::option_bits(config_) & name_on_forms_bit) != 0;
}

void FormsProgram::show_title() {
  common::Screen& s = screen();
  std::string title;
  switch (command_) {
    case 11:
      title = "I/C - Enter  Purchase Orders: ";
      break;
    case 12:
      title = "I/C - Enter Merchandise Purchased: ";
      break;
    case 13:
      title = "I/C - Enter Invoice Register: ";
      break;
    case 53:
      title = "I/C - Print Daily Invoices: ";
      break;
    case 52:
      title = "I/C - Print Price Labels: ";
      break;
    default:
      title = "I/C - Print Purchase Orders: ";
      break;
  }
  s.show_heading(title + suffix_);
  s.show_one_moment(ctx().message_row);
}

void FormsProgram::end_program() {
  engine_->end_report_output();
  // A flushed document of the queue's commands drops the current command.
  if (flushed_ && command_ > 50) set_session_byte(current_command_byte, 0);
  rt().close(common::slot::sequential);
  rt().close(common::slot::ledger);
  rt().close(common::slot::item);
  rt().close(common::slot::address);
  rt().close(common::slot::order);
  // Read again instead of using command_, because a flush or F2 in the label menu may have zeroed
  // it; the program then goes to QRN.
  const int command = session_byte(current_command_byte);
  screen().clear_screen();
  if (command == 11) chain_to_program("POE");
  if (command == 12) chain_to_program("RCV");
  if (command == 13) chain_to_program("SLE");
  // Reached only when no handing-in program is waiting, so F2 in a handed-in document leaves the
  // queue bytes alone.
  if (last_key_f2_)
    for (int n = queue_first_byte; n <= queue_last_byte; ++n) set_session_byte(n, 0);
  chain_to_program("QRN");
}

// The letters' character codes (89 and 78) can't collide with the exits 3, 4 and 5 that share the
// return value. F2 is recorded here, so callers need only stop.
int FormsProgram::ask_yes_no(int row, const std::string& prompt, const std::string& default_answer) {
  common::Screen& s = screen();
  s.locate_clear_line(row, 0);
  s.print_at(row, 22, prompt);
  // One blank after the prompt: a 32-character prompt puts the field at column 55.
  const int col = 22 + int(prompt.size()) + 1;
  for (;;) {
    const int exit = editor_->input_yes_no_field({row, col, common::FieldType::yes_no, 1, default_answer});
    if (exit >= 4) {
      if (exit == 5) last_key_f2_ = true;
      return exit;
    }
    if (exit == 3) return 3;
    const std::string t = editor_->field_text();
    if (t == "Y" || t == "y") return 'Y';
    if (t == "N" || t == "n") return 'N';
  }
}

// ---------------------------------------------------------------- lookups

std::string FormsProgram::ledger_name(int section, int number, int* address_record) {
  // An account that isn't found gives an empty name and leaves address_record untouched, so
  // callers start it at 0.
  const int position = common::find_account(ledger_index_, status_.section_start, section, number);
  if (position <= 0) return {};
  const common::LedgerRecord r = common::read_ledger_record(rt(), ledger_index_, position);
  if (address_record) *address_record = r.class_or_address;
  return trimmed(r.name);
}

void FormsProgram::read_address(int address_record, std::array<std::string, 3>& lines) {
  // Cleared first, so that each early return below leaves blank lines and not the previous
  // document's address.
  lines = {};
  if (address_record <= 0 || address_record == 6 || address_record == 7) return;
  common::AddressRecord a;
  // A read error is trapped, and the document goes on with a blank address.
  const int error = rt().trap([&] { a = common::read_address_record(rt(), address_record); });
  if (error != 0) return;
  for (size_t i = 0; i < 3; ++i) lines[i] = trimmed(a.lines[i]);
}

int FormsProgram::item_position(int item_number) {
  // 0 stands for not found, as callers test for a position above 0.
  if (item_block_.size_bytes == 0) return 0;
  return common::find_item_in_index(rt(), item_block_, int(status_.cell(common::status_cell::item_index_end)),
                                    item_number);
}

std::optional<FormItem> FormsProgram::form_item(int item_number) {
  const int position = item_position(item_number);
  if (position <= 0) return std::nullopt;
  const common::Item item = common::read_item(rt(), item_block_, position);
  return FormItem{trimmed(item.a.description), trimmed(item.b.stocking_unit), trimmed(item.a.vendor_ref)};
}

}  // namespace entry
