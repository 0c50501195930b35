/*
 * Leads the user from the format menu to a finished DIF file. main sets the default drive and
 * option_menu starts dif_exports, a loop in which each step method returns the step to run next.
 * The steps share ledger_, kind_ and destination_: choose_ledger sets the first two and
 * choose_drive the third, so both must have succeeded before the password, disk test and write
 * steps use them. After a write, or a ledger without rows, the loop returns to the list. The way
 * out is through leave or a restart.
 */
#include "exchange/external_ledgers.h"

#include "common/screen.h"
#include "exchange/dif_file.h"

namespace exchange {

namespace {
using common::Field;
using common::FieldType;
namespace fx = common::field_exit;
}  // namespace

void ExternalLedgers::main() {
  start();
  // The data drive is the first one offered. choose_drive replaces it with each accepted letter,
  // so the next ledger is offered the drive used last.
  destination_ = data_drive_letter();
  option_menu();
}

void ExternalLedgers::option_menu() {
  for (;;) {
    draw_heading(ctx().screen_id);
    screen().print_at(6, 11, "1. Build External Ledgers in Data Interchange Format (DIF).");
    screen().print_at(7, 11, "2. Build External Ledgers in Lotus Worksheet Format.");
    screen().locate(9, 23);
    screen().print("Enter option number or press ");
    print_f1_label();
    const int exit = editor().show_and_edit_field(Field{9, 58, FieldType::digits, 1, {}});
    if (exit == fx::key_code_1) leave();
    if (exit != fx::accepted) continue;
    const int option = int(editor().field_value());
    if (option == 1) {
      dif_exports();
      return;
    }
    // Control passes to the worksheet program and does not come back, so the message below is for
    // other numbers.
    if (option == 2) chain_to_name("99GRID");
    screen().show_error_message("Invalid Option");
  }
}

void ExternalLedgers::dif_exports() {
  // " 2.59 " becomes " 2.59.1 ".
  screen_id_ = option_screen_id('1');
  scan_installed_modules();
  Step step = Step::ledger;
  // The breaks end only the switch, not the loop. The ledger step alone redraws the list here; the
  // other steps draw over the lower rows and count on the list still standing above.
  for (;;) {
    switch (step) {
      case Step::ledger:
        draw_list();
        step = choose_ledger();
        break;
      case Step::drive:
        step = choose_drive();
        break;
      case Step::password:
        step = ask_password();
        break;
      case Step::disk_test:
        step = disk_test();
        break;
      case Step::write:
        write_ledger();
        step = Step::ledger;
        break;
    }
  }
}

void ExternalLedgers::draw_list() {
  draw_heading(screen_id_);
  draw_intro({"This command builds data files in DIF format.", "Refer to the documentation provided with",
              "your ZEB system", "for more information about DIF files."});
  int row = 9;
  // These numbers follow the order of offered(), which is how pick_offered_ledger turns the answer
  // back into a ledger.
  int n = 1;
  for (const OfferedLedger& o : offered())
    screen().print_at(row++, 28, std::to_string(n++) + "   " + o.shown_name);
}

ExternalLedgers::Step ExternalLedgers::choose_ledger() {
  for (;;) {
    screen().locate(16, 15);
    screen().print("Select ledger or press ");
    print_f1_label();
    const int exit = editor().show_and_edit_field(Field{16, 49, FieldType::digits, 1, {}});
    if (exit == fx::key_code_1) leave();
    if (exit != fx::accepted) continue;
    const std::optional<OfferedLedger> chosen = pick_offered_ledger(int(editor().field_value()), kind_);
    if (!chosen) continue;
    ledger_ = chosen;
    return Step::drive;
  }
}

ExternalLedgers::Step ExternalLedgers::choose_drive() {
  for (;;) {
    // Clearing from row 17 removes an earlier password prompt but keeps the chosen ledger on row
    // 16. The key legend is cleared with it and has to be drawn again.
    screen().locate_clear_to_bottom(17, 0);
    editor().draw_key_legend();
    screen().print_at(17, 15, "Enter drive to build DIF file  ");
    const int exit =
        editor().show_and_edit_field(Field{17, 49, FieldType::text, 1, std::string(1, destination_)});
    if (exit == fx::back) {
      screen().locate_clear_to_bottom(16, 0);
      editor().draw_key_legend();
      return Step::ledger;
    }
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    const char letter = typed_drive_letter();
    if (!destination_drive_ok(letter)) continue;
    destination_ = letter;
    return password_needed(*ledger_) ? Step::password : Step::disk_test;
  }
}

ExternalLedgers::Step ExternalLedgers::ask_password() {
  const std::string module(ledger_->shown_name.substr(0, 3));
  for (;;) {
    screen().print_at(18, 15, "Enter password for " + module + " company    XXXXXX");
    const int exit = editor().show_and_edit_field(Field{18, 49, FieldType::hidden, 6, "XXXXXX"});
    if (exit == fx::back) {
      screen().locate_clear_line(18, 0);
      return Step::drive;
    }
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    if (password_matches(editor().field_text())) return Step::disk_test;
    screen().show_error_message("Invalid Password");
  }
}

ExternalLedgers::Step ExternalLedgers::disk_test() {
  // The user is asked to check the disk only when it can be changed and is not the data disk,
  // which must stay in its drive for reading the ledger.
  if (destination_ == data_drive_letter() || !removable(destination_)) return Step::write;
  screen().locate_clear_lines(4, 0, 11);
  const std::string letter(1, destination_);
  screen().print_at(10, 18, "Please  be  sure that the disk on which you");
  screen().print_at(11, 18, "want to create this DIF file is in drive " + letter + ".");
  screen().locate(12, 18);
  print_when_ready();
  const int key = editor().wait_for_response_key();
  // The order of the tests matters: the scratch file is written only after Enter, and another key
  // goes back without touching the disk.
  if (key == fx::empty_enter && probe_destination(destination_, "Error Condition in Drive ") == 0)
    return Step::write;
  // Back to the list with the same ledger chosen; the drive is asked again.
  draw_list();
  screen().locate(16, 15);
  screen().print("Select ledger or press ");
  print_f1_label();
  // The number is found again by comparing shown names. ledger_ is a copy of an offered entry, so
  // the search meets it and the 0 is only a fallback.
  screen().print_at(16, 49, std::to_string([&] {
                      int n = 1;
                      for (const OfferedLedger& o : offered()) {
                        if (o.shown_name == ledger_->shown_name) return n;
                        ++n;
                      }
                      return 0;
                    }()));
  return Step::drive;
}

// Returns only once no file has this name: none was found, or the user typed GO and it was erased.
// Going back or a read error restarts the program, F1 leaves it, and another answer asks again.
bool ExternalLedgers::confirm_replace(const std::string& name) {
  const int error = rt().trap([&] {
    rt().open(export_file_slot, name, plat::FileMode::input);
    rt().close(export_file_slot);
  });
  if (error == plat::err::file_not_found) return true;
  if (error != 0) {
    screen().show_error_message("Error Reading Drive " + std::string(1, destination_));
    rt().restart();
  }
  const std::string letter(1, destination_);
  for (;;) {
    screen().locate_clear_lines(4, 0, 14);
    const std::string& shown = ledger_->shown_name;
    // The first four characters of the shown name are left out; a name no longer than that leaves
    // the place empty.
    screen().print_at(10, 23,
                      (shown.size() > 4 ? shown.substr(4) : std::string()) + " for  company  " + company());
    screen().print_at(11, 23, "already exists on disk in  drive  " + letter + ".");
    screen().print_at(12, 23, "Enter 'GO' to replace existing file.");
    screen().locate(14, 23);
    screen().print("Otherwise, to exit press ");
    print_f1_label();
    const int exit = editor().show_and_edit_field(Field{14, 53, FieldType::text, 2, {}});
    if (exit == fx::key_code_1) leave();
    if (exit == fx::back) rt().restart();
    if (exit == fx::accepted && common::upper_case_answer(editor().field_text()) == "GO") {
      rt().kill(name);
      return true;
    }
  }
}

void ExternalLedgers::write_ledger() {
  int rows = 0;
  // The rows are counted before the question about replacing, so that an unreadable or empty
  // ledger cannot cost the user an existing file.
  if (!count_rows(kind_, rows)) return;
  if (rows == 0) {
    screen().show_error_message("No Ledger Records");
    return;
  }
  const std::string name = dif_file_name(destination_, module_prefix(ledger_->supplier), company(),
                                         ledger_row(ledger_->ledger).code);
  confirm_replace(name);
  screen().show_one_moment(21);
  // A new reader is needed because the one that counted has closed its files, and opening a reader
  // twice would add its entries a second time.
  LedgerReader reader(rt(), kind_, ctx().data_drive, company());
  // This stays empty if the reader fails to open, and fail_write then erases nothing.
  std::string created;
  const int error = rt().trap([&] {
    reader.open();
    write_dif_file(
        rt(), name, ledger_->shown_name, reader.labels(), reader,
        [&](int done) { screen().show_progress(done, reader.row_count()); }, created);
  });
  if (error != 0) fail_write(error, destination_, created);
  reader.close();
  screen().locate_clear_to_bottom(19, 0);
  editor().draw_key_legend();
}

}  // namespace exchange
