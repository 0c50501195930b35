/*
 * Decides whether the menu's pending queue may run and, when it may not, how much of the menu has
 * to be drawn again. One RunQueueChecks object lives for one call: run() takes the checks in a
 * fixed order, and the first that fails shows its message and ends the run through refused().
 * Configuration and status file are read once, kept in members and used by the later checks, with
 * flags telling whether the reading took place. The free functions below the class hold the rules
 * by command number; password_gate() reads the configuration itself and so works without a
 * preceding run().
 */
#include "shell/run_queue_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/company_code.h"
#include "common/company_config.h"
#include "common/company_password.h"
#include "common/field_editor.h"
#include "common/screen.h"
#include "common/status_file.h"
#include "shell/change_system.h"
#include "shell/command_queue.h"
#include "shell/date_rule.h"
#include "shell/menu_screen_parts.h"
#include "shell/module_menu.h"
#include "shell/print_destination.h"

namespace shell {

namespace {

constexpr int create_company = 71;
constexpr int convert_data_disk = 99;
constexpr int external_ledgers = 59;
// With this command in front, the disk, configuration and version checks are skipped, so neither
// the configuration nor the status file is read.
constexpr int sibling_package = 91;
constexpr int current_index_capacity = 8000;

constexpr int write_protected = 70;
constexpr int disk_full = 61;

bool one_of(int n, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), n) != set.end();
}

// The numbers are a copy taken now. Whoever changes the queue afterwards must call this again to
// see the change.
std::vector<int> pending_commands(ModuleMenu& menu) {
  std::vector<int> commands;
  for (const PendingEntry& e : menu.queue().entries()) commands.push_back(command_number_of(e.text));
  return commands;
}

std::string company_prefix_of(ModuleMenu& menu) {
  return common::company_prefix(std::string(1, menu.values().data_drive) + ":", menu.values().company_code);
}

// What the numbers check asks of a command: how the need is counted, and
// the words its listing line ends with.
enum class Need { none, items_and_vendors, items, customers_or_items, vendors_or_items };
// The default, none, exempts a command from the numbers check; its description is then not used.
struct CommandNeed {
  Need need = Need::none;
  std::string_view description;
};

// An entry command and its printing counterpart share one row where both exist, as 12 and 22 do;
// the word "Enter" or "Print" is added in inconsistent_commands(). A command missing here is never
// refused for lack of numbers.
CommandNeed need_of(int command) {
  switch (command) {
    case 11:
    case 61:
      return {Need::items_and_vendors, "Purchase Orders"};
    case 12:
    case 22:
      return {Need::items_and_vendors, "Merchandise Purchased"};
    case 13:
    case 23:
      return {Need::items, "Invoice Register"};
    case 15:
      return {Need::items, "Inventory Adjustments"};
    case 21:
      return {Need::customers_or_items, "Cash Receipts"};
    case 25:
      return {Need::items, "Inventory"};
    case 26:
      return {Need::vendors_or_items, "Mdse Purchased (Due Date)"};
    case 62:
      return {Need::items, "Price Labels"};
    case 63:
      return {Need::items, "Daily Invoices"};
    default:
      return {};
  }
}

// ---------------------------------------------------------------------------

class RunQueueChecks {
 public:
  explicit RunQueueChecks(ModuleMenu& menu) : menu_(menu), s_(menu.screen()) {}

