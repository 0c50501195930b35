// C03EDA: the ledger account editor for G/L accounts (section 0), customers
// (section 1) and vendors (section 2).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/address_file.h"
#include "common/record_access.h"
#include "common/report_engine.h"
#include "launcher/services.h"
#include "maintenance/edit_accounts.h"

namespace maintenance {
namespace {

using common::field_exit::exit_f1;
using common::field_exit::exit_f5;

constexpr int headline_row = 3;
constexpr int add_headline_row = 4;
constexpr int number_row = 5;
constexpr int name_row = 6;
constexpr int first_address_row = 8;
constexpr int prompt_row = 12;
constexpr int ok_row = 14;
// Shares row 14 with the OK question. ledger_function clears from this row down before it draws
// the menu, so whatever an editing step left there is gone by the next choice.
constexpr int function_first_row = 14;
constexpr int selection_row = 21;
constexpr int number_question_row = 22;

constexpr int number_column = 10;
constexpr int name_column = 7;
constexpr int address_column = 17;
constexpr int address_width = common::address_line_width;

// One entry for each section, indexed by section number, so the order in section_names must stay
// G/L accounts, customers, vendors. The capitalised and lower case forms are separate because
// titles and prompts spell the kind differently.
struct SectionNames {
  std::string_view kind, kind_lower, plural, screen_id;
};
constexpr std::array<SectionNames, 3> section_names = {{
    {"G/L Account", "G/L account", "G/L Accounts", " 2.72.1 "},
    {"Customer", "customer", "Customers", " 2.72.3 "},
    {"Vendor", "vendor", "Vendors", " 2.72.4 "},
}};
// at() checks the range: a section outside 0 to 2 throws, and a negative one does too because the
// conversion to size_t makes it very large.
const SectionNames& names(int section) { return section_names.at(size_t(section)); }
std::string str(std::string_view v) { return std::string(v); }

// The address record of a customer or vendor; 6 and 7 mean none.
int address_of(const common::LedgerRecord& r) {
  // A stored 0 also gives 0, so callers need a single test against 0 to learn whether there is an
  // address record to write or free.
  return r.class_or_address == 6 || r.class_or_address == 7 ? 0 : r.class_or_address;
}

// G/L headings are kept as a number ending in one half, such as 999.5. The accounts themselves are
// whole numbers.
bool is_heading(double number) { return number != std::floor(number); }

}  // namespace

// ---- the function menu ----

void EditAccounts::edit_ledger_section(int section) {
  // Runs one section's menu until choice 0. The heading is drawn once before the loop and again
  // only after adding, because the add form puts its own lines on the screen while the other
  // functions work below the heading.
  draw_ledger_heading(section);
  for (;;) {
    const int f = ledger_function(section);
    if (f == 0) return;
    switch (f) {
      case 1:
        display_account(section);
        break;
      case 2:
        change_account(section);
        break;
      case 3:
        add_accounts(section);
        draw_ledger_heading(section);
        break;
      case 4:
        // Deletion in all three sections is closed while the journal entry count is not zero. The
        // test comes before a number is asked for, so the user gets the reason at once.
        if (status_.cell(common::status_cell::journal_entry_count) != 0)
          refuse_journal_entries(section);
        else
          delete_account(section);
        break;
      default:
        scroll_accounts(section);
        break;
    }
  }
}

void EditAccounts::draw_ledger_heading(int section) {
  draw_heading("I/C - Editing " + str(names(section).plural) + ": " + label_, names(section).screen_id);
}

int EditAccounts::ledger_function(int section) {
  const SectionNames& n = names(section);
  screen().locate_clear_lines(function_first_row, 0, number_question_row - function_first_row);
  draw_function_menu(n.kind, n.plural);
  return take_function_choice(selection_row);
}

void EditAccounts::refuse_journal_entries(int section) {
  common::Screen& s = screen();
  s.locate_clear_lines(headline_row, 0, function_first_row - headline_row - 1);
  s.locate(6, 0);
  s.print_centred(names(section).plural);
  s.print_centred("cannot    be   deleted  except");
  // Character 96 is the backquote, which opens the quotation that the apostrophe closes.
  s.print_centred("immediately after " + std::string(1, char(96)) + "End-of-Period'.");
  s.show_error_message("Journal Entries Have Been Made");
}

// ---- numbers ----

double EditAccounts::typed_account_number(int section, double typed) const {
  // In the G/L section 6 to 999 are typed for headings and are stored just below the accounts they
  // introduce: 100 becomes 100 * 10 - 0.5 = 999.5, which sorts directly before account 1000.
  // Numbers 1 to 5 and those from 1000 up are used as typed, as are customer and vendor numbers.
  if (section == common::ledger_section::gl_accounts && typed >= 6 && typed <= 999) return typed * 10 - 0.5;
  return typed;
}

std::string EditAccounts::number_text(double number) const {
  // Reverses typed_account_number for headings: 999.5 + 0.6 = 1000.1, divided by 10 is 100.01, and
  // the floor gives 100. Adding 0.6 and not 0.5 leaves the quotient slightly above the whole
  // number, so rounding cannot pull the floor down by one.
  const double shown = is_heading(number) ? std::floor((number + 0.6) / 10) : number;
  return std::to_string(int(shown));
}

// The callback turns the typed number into a position in the ledger index, or shows a message and
// gives 0. Position 0 therefore never stands for an account, and the callers stop when they
// receive it.
int EditAccounts::ask_existing_number(int section, bool for_delete) {
  const SectionNames& n = names(section);
  return ask_number(number_question_row, "Enter " + str(n.kind_lower) + " number: ", [&](double typed) {
    const double number = typed_account_number(section, typed);
    // Only 1 to 9999 is looked up. Anything else is treated like a number that was not found and
    // gets the same message.
    const int position = typed >= 1 && typed <= 9999
                             ? common::find_account(ledger_, status_.section_start, section, number)
                             : 0;
    if (position == 0) {
      screen().show_error_message("Invalid " + str(n.kind) + " Number");
      return 0;
    }
    // The number is tested as it was typed, not as it is stored: heading 100 is 999.5 in the
    // ledger but is refused here as 100. G/L numbers 1 to 5 are below 1000 too and are kept from
    // deletion by the same test.
    if (for_delete && section == common::ledger_section::gl_accounts && typed < 1000) {
      screen().show_error_message("Headings Cannot Be Deleted");
      return 0;
    }
    return position;
  });
}

// ---- display ----

void EditAccounts::show_record(int section, int position, std::string_view headline) {
  common::Screen& s = screen();
  s.locate_clear_lines(headline_row, 0, number_question_row - headline_row);
  s.print_at(headline_row, 0, headline);
  const common::LedgerRecord r = common::read_ledger_record(rt(), ledger_, position);
  s.print_at(number_row, 0, " Number : " + number_text(r.number));
  s.print_at(name_row, 0, " Name: " + r.name);
  // For a G/L account class_or_address holds the account class and not an address record number,
  // so it must not be used to read an address.
  if (section == common::ledger_section::gl_accounts) return;
  const common::AddressRecord a = common::read_address_record(rt(), address_of(r));
  for (int i = 0; i < 3; ++i)
    s.print_at(first_address_row + i, 0,
               " Address line " + std::to_string(i + 1) + ": " + common::right_trim(a.lines[size_t(i)]));
}

void EditAccounts::display_account(int section) {
  const int position = ask_existing_number(section, false);
  if (position == 0) return;
  show_record(section, position, " Display Of " + str(names(section).kind));
}

// ---- change ----

std::optional<std::string> EditAccounts::ask_name(int row, int column, const std::string& current, bool add) {
  // Repeats until there is a name that is not blank. Backspace out of the field gives nullopt, F1
  // only asks again, and Enter alone keeps the current name, except when adding with no earlier
  // name to keep.
  for (;;) {
    editor().set_function_keys(common::key_kind::f1_only);
    const int exit = editor().input_text_field(
        common::Field{row, column, common::FieldType::text, common::ledger_name_width, current});
    if (exit == common::field_exit::back) return std::nullopt;
    if (exit == exit_f1) continue;
    if (exit == common::field_exit::empty_enter && add && common::right_trim(current).empty()) continue;
    // Trimmed before the test, so a name made only of spaces is refused as empty.
    const std::string name = common::right_trim(editor().field_text());
    if (name.empty()) {
      screen().show_error_message("Invalid Name");
      continue;
    }
    return name;
  }
}

int EditAccounts::address_dialogue(std::array<std::string, 3>& lines, int start_line) {
  common::Screen& s = screen();
  int line = start_line;
  while (line <= 3) {
    s.locate_clear_lines(prompt_row, 0, 1);
    if (line == 1) {
      s.print_at(prompt_row, 0, " Enter address line 1 or");
      s.print_at(prompt_row + 1, 0, " press " + ctx().fkey_prefix + "5 " + " for no address.");
    } else {
      s.print_at(prompt_row, 0, " Enter address line " + std::to_string(line));
    }
    editor().set_function_keys(line == 1 ? common::key_kind::f1_f5 : common::key_kind::f1_only);
    const int row = first_address_row + line - 1;
    // `line` counts from 1 as on the screen while the array counts from 0, hence the line - 1 in
    // the row and in the index.
    const int exit = editor().input_text_field(
        common::Field{row, address_column, common::FieldType::text, address_width, lines[size_t(line - 1)]});
    if (exit == common::field_exit::back) {
      if (line == 1) return -1;
      // Stepping back keeps what was typed before, because the field is filled again from `lines`.
      --line;
      continue;
    }
    if (exit == exit_f5) {
      lines = {};
      s.locate_clear_lines(first_address_row, address_column, 2);
      for (int i = 0; i < 3; ++i) s.locate_clear_line(first_address_row + i, address_column);
      s.print_at(first_address_row, address_column, " NONE ");
      return 0;
    }
    if (exit == exit_f1) continue;
    // A blank line is accepted, so Enter moves through all three lines and an address may have
    // empty ones.
    lines[size_t(line - 1)] = common::right_trim(editor().field_text());
    ++line;
  }
  s.locate_clear_lines(prompt_row, 0, 1);
  s.print_at(prompt_row, 0, "This address will be stored on disk");
  return 1;
}

// Shows the account, lets the user edit copies of its name and address, and writes only after the
// confirmation. The number cannot be changed here, so the index entry keeps its key and its place.
void EditAccounts::change_account(int section) {
  const int position = ask_existing_number(section, false);
  if (position == 0) return;
  const SectionNames& n = names(section);
  common::Screen& s = screen();
  show_record(section, position, " Changing " + str(n.kind));
  const common::LedgerRecord shown = common::read_ledger_record(rt(), ledger_, position);
  std::array<std::string, 3> lines{};
  const bool customer_or_vendor = section != common::ledger_section::gl_accounts;
  if (customer_or_vendor) {
    const common::AddressRecord a = common::read_address_record(rt(), address_of(shown));
    for (size_t i = 0; i < 3; ++i) lines[i] = common::right_trim(a.lines[i]);
  }
  std::string name = shown.name;
  // Starts from what the record has now. For a G/L account it stays 0, since the dialogue does not
  // touch it there.
  int with_address = customer_or_vendor && address_of(shown) != 0 ? 1 : 0;
  // Backspace out of the name ends the change before anything is written.
  if (!take_name_and_address(section, false, name, lines, with_address)) return;

  // Read afresh after the dialogue and used as the base for the write, so that fields other than
  // the name and the address keep their stored values.
  common::LedgerRecord record = common::read_ledger_record(rt(), ledger_, position);
  int address = customer_or_vendor ? address_of(record) : 0;
  // Only a change from no address to an address can need more disk space; an existing address
  // record is written over in place. The check comes before the write group is opened, so a
  // refusal has nothing to undo.
  if (customer_or_vendor && with_address && address == 0 && !disk_has_room(GrowthKind::new_address)) {
    s.show_error_message("Disk Capacity Exceeded");
    return;
  }
  // The address, the record, the status and the index: one write group.
  plat::WriteGroup edit(rt());
  if (customer_or_vendor) {
    // Three cases: an address is new and needs a record, an address is dropped and its record is
    // freed, or nothing changes and the same record number is used again.
    if (with_address && address == 0) {
      address = common::allocate_address_record(rt());
    } else if (!with_address && address != 0) {
      common::free_address_record(rt(), address);
      address = 0;
    }
    // A stored 6 or 7 becomes 0 here when the account still has no address, because address_of has
    // already reduced both to 0. A G/L account skips this block and keeps its class.
    record.class_or_address = int16_t(address);
  }
  record.name = name;
  common::write_ledger_record(rt(), ledger_, position, record);
  // Written after the choice above, so `address` is the record now belonging to the account, and a
  // freed record, for which it is 0, is not touched.
  if (address != 0) common::write_address_record(rt(), address, common::AddressRecord{lines});
  save_ledger_files();
  edit.commit();
  s.locate_clear_lines(prompt_row, 0, 2);
  s.locate(prompt_row, 0);
  s.print_centred(str(n.kind) + " Changed");
}

// ---- add ----

void EditAccounts::add_accounts(int section) {
  std::string last_name;
  // Goes round once for each account and ends only when take_new_number returns false, on F1. A
  // refusal by store_new_account also comes back here for another number.
  for (;;) {
    const std::string proposal = draw_add_form(section);
    // Fresh in every round, so unlike the name, the address lines and with_address are not carried
    // over from the account before.
    NewAccount account;
    if (!take_new_number(section, proposal, account.number)) return;
    screen().locate_clear_lines(prompt_row, 0, 2);
    // The name typed last is offered again for the next account.
    if (!take_name_and_address(section, true, last_name, account.lines, account.with_address)) continue;
    account.name = last_name;
    store_new_account(section, account);
  }
}

// The form of a new account; the number proposed for it (after the last
// customer or vendor), or none.
std::string EditAccounts::draw_add_form(int section) {
  const SectionNames& n = names(section);
  common::Screen& s = screen();
  const bool customer_or_vendor = section != common::ledger_section::gl_accounts;
  const auto& starts = status_.section_start;
  draw_ledger_heading(section);
  s.print_at(add_headline_row, 0, " Adding New " + str(n.kind));
  s.print_at(number_row, 0, " Number:");
  s.print_at(name_row, 0, " Name:");
  if (customer_or_vendor)
    for (int i = 0; i < 3; ++i)
      s.print_at(first_address_row + i, 0, " Address line " + std::to_string(i + 1) + ":");

  std::string proposal;
  if (customer_or_vendor) {
    // A section occupies the index positions from its own start up to, but not including, the
    // start of the next one. Equal starts mean that the section is empty.
    const int first = starts[size_t(section)];
    const int end = starts[size_t(section) + 1];
    // Keys are twice the account number: a last key of 246 is number 123, and 124 is proposed. An
    // empty section proposes 1.
    const int next = end > first ? ledger_.entries[size_t(end - 1)].key / 2 + 1 : 1;
    // When 9999 is already in use there is no next number, so the field starts empty and the user
    // has to type one.
    if (next <= 9999) proposal = std::to_string(next);
  }
  s.print_at(prompt_row, 0, " Enter new " + str(n.kind_lower) + " number ");
  s.print_at(ok_row, 0, " or press ");
  screen().print_inverse(ctx().fkey_prefix + "1 ");
  return proposal;
}

// Asks until the number is in range, not yet used in this section and within the account limits.
// Each refusal shows a message and asks again, so F1 is the only way out without a number.
bool EditAccounts::take_new_number(int section, const std::string& proposal, double& number) {
  const SectionNames& n = names(section);
  common::Screen& s = screen();
  const bool customer_or_vendor = section != common::ledger_section::gl_accounts;
  const auto& starts = status_.section_start;
  for (;;) {
    editor().set_function_keys(common::key_kind::f1_only);
    const int exit = editor().input_digits_field(
        common::Field{number_row, number_column, common::FieldType::digits, 4, proposal});
    if (exit == exit_f1) return false;
    if (exit == common::field_exit::back) continue;
    // Enter alone accepts the proposal. Without a proposal there is nothing to accept and the
    // question is repeated.
    if (exit == common::field_exit::empty_enter && proposal.empty()) continue;
    number = editor().field_value();
    // G/L numbers start at 1000 here, so headings and the accounts 1 to 5 cannot be added through
    // this form.
    const double lowest = customer_or_vendor ? 1 : 1000;
    if (number < lowest || number > 9999) {
      s.show_error_message("Invalid " + str(n.kind) + " Number");
      continue;
    }
    if (common::find_account(ledger_, starts, section, number) != 0) {
      s.show_error_message(str(n.kind) + " Already Exists");
      continue;
    }
    // The section starts are positions, so their differences are counts: from the first section to
    // the free area for all accounts in use, from section 0 to section 1 for the G/L accounts.
    // Both limits are tested whichever section is being added to.
    const int all_sections = starts[common::ledger_section::free_area] - starts[0];
    const int gl = starts[1] - starts[0];
    if (all_sections >= common::ledger_max_section_entries || gl >= common::ledger_max_gl_entries) {
      s.show_error_message("Account Limit Exceeded");
      continue;
    }
    return true;
  }
}

// The name, for a customer or vendor the address, and the confirmation of
// an account added (`add`) or changed; false when the name is left with
// backspace.
bool EditAccounts::take_name_and_address(int section, bool add, std::string& name,
                                         std::array<std::string, 3>& lines, int& with_address) {
  const SectionNames& n = names(section);
  common::Screen& s = screen();
  const bool customer_or_vendor = section != common::ledger_section::gl_accounts;
  // The dialogue moves between three steps, because backspace and the answer N lead back to an
  // earlier one. What has been typed stays in the reference parameters and is offered again.
  enum class Step { naming, addressing, confirming } step = Step::naming;
  int address_start = 1;
  for (;;) {
    if (step == Step::naming) {
      s.locate_clear_lines(prompt_row, 0, 2);
      s.print_at(prompt_row, 0, "Enter new " + str(n.kind_lower) + " name");
      const std::optional<std::string> typed = ask_name(name_row, name_column, name, add);
      if (!typed) return false;
      // Stored in the caller's variable at once, so the name survives even if the account is
      // abandoned later; add_accounts then offers it for the next one.
      name = *typed;
      step = customer_or_vendor ? Step::addressing : Step::confirming;
      address_start = 1;
    } else if (step == Step::addressing) {
      const int r = address_dialogue(lines, address_start);
      if (r < 0) {
        step = Step::naming;
        continue;
      }
      with_address = r;
      step = Step::confirming;
    } else {
      if (ask_ok(ok_row, 0, " OK? (Y/N) ")) return true;
      s.locate_clear_line(ok_row, 0);
      // After N a customer or vendor goes back to the address and from there, with backspace, to
      // the name. A G/L account has no address and goes straight to the name.
      step = customer_or_vendor ? Step::addressing : Step::naming;
      address_start = with_address ? 3 : 1;
    }
  }
}

// Makes room in the index, checks the disk and writes the account (its
// index entry, record and address) as one edit; an error leaves the files
// as they were.
void EditAccounts::store_new_account(int section, const NewAccount& account) {
  const SectionNames& n = names(section);
  common::Screen& s = screen();
  const bool customer_or_vendor = section != common::ledger_section::gl_accounts;
  auto& starts = status_.section_start;
  s.locate_clear_lines(prompt_row, 0, 2);
  s.locate(prompt_row, 0);
  s.print_centred("Adding  " + str(n.kind));
  changed_ = true;
  // Remembered because make_room may lengthen the index. The comparison below shows whether it
  // did, and the disk check uses this value to restore the old end.
  const int count_before = starts[common::ledger_section::end];
  if (common::make_room(ledger_, starts) == common::ledger_limit_status) {
    s.show_error_message("Account Limit Exceeded");
    return;
  }
  const bool appended = starts[common::ledger_section::end] != count_before;
  // Tested again just before storing, after make_room has had access to the index and its section
  // starts, so that no number is entered twice in a section.
  if (common::find_account(ledger_, starts, section, account.number) != 0) {
    s.show_error_message(str(n.kind) + " Already Exists");
    return;
  }
  // An account that takes an existing free entry and has no address needs no more disk space, so
  // the check is skipped for it.
  if (appended || account.with_address) {
    const GrowthKind kind = account.with_address ? GrowthKind::add_account_address : GrowthKind::add_account;
    if (!disk_has_room(kind)) {
      // The added entry and the section end must be taken back together; otherwise the index in
      // memory would be longer than the status says, or the reverse.
      if (appended) {
        ledger_.entries.pop_back();
        starts[common::ledger_section::end] = int16_t(count_before);
      }
      s.show_error_message("Disk Capacity Exceeded");
      return;
    }
  }
  // Opened after the last refusal, so the returns above never leave a group half done.
  plat::WriteGroup edit(rt());
  // The position must be found before insert_entry changes the index and the section starts, and
  // the new key is filled in right after the insertion, which is not given the number.
  const int position = common::insertion_position(ledger_, starts, section, account.number);
  common::insert_entry(ledger_, starts, position, section);
  ledger_.entries[size_t(position)].key = common::ledger_key(account.number);
  common::LedgerRecord record;
  record.number = account.number;
  record.name = account.name;
  if (customer_or_vendor) {
    // The address comes before the ledger record, because the record has to carry the number of
    // the allocated address, or 0 for none.
    const int address = account.with_address ? common::allocate_address_record(rt()) : 0;
    record.class_or_address = int16_t(address);
    if (address != 0) common::write_address_record(rt(), address, common::AddressRecord{account.lines});
  } else {
    // The same field holds the class derived from the number, as G/L accounts have no address.
    record.class_or_address = int16_t(common::account_class(account.number));
  }
  common::write_ledger_record(rt(), ledger_, position, record);
  save_ledger_files();
  edit.commit();
}

// ---- delete ----

bool EditAccounts::number_is_config_account(double number) const {
  // Compared by value with every configuration number and then with the department accounts. A
  // match in either is enough to block deletion.
  for (float v : config_.numbers)
    if (double(v) == number) return true;
  return std::any_of(department_list_.begin(), department_list_.end(),
                     [&](int a) { return double(a) == number; });
}

// Fills the screen with the explanation, while the short message returned by deletion_refusal is
// shown by delete_account. `place` appears twice: as where the account is used and as where it has
// to be removed.
void EditAccounts::show_used_in(std::string_view place) {
  common::Screen& s = screen();
  s.locate_clear_lines(prompt_row - 3, 0, function_first_row - prompt_row + 2);
  s.locate(9, 0);
  for (std::string_view l : {std::string_view("This  account  cannot be deleted at"),
                             std::string_view("this time because it is used in the"), place,
                             std::string_view(""), std::string_view("To  delete  this   account,  remove"),
                             std::string_view("all  references  to  it  from   the"), place})
    s.print_centred(l);
}

// Gives the message that explains why the account must stay, or an empty string when it may be
// deleted. Customers are checked against back orders, vendors against open purchase orders, and
// G/L accounts against the settings and their balance.
std::string EditAccounts::deletion_refusal(int section, const common::LedgerRecord& record) {
  // Back orders and purchase orders hold the account in the form of its index key, so the number
  // is converted once before the searches.
  const int16_t key = common::ledger_key(record.number);
  if (section == common::ledger_section::customers) {
    for (int i = 1; i <= backorders_.count(); ++i)
      if (backorders_.entry(i).customer_key == key) return "Back Ordered Items This Customer";
    return {};
  }
  if (section == common::ledger_section::vendors) {
    for (int i = 1; i < open_orders_.count(); ++i)
      if (open_orders_.entries[size_t(i)].vendor_key == key) return "Open Purchase Orders This Vendor";
    return {};
  }
  // Tested before the general search of the configuration so that the transfer account gets its
  // own message.
  if (record.number == double(config_.number(common::config_number::income_transfer_account)))
    return "Transfer Account Cannot Be Deleted";
  if (number_is_config_account(record.number)) {
    show_used_in("company configuration.");
    return "Account is Used In Company Configuration.";
  }
  if (std::any_of(prompt_list_.begin(), prompt_list_.end(),
                  [&](int a) { return double(a) == record.number; })) {
    show_used_in("merchandise purchased prompts.");
    return "Account is Used In Merchandise Purchased Prompts.";
  }
  // The last test, reached only by G/L accounts that no setting refers to: a balance brought
  // forward also keeps the account.
  if (record.balance_forward != 0) return "Account Balance Is Not Zero";
  return {};
}

void EditAccounts::delete_account(int section) {
  const int position = ask_existing_number(section, true);
  if (position == 0) return;
  const SectionNames& n = names(section);
  common::Screen& s = screen();
  show_record(section, position, " Deleting " + str(n.kind));
  const common::LedgerRecord record = common::read_ledger_record(rt(), ledger_, position);
  // The record stays on the screen with the refusal, so the user can see which account was meant.
  if (const std::string refusal = deletion_refusal(section, record); !refusal.empty()) {
    s.show_error_message(refusal);
    return;
  }
  const std::string number = number_text(record.number);
  if (!ask_ok(prompt_row, 0, " Delete " + str(n.kind) + " " + number + " OK? (Y/N) ")) return;
  changed_ = true;
  // The position was found before the questions. It is looked up again, and a different result
  // raises an error instead of deleting another account's entry.
  const int again = common::find_account(ledger_, status_.section_start, section, record.number);
  if (again != position) plat::raise(plat::err::illegal_function_call, rt().last_error().line);
  plat::WriteGroup edit(rt());
  common::delete_entry(ledger_, status_.section_start, position, section);
  // Uses the copy read before the deletion: once delete_entry has run, the position no longer
  // stands for this account. For a G/L account the field is a class and nothing is freed.
  if (section != common::ledger_section::gl_accounts && address_of(record) != 0)
    common::free_address_record(rt(), address_of(record));
  save_ledger_files();
  edit.commit();
  s.locate_clear_line(prompt_row, 0);
  s.locate(prompt_row, 0);
  s.print_centred(str(n.kind) + " " + number + " Deleted");
}

// ---- scroll ----

void EditAccounts::scroll_accounts(int section) {
  const SectionNames& n = names(section);
  common::Screen& s = screen();
  const double left = ctx().centre_column - 10;
  s.locate_clear_lines(headline_row, 0, number_question_row - headline_row);
  const std::vector<std::string> text = {"Scrolling " + str(n.plural) + ":",
                                         "Enter the " + str(n.kind_lower),
                                         "number  at which  the",
                                         "scrolling is to begin.",
                                         "      Otherwise",
                                         "to scroll all press " + ctx().enter_key_name};
  int row = function_first_row;
  for (const std::string& l : text) s.print_at(row++, left, l);
  const int field_row = selection_row;
  double number = 1;
  for (;;) {
    editor().set_function_keys(common::key_kind::none);
    const int exit = editor().input_digits_field(
        common::Field{field_row, common::column_of(left), common::FieldType::digits, 4});
    if (exit == common::field_exit::back) return;
    // Only a typed number or Enter alone goes on, and any other key asks again. Backspace has
    // already left for the menu.
    if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
    const double typed = exit == common::field_exit::accepted ? editor().field_value() : 1;
    if (typed > 9999) {
      s.show_error_message("Invalid " + str(n.kind_lower) + " Number");
      continue;
    }
    // A typed 0 counts as 1, and G/L headings are converted: 100 starts the list at the heading
    // stored as 999.5.
    number = typed_account_number(section, typed < 1 ? 1 : typed);
    break;
  }

  const auto& starts = status_.section_start;
  const int first = starts[size_t(section)];
  const int end = starts[size_t(section) + 1];
  // An exact match starts there. Otherwise the list starts at the first entry of the section with
  // a higher key; keys are doubled, so 1500 is compared as 3000 and an account 1510, key 3020, is
  // taken.
  int p = common::find_account(ledger_, starts, section, number);
  if (p == 0) {
    p = 1;
    for (int i = first; i < end; ++i)
      if (ledger_.entries[size_t(i)].key > number * 2) {
        p = i;
        break;
      }
  }

  s.locate_clear_lines(headline_row, 0, number_question_row - headline_row);
  editor().set_function_keys(common::key_kind::operators);
  editor().draw_key_legend();
  common::ReportEngine engine(s, editor());
  // The pace comes from the previous scroll and is saved again at the end, so a speed chosen with
  // the operator keys lasts until the next list.
  engine.set_screen_pace(scroll_pace_);
  const int line_row = ctx().message_row - 1;
  // Each line is printed on the row above the message row, held for the pace delay and then moved
  // up by the scroll service. An empty string prints nothing and so just adds a blank line.
  auto scroll_line = [&](const std::string& line) {
    if (!line.empty()) s.print_at(line_row, 0, line);
    engine.pace_delay(engine.screen_pace());
    call_service(launcher::service::scroll_work_area);
  };
  bool ended = false;
  // The test against `first` ends the loop at once when the search left p at 1 and the section
  // begins later in the index.
  for (int i = p; !ended && i >= first && i < end; ++i) {
    // The keys are polled several times before every account, so a request to stop takes effect
    // before the next line is read and printed.
    for (int k = 0; k < 5 && !ended; ++k) ended = engine.check_operator_keys();
    if (ended) break;
    const common::LedgerRecord r = common::read_ledger_record(rt(), ledger_, i);
    // Customers and vendors are each set off by a blank line. In the G/L list only headings and
    // the numbers 1 to 5 are, so the accounts under a heading stay together.
    const bool gap = section != common::ledger_section::gl_accounts || r.number <= 5 || is_heading(r.number);
    if (gap) scroll_line("");
    std::string shown = number_text(r.number);
    // Right-aligned to six characters so the names line up: "100" gets three blanks in front and
    // "1000" two.
    if (shown.size() < 6) shown.insert(0, 6 - shown.size(), ' ');
    scroll_line(shown + " " + r.name);
  }
  // After a complete list, blank lines move the last accounts further up the screen. A list
  // stopped by the user stays where it is.
  if (!ended)
    for (int k = 0; k < 10; ++k) scroll_line("");
  scroll_pace_ = engine.screen_pace();
  editor().set_function_keys(common::key_kind::f1_only);
  editor().draw_key_legend();
}

}  // namespace maintenance
