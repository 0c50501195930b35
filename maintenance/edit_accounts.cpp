// C03EDA: Edit Accounts, the program frame.
#include "maintenance/edit_accounts.h"

#include <algorithm>
#include <cmath>

#include "common/address_file.h"
#include "common/company_code.h"
#include "common/company_password.h"
#include "common/field_keys.h"
#include "common/record_access.h"
#include "launcher/session_block.h"
#include "maintenance/configuration_editor.h"

namespace maintenance {
namespace {

using common::field_exit::exit_f1;
// Frames the account, configuration, prompt and item editors with shared loading, password check,
// menu and saving. main repeats one cycle without end: load the company's files, check the
// password, run one option. The program is left only through leave, which chains to another
// program. The editors work on the status and ledger index held in memory and mark edits in
// changed_; after a ledger editor the frame writes both back, and the next cycle reads everything
// afresh. The sizes noted at loading let disk_has_room estimate the growth that is still to be
// written.
constexpr int menu_first_row = 6;
// The function menu of both editors: its rows from here on.
constexpr int function_first_row = 14;
// The seven options take rows 6 to 12, so the prompt on row 14 leaves one row blank. Another
// option would use up that gap.
constexpr int menu_prompt_row = 14;

constexpr std::string_view menu_screen_id = " 2.72 ";

}  // namespace

// Estimates the clusters an action may take: a fixed share for the kind plus the growth of the
// index at 4 bytes an entry. With clusters of 1024 bytes and g = 256, the ledger part is 1 + 1 =
// 2, so adding an account needs 3. With g = 0 the part is still 1, because even one more entry may
// open a new cluster.
int clusters_needed(GrowthKind kind, int g, int h, int cluster_size) {
  // A cluster size of 0 would divide by zero below; it is counted as 1 byte, which makes the
  // estimate larger, not smaller.
  const int size = std::max(1, cluster_size);
  // Rounding down matters for a negative g, when more entries went than came: g = -1 gives -1 + 1
  // = 0 clusters, where cutting off the fraction would give 1.
  const int ledger_part = int(std::floor(4.0 * g / size)) + 1;
  const int item_part = int(std::floor(4.0 * h / size)) + 1;
  switch (kind) {
    case GrowthKind::add_account:
      return 1 + ledger_part;
    case GrowthKind::add_account_address:
      return 2 + ledger_part;
    case GrowthKind::new_address:
      return ledger_part;
    case GrowthKind::add_item:
      return 2 + item_part;
    case GrowthKind::change_item:
      return item_part;
  }
  return 0;
}

// Sets up the editor, label and file prefix once, then repeats the load, check and run cycle. It
// has no exit of its own.
void EditAccounts::main() {
  common::FieldEditorOptions options;
  options.blank_all_types = true;
  options.kinds = common::account_editor_key_kinds();
  editor_.emplace(screen(), options);

  company_code_ = session().company_code();
  const std::string drive = ctx().data_drive.empty() ? std::string() : ctx().data_drive.substr(0, 1);
  label_ = "(" + drive + ") " + company_code_;
  prefix_ = common::company_prefix(ctx().data_drive, company_code_);
  scroll_pace_ = 0.125;
  screen().colour_normal();
  screen().show_one_moment(ctx().message_row);

  for (;;) {
    load_company_files();
    check_password();
    // The option carried in from C03TRN runs at once; only the editors'
    // options 1 to 6 are taken from it, anything else shows the menu.
    const int carried = session().option_byte();
    // Cleared before the option runs, so that a carried option runs only once. A carried 2 opens
    // the configuration now, and the next pass reads 0 and shows the menu. A 7 lies outside the
    // range tested below and shows the menu too, instead of chaining to TRN at once.
    set_session_byte(launcher::session_field::option_byte, 0);
    run_option(carried >= eda_option::gl_accounts && carried <= eda_option::items ? carried : ask_option());
  }
}

// ---- loading ----

void EditAccounts::load_company_files() {
  // Starts from no open files. An editor that changed nothing leaves the ledger and perhaps the
  // address file open, because save_after_ledger_editor returns early; they are closed here, and
  // address_open_ is reset to match.
  rt().close_all();
  address_open_ = false;
  changed_ = false;
  common::read_configuration_file(rt(), prefix_, config_);
  status_ = common::read_status_file(rt(), prefix_);
  // Both baselines are taken from the status just read from disk, so growth is counted from the
  // last loading. They must be set before any editor changes status_.
  ledger_baseline_ = status_.section_start[common::ledger_section::end];
  item_baseline_ = int(status_.cell(common::status_cell::item_count));
  ledger_ = common::load_ledger_index(rt(), prefix_, status_.section_start);
  common::check_ledger_index(ledger_, status_.section_start);
  common::open_ledger_file(rt(), prefix_);
  open_orders_ = common::OpenPoList{};
  // A stored length of 1 means there is no list to read, and the empty list set above stands. For
  // backorders the corresponding value is 0.
  if (status_.cell(common::status_cell::open_po_list_length) != 1)
    open_orders_ = common::load_open_order_list(rt(), prefix_, status_);
  backorders_ = common::BackorderList{};
  const int backorder_count = int(status_.cell(common::status_cell::backorder_count));
  if (backorder_count != 0) backorders_ = common::load_backorder_list(rt(), prefix_, backorder_count);
}

// Runs on every cycle, against the configuration just loaded, so a password changed in between
// counts at the next return to the menu. A failed check ends in leave, and the lists below are
// built only for a session that passed.
void EditAccounts::check_password() {
  const std::string& stored = config_.password_stored;
  const bool passes = stored == common::stored_no_password() || session().entered_password() == stored;
  if (!passes) {
    screen().show_error_message("Invalid Password");
    leave(0, "QRN");
  }
  prompts_ = common::read_prompt_accounts_file(rt(), prefix_);
  // The department list runs from the first department to the last one with
  // a sales account; the prompt list likewise, empty when none is set.
  department_list_.clear();
  // Starts at 1, so the department list has at least one entry even when no account is set. With
  // accounts for departments 1 and 4 only, it has four entries, the middle two being 0; the gaps
  // stay so that entry d - 1 belongs to department d.
  int last = 1;
  for (int d = 1; d <= 10; ++d)
    if (prompts_.department_sales_account(d) != 0) last = d;
  for (int d = 1; d <= last; ++d) department_list_.push_back(prompts_.department_sales_account(d));
  prompt_list_.clear();
  // Starts at 0, so the list can be empty. With only prompt 3 set it has three entries, the first
  // two 0.
  int last_prompt = 0;
  for (int i = 1; i <= 10; ++i)
    if (prompts_.purchase_prompt_account(i) != 0) last_prompt = i;
  for (int i = 1; i <= last_prompt; ++i) prompt_list_.push_back(prompts_.purchase_prompt_account(i));
}

// ---- the menu ----

void EditAccounts::draw_menu() {
  draw_heading("I/C - Edit Accounts: " + label_, menu_screen_id);
  common::Screen& s = screen();
  const double left = ctx().centre_column - 16;
  const std::vector<std::string_view> lines = {"1   Edit I/C General Ledger Accounts",
                                               "2   Edit Company Configuration",
                                               "3   Edit Customers",
                                               "4   Edit Vendors",
                                               "5   Edit Merchandise Purchased Prompts",
                                               "6   Edit Inventory Items",
                                               "7   Copy Customers/Vendors"};
  int row = menu_first_row;
  for (std::string_view l : lines) s.print_at(row++, left, l);
}

// Returns only with an option from 1 to 7; F1 leaves for the queue runner from inside the loop.
// The function keys are set on each pass because the editors and ask_number set them differently.
int EditAccounts::ask_option() {
  draw_menu();
  common::Screen& s = screen();
  const std::string prompt = " Enter option number or press ";
  const double left = ctx().centre_column - 16;
  for (;;) {
    editor().set_function_keys(common::key_kind::f1_only);
    s.locate_clear_line(menu_prompt_row, 0);
    s.print_at(menu_prompt_row, left, prompt);
    s.print_highlighted(ctx().fkey_prefix + "1 ");
    s.print(" ");
    // The prompt takes 30 columns, the key prefix its own length, and "1 " with the blank after it
    // 3 more. A one-character prefix therefore puts the field 34 columns right of the prompt's
    // start.
    const int column = common::column_of(left) + int(prompt.size() + ctx().fkey_prefix.size()) + 3;
    const int exit =
        editor().input_digits_field(common::Field{menu_prompt_row, column, common::FieldType::digits, 1});
    if (exit == exit_f1) leave(0, "QRN");
    if (exit != common::field_exit::accepted) continue;
    const int option = int(editor().field_value());
    if (option < 1 || option > 7) {
      s.show_error_message("Invalid Option");
      continue;
    }
    return option;
  }
}

int EditAccounts::section_of_option(int option) const {
  if (option == eda_option::customers) return common::ledger_section::customers;
  if (option == eda_option::vendors) return common::ledger_section::vendors;
  return common::ledger_section::gl_accounts;
}

void EditAccounts::run_option(int option) {
  switch (option) {
    case eda_option::gl_accounts:
    case eda_option::customers:
    case eda_option::vendors:
      // Only customers and vendors need the address file. The flag is set after the open succeeds,
      // so that saving closes the file only if it is really open.
      if (option != eda_option::gl_accounts) {
        common::open_address_file(rt(), prefix_);
        address_open_ = true;
      }
      edit_ledger_section(section_of_option(option));
      save_after_ledger_editor();
      return;
    case eda_option::configuration:
      edit_company_configuration(*this, editor(),
                                 ConfigurationEditorInput{label_, prefix_, config_, status_, ledger_});
      return;
    case eda_option::prompts:
      edit_purchase_prompts();
      return;
    case eda_option::items:
      edit_items();
      return;
    case eda_option::copy_customers_vendors:
      // Needs no break because leave does not come back. The option byte tells TRN which function
      // was asked for.
      leave(eda_option::copy_customers_vendors, "TRN");
    default:
      // Options 1 to 7 are all handled above.
      screen().show_error_message("Option Not Available");
      return;
  }
}

// Does nothing unless an editor set changed_. Otherwise the record files are closed before the
// status and index files are written.
void EditAccounts::save_after_ledger_editor() {
  if (!changed_) return;
  screen().show_one_moment(ctx().message_row);
  rt().close(common::slot::ledger);
  if (address_open_) common::close_address_file(rt());
  address_open_ = false;
  save_ledger_files();
}

// The status file, then the ledger index file: the order in which the files
// are written when the editor returns to the menu.
void EditAccounts::save_ledger_files() {
  common::write_status_file(rt(), prefix_, status_);
  common::write_ledger_index(rt(), prefix_, ledger_);
  // Cleared only after both writes, so an error raised by either of them leaves the edits marked
  // as unsaved.
  changed_ = false;
}

void EditAccounts::leave(int option_byte, std::string_view program) {
  // Must come before the chain, which does not return; the next program finds the option in the
  // session.
  set_session_byte(launcher::session_field::option_byte, option_byte);
  chain_to_program(program);
}

// ---- disk space ----

bool EditAccounts::disk_has_room(GrowthKind kind) {
  const char drive = prefix_.empty() ? 'A' : prefix_[0];
  const plat::FreeSpace free = rt().free_space(drive);
  // Gives the cluster size in bytes, as clusters_needed expects: 512 bytes by 2 sectors makes
  // 1024.
  const int cluster = free.bytes_per_sector * free.sectors_per_cluster;
  const int g = status_.section_start[common::ledger_section::end] - ledger_baseline_;
  const int h = int(status_.cell(common::status_cell::item_count)) - item_baseline_;
  return free.free_clusters >= clusters_needed(kind, g, h, cluster);
}

// ---- screen ----

void EditAccounts::draw_heading(std::string_view title, std::string_view screen_id) {
  screen().show_heading(title, screen_id);
}

void EditAccounts::print_highlighted_at(int row, int column, std::string_view text) {
  screen().locate(row, column);
  screen().print_highlighted(text);
}

// ---- the steps both editors share ----

void EditAccounts::draw_function_menu(std::string_view kind, std::string_view plural) {
  common::Screen& s = screen();
  const double left = ctx().centre_column - 10;
  const std::string k(kind);
  const std::string p(plural);
  s.print_at(function_first_row, left, std::string(25, '-'));
  s.print_at(function_first_row + 1, left, "1   Display " + k);
  s.print_at(function_first_row + 2, left, "2   Change " + k);
  s.print_at(function_first_row + 3, left, "3   Add " + p);
  s.print_at(function_first_row + 4, left, "4   Delete " + k);
  s.print_at(function_first_row + 5, left, "5   Scroll " + p);
}

// Returns 1 to 5 for the lines of draw_function_menu, or 0 when F1 or backspace leaves it. Other
// digits ask again without a message.
int EditAccounts::take_function_choice(int row) {
  common::Screen& s = screen();
  const std::string prompt = "Enter selection number or press ";
  const int prompt_column = std::max(0, common::column_of(ctx().centre_column - 20));
  for (;;) {
    editor().set_function_keys(common::key_kind::f1_only);
    s.locate_clear_line(row, 0);
    s.print_at(row, prompt_column, prompt);
    screen().print_inverse(ctx().fkey_prefix + "1 ");
    s.print(" ");
    const int column = prompt_column + int(prompt.size() + ctx().fkey_prefix.size()) + 3;
    const int exit = editor().input_digits_field(common::Field{row, column, common::FieldType::digits, 1});
    if (exit == exit_f1 || exit == common::field_exit::back) return 0;
    if (exit != common::field_exit::accepted) continue;
    const int f = int(editor().field_value());
    if (f >= 1 && f <= 5) return f;
  }
}

// Asks for a number of up to 4 digits and lets position_of turn it into a position. That callback
// must return 0 for a number it does not accept, which repeats the question. The caller therefore
// sees 0 only after backspace, and F1 is not offered as a way out.
int EditAccounts::ask_number(int row, const std::string& question,
                             const std::function<int(double)>& position_of) {
  common::Screen& s = screen();
  for (;;) {
    editor().set_function_keys(common::key_kind::none);
    s.locate_clear_line(row, 0);
    s.print_at(row, 0, question);
    const int exit =
        editor().input_digits_field(common::Field{row, int(question.size()), common::FieldType::digits, 4});
    if (exit == common::field_exit::back) return 0;
    if (exit != common::field_exit::accepted) continue;
    const int position = position_of(editor().field_value());
    if (position == 0) continue;
    s.locate_clear_line(row, 0);
    return position;
  }
}

// Returns true only for "Y", in either case of letter; "N" and backspace give false. F1 is not an
// answer here and repeats the question. The row is cleared from the given column on, so text to
// the left of it survives.
bool EditAccounts::ask_ok(int row, int column, std::string_view question) {
  common::Screen& s = screen();
  for (;;) {
    editor().set_function_keys(common::key_kind::f1_only);
    s.locate_clear_line(row, column);
    s.print_at(row, column, question);
    const int exit = editor().input_yes_no_field(
        common::Field{row, column + int(question.size()), common::FieldType::yes_no, 1});
    if (exit == common::field_exit::back) return false;
    if (exit != common::field_exit::accepted) continue;
    const std::string answer = common::upper_case_answer(editor().field_text());
    if (answer == "Y") return true;
    if (answer == "N") return false;
  }
}

}  // namespace maintenance