  // The order matters: the disk is tried before its files are read, and the later checks use what
  // the earlier ones stored. An empty queue passes at once, and so does one that starts with 71,
  // for which no company data is read.
  RunQueueCheck run() {
    commands_ = pending_commands(menu_);
    if (commands_.empty()) return {};
    const int first = commands_.front();
    if (first == create_company) return {};
    if (first != sibling_package) {
      // The whole queue is looked at, not just its first command: a writing command further back
      // also needs a disk that takes a write.
      if (any_of_commands(writes_to_data_disk) && !data_disk_takes_a_write()) return refused();
      if (!read_configuration()) return refused();
      if (!data_of_current_version()) return refused();
    }
    if (!as_of_date_set()) return refused();
    // The front is read from commands_ again and not from first, because an accepted conversion
    // has by then replaced the queue with command 99.
    if (one_of(commands_.front(), {external_ledgers, sibling_package})) {
      if (!external_program_ready(menu_, commands_.front())) return refused(MenuRedraw::screen);
    }
    if (any_of_commands(is_printing_command)) {
      if (confirm_print_destination(menu_) == PrintConfirmation::back_to_menu)
        return refused(MenuRedraw::screen);
      // Confirming the destination counts as a replaced screen, so a refusal by any later check
      // asks for the full menu again, even if it shows only a message itself.
      screen_replaced_ = true;
    }
    // Commands from 71 up run without a complete configuration; only the front command is judged.
    // After 91 nothing was read, and config_read_ keeps the empty config_ from being taken for an
    // incomplete one.
    if (config_read_ && commands_.front() < create_company && !configuration_complete(config_)) {
      no_configuration_screen();
      return refused();
    }
    if (status_read_ && !numbers_exist()) return refused();
    // 59 leaves the menu without the queue being written: its password is
    // asked here.
    if (commands_.front() == external_ledgers && !password_gate(menu_)) return refused(MenuRedraw::screen);
    return {};
  }

 private:
  bool any_of_commands(bool (*rule)(int)) const {
    return std::any_of(commands_.begin(), commands_.end(), rule);
  }

  // The menu after a refusal; a queue that holds a command that runs alone
  // goes with it.
  RunQueueCheck refused(MenuRedraw at_least = MenuRedraw::none) {
    // Once a check has drawn over the menu, the full redraw wins over whatever the caller asked
    // for; at_least counts only while the menu still stands.
    MenuRedraw redraw = screen_replaced_ ? MenuRedraw::screen : at_least;
    if (menu_.queue().holds_alone_command()) menu_.queue().erase();
    // An emptied queue shows on the panel.
    if (menu_.queue().empty() && redraw == MenuRedraw::none) redraw = MenuRedraw::panel;
    return {false, redraw};
  }
  void empty_queue() { menu_.queue().erase(); }

  // ---- 1. the data disk ----
  bool data_disk_takes_a_write() {
    plat::Runtime& rt = menu_.rt();
    const std::string scratch = std::string(1, menu_.values().data_drive) + ":XYZ";
    // The scratch file is made and erased in a write group that is never
    // committed: the drive answers each call as it would a real write, and
    // nothing reaches the disk, so no failed delete or kill leaves it there.
    int error = 0;
    {
      plat::WriteGroup probe(rt);
      // The open is trapped so that a drive error comes back as a number to be sorted below, not
      // as a failure of the program.
      error = rt.trap([&] { rt.open(1, scratch, plat::FileMode::output); });
      if (error == 0) {
        // The result of the close replaces that of the open, so an error that shows only on
        // closing still counts. The result of the kill is dropped, as it says nothing about
        // whether the disk takes a write.
        error = rt.trap([&] { rt.close(1); });
        rt.trap([&] { rt.kill(scratch); });
      }
    }
    if (error == 0) return true;
    if (error == write_protected) {
      s_.show_error_message("Data Disk Write Protected");
      return false;
    }
    // A full disk is the one error left to the user to decide; every other one refuses the queue.
    if (error != disk_full) {
      s_.show_error_message("Data Disk Not Ready");
      return false;
    }
    return caution_screen_goes_on();
  }

  bool caution_screen_goes_on() {
    screen_replaced_ = true;
    const int centre = menu_.ctx().centre_column;
    draw_menu_title_rows(menu_, true);
    s_.colour_normal();
    print_centred_with_inverse(menu_, 5, "", " CAUTION: ");
    const int column = centre - 23;
    int row = 8;
    for (std::string_view line :
         {"Data disk is nearly full.  There is a risk", "that entries will be lost if disk capacity",
          "is reached during entry.", "", "For  a  detailed discussion of Disk full",
          "procedures, consult chapter 7 of the manual.", ""})
      s_.print_at(row++, column, line);
    const int press_column = centre - 14;
    // The seven lines above start at row 8, so this prompt lands on row 15 and the F1 line on row
    // 19.
    print_with_inverse(menu_, row, press_column, "Press  ", menu_.ctx().enter_key_name, " to run Queue");
    s_.print_at(row + 2, press_column, "            or ");
    print_with_inverse(menu_, row + 4, press_column, "", menu_.f1_label(), " to return to main menu.");
    // Enter, with or without a typed key, runs the queue.
    const int exit = menu_.editor().edit_text_field(
        common::Field{row + 4, s_.rt().cursor_col() + 1, common::FieldType::text, 1, ""});
    // Only the back exit and key code 1 refuse; any other way out of the field runs the queue.
    return exit != common::field_exit::back && exit != common::field_exit::key_code_1;
  }

  // ---- 2. the company configuration ----
  bool read_configuration() {
    // Zero means the file was read. config_read_ is set on that path only, and the check for a
    // complete configuration depends on it.
    if (common::read_configuration_file(menu_.rt(), company_prefix_of(menu_), config_) == 0) {
      config_.password_stored = common::upper_case_answer(config_.password_stored);
      config_read_ = true;
      return true;
    }
    if (menu_.queue().holds_alone_command()) empty_queue();
    wrong_data_screen();
    return false;
  }

  void wrong_data_screen() {
    screen_replaced_ = true;
    const MenuValues& v = menu_.values();
    const int column = menu_.ctx().centre_column - 16;
    draw_menu_title_rows(menu_, true);
    s_.colour_normal();
    s_.print_at(10, column, std::string("Drive ") + v.data_drive + " does not contain valid");
    s_.print_at(11, column, "data for  company  ");
    s_.colour_field();
    s_.print(v.company_code);
    s_.colour_normal();
    s_.print(".");
    // Changing the disk is advice for a removable drive only; for any other type the user is told
    // to change the drive.
    const bool removable = menu_.system_block().drive_type(v.data_drive) == launcher::DriveType::removable;
    s_.print_at(13, column, std::string("Either  change the ") + (removable ? "disk, or" : "data drive, or"));
    s_.print_at(14, column, "change the company code.");
    s_.show_error_message("Incorrect Data Disk");
  }

  // ---- 3. the version of the data ----
  bool data_of_current_version() {
    // The configuration is there, so a missing status file is a damaged
    // company: the terminal-error handler reports it.
    status_ = common::read_status_file(menu_.rt(), company_prefix_of(menu_));
    status_read_ = true;
    if (!older_version_data(config_, status_)) return true;
    // Command 59 is not offered the conversion: it is refused and the queue emptied, so the user
    // has to choose another command.
    if (commands_.front() == external_ledgers) {
      s_.show_error_message("Data Not Converted--Execute Another Command");
      empty_queue();
      return false;
    }
    return conversion_screen_goes_on();
  }

  // Returns true when the run may go on, either with the old queue or with the conversion alone in
  // its place; leaving the screen empties the queue.
  bool conversion_screen_goes_on() {
    screen_replaced_ = true;
    const int centre = menu_.ctx().centre_column;
    const int column = centre - 21;
    draw_menu_title_rows(menu_, true);
    s_.colour_normal();
    int row = 6;
    for (const std::string& line :
         {std::string("Drive ") + menu_.values().data_drive + " contains data created on an older",
          std::string("version of Inventory Control. The data is"),
          std::string("not in the required format."), std::string(),
          std::string("ZEB has provided a data conversion program"),
          std::string("which changes your old data to a new format."),
          std::string("You may want to make a copy of the old data,"),
          std::string("since this program renders it unreadable to"), std::string("your old software."),
          std::string(), std::string("To convert your old data, enter 'GO'."), std::string()})
      s_.print_at(row++, column, line);
    print_with_inverse(menu_, row, column, "Otherwise, press ", menu_.f1_label());
    // Only the two leaving keys or the word GO, in upper or lower case, end the loop. Any other
    // answer brings the empty field back.
    for (;;) {
      const int exit =
          menu_.editor().show_and_edit_field(common::Field{row, centre + 6, common::FieldType::text, 2, ""});
      if (exit == common::field_exit::back || exit == common::field_exit::key_code_1) {
        empty_queue();
        return false;
      }
      if (exit == common::field_exit::accepted &&
          common::upper_case_answer(menu_.editor().field_text()) == "GO") {
        // Only an old configuration needs the converter; an old item index
        // alone is joined by the queue runner when it loads it.
        if (!config_.line1_has_separator) {
          menu_.queue().replace_with(PendingEntry{std::to_string(convert_data_disk), menu_.current_menu()});
          // The remaining checks look at commands_, not at the queue, so the copy has to follow
          // the replacement. With 99 alone in it they find no date, printer, configuration or item
          // numbers to ask for.
          commands_ = pending_commands(menu_);
        }
        return true;
      }
    }
  }

  // ---- 4. the as-of date ----
  bool as_of_date_set() {
    // One command that needs the date is enough to refuse, wherever it stands in the queue.
    if (!any_of_commands(needs_as_of_date) || menu_.values().as_of_date != unset_date) return true;
    s_.show_error_message("As-of Date Has Not Been Set");
    return false;
  }

  // ---- 6. the configuration ----
  void no_configuration_screen() {
    screen_replaced_ = true;
    const int column = menu_.ctx().centre_column - 18;
    draw_menu_title_rows(menu_);
    s_.colour_normal();
    s_.print_at(7, column, "The company configuration has never");
    s_.print_at(8, column, "been specified for company ");
    s_.colour_field();
    s_.print(menu_.drive_label());
    s_.colour_normal();
    s_.print(".");
    int row = 10;
    for (std::string_view line :
         {"Before any data entry commands  can", "be executed,  you  must specify the",
          "company  configuration,  using  the", "edit accounts command."})
      s_.print_at(row++, column, line);
    s_.show_error_message("No Company Configuration");
  }

  // ---- 7. the numbers ----
  bool numbers_exist() {
    std::vector<std::string> texts;
    for (const PendingEntry& e : menu_.queue().entries()) texts.push_back(e.text);
    const std::vector<std::string> listed = inconsistent_commands(texts, status_);
    if (listed.empty()) return true;
    screen_replaced_ = true;
    const int column = menu_.ctx().centre_column - 20;
    draw_menu_title_rows(menu_);
    s_.colour_normal();
    // The header starts higher when a long list would run past row 23.
    constexpr int header_lines = 5;
    constexpr int last_list_row = 23;
    // Five header rows and n listed commands must end by row 23, so the start is the smaller of 11
    // and 19 - n. Eight commands still start at row 11 and fill rows 16 to 23; ten start at row 9.
    int row = std::min(11, last_list_row + 1 - header_lines - int(listed.size()));
    for (std::string_view line :
         {"The  following  commands  cannot  be", "executed because either the customer,",
          "vendor, or inventory item numbers", "have not been specified:", ""})
      s_.print_at(row++, column, line);
    for (const std::string& line : listed) s_.print_at(row++, column, line);
    s_.show_error_message("Inconsistent Commands");
    return false;
  }

  ModuleMenu& menu_;
  common::Screen& s_;
  std::vector<int> commands_;
  common::CompanyConfig config_;
  common::StatusFile status_;
  // These two flags separate "not read" from "read and found zero"; without them the default
  // contents of config_ and status_ would be judged as company data.
  bool config_read_ = false;
  bool status_read_ = false;
  // Set by each check that draws over the menu and not reset, since the object serves a single
  // run.
  bool screen_replaced_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------

bool writes_to_data_disk(int command) {
  return (command >= 11 && command <= 14) || (command >= 31 && command <= 33) ||
         one_of(command, {41, 72, 74});
}

// Commands from 71 up work without an as-of date, and so do 41 and 51 below that limit.
bool needs_as_of_date(int command) { return command < create_company && command != 41 && command != 51; }

bool is_printing_command(int command) {
  return (command >= 11 && command <= 13) || (command >= 21 && command <= 26) ||
         (command >= 31 && command <= 38) || (command >= 61 && command <= 63) || command == 73;
}

bool configuration_complete(const common::CompanyConfig& config) {
  namespace cn = common::config_number;
  // A zero stands for a number never entered. The department count is among them, so a company
  // without departments is not complete.
  for (int n : {0, 1, 2, 3, 4, 6, 8, 9, cn::department_count})
    if (config.number(n) == 0) return false;
  // At most ten departments have accounts; a larger count asks for them all.
  const int departments = int(std::clamp(std::floor(config.number(cn::department_count)), 0.0f, 10.0f));
  // Each counted department needs all three accounts. A count of 3 checks departments 1 to 3, a
  // count of 12 is cut to 10.
  for (int d = 1; d <= departments; ++d) {
    if (config.number(cn::department_cost_of_sales_account(d)) == 0 ||
        config.number(cn::department_shrink_account(d)) == 0 ||
        config.number(cn::department_overage_account(d)) == 0)
      return false;
  }
  return true;
}

// Either sign is enough: a first configuration line without its separator, or an item index of
// another capacity. The queue runner stores 8000.01 in the cell after joining an index, hence the
// rounding down before the comparison with 8000.
bool older_version_data(const common::CompanyConfig& config, const common::StatusFile& status) {
  const float capacity = status.cell(common::status_cell::item_index_capacity);
  return !config.line1_has_separator || std::floor(capacity) != float(current_index_capacity);
}

std::vector<std::string> inconsistent_commands(const std::vector<std::string>& entry_texts,
                                               const common::StatusFile& status) {
  namespace sc = common::status_cell;
  namespace ls = common::ledger_section;
  // No count is stored as such: each one is the distance between two positions, the end of the
  // items less their base, or the start of the next section less the start of this one. Equal
  // positions mean that nothing was specified.
  const double items = double(status.cell(sc::item_index_end)) - double(status.cell(sc::item_bookmark_base));
  const double customers = double(status.section_start[ls::vendors]) - status.section_start[ls::customers];
  const double vendors = double(status.section_start[ls::extension]) - status.section_start[ls::vendors];
  std::vector<std::string> listed;
  for (const std::string& text : entry_texts) {
    const int command = command_number_of(text);
    const CommandNeed need = need_of(command);
    double count = 1;
    switch (need.need) {
      case Need::none:
        continue;
      case Need::items_and_vendors:
        // The product is zero as soon as one factor is: 40 items and no vendors give 0, and the
        // command is listed.
        count = items * vendors;
        break;
      case Need::items:
        count = items;
        break;
      case Need::customers_or_items:
        // Here one kind is enough: no customers but 40 items give 40, and the command passes.
        count = customers + items;
        break;
      case Need::vendors_or_items:
        count = vendors + items;
        break;
    }
    if (count != 0) continue;
    // The entry's own text comes first, so a command queued twice is listed twice. Numbers below
    // 20 are entry commands: 12 ends with "Enter Merchandise Purchased", 22 with "Print
    // Merchandise Purchased".
    listed.push_back(text + " - " + (command < 20 ? "Enter " : "Print ") + std::string(need.description));
  }
  return listed;
}

// A new object for each call, so no flag or file contents carry over from an earlier attempt to
// run the queue.
RunQueueCheck check_run_queue(ModuleMenu& menu) { return RunQueueChecks(menu).run(); }

bool password_gate(ModuleMenu& menu) {
  const std::vector<int> commands = pending_commands(menu);
  // Creating a company and converting old data pass without a password when they stand first. An
  // empty queue does not pass here; its password is still compared.
  if (!commands.empty() && one_of(commands.front(), {create_company, convert_data_disk})) return true;
  common::CompanyConfig config;
  // A configuration that cannot be read has no password to match: refused.
  const bool read = common::read_configuration_file(menu.rt(), company_prefix_of(menu), config) == 0;
  // The stored password is put in upper case but the entered one is compared as it stands, so the
  // menu must already hold it in upper case for the two to match.
  const std::string stored = common::upper_case_answer(config.password_stored);
  if (read && (stored == common::stored_no_password() || stored == menu.values().entered_password))
    return true;
  menu.screen().show_error_message("Invalid Password");
  // A command that runs alone does not stay queued after a refusal; an ordinary queue is kept, so
  // it can be run once the right password is entered.
  if (menu.queue().holds_alone_command()) menu.queue().erase();
  return false;
}

}  // namespace shell
