/*
 * Writes a chosen ledger out as Lotus worksheet files, after a form has asked for ledger, drive,
 * file name and, where needed, a password. Each question is a step that returns the next one, and
 * main() runs these steps in a loop, so going back is just returning an earlier step. The answers
 * are held in members (ledger_, destination_, file_name_, files_) that later steps rely on, which
 * is why the order matters. Before writing, the disk is tested and the user must agree to replace
 * existing files. After the write step, whether it succeeded or not, the form starts afresh.
 */
#include "exchange/worksheet_export.h"

#include "common/company_password.h"
#include "common/item_file.h"
#include "common/screen.h"
#include "exchange/dif_file.h"
#include "exchange/worksheet_layout.h"

namespace exchange {

namespace {
using common::Field;
using common::FieldType;
namespace fx = common::field_exit;
// The form takes four rows from here: ledger 17, drive 18, file name 19, password 20. Labels start
// at column 15 and are 23 characters wide, which puts the answers at column 38.
constexpr int form_row = 17;
constexpr int answer_column = 38;
constexpr int prompt_row = 22;
}  // namespace

// The limit of 7 leaves one place in an eight-character file name for the digit that tells a
// ledger's files apart. An empty name, a space or a hyphen is refused.
bool worksheet_name_valid(std::string_view name) {
  if (name.empty() || name.size() > 7) return false;
  for (char c : name) {
    if (c == '_') continue;
    if (c < '0' || (c > '9' && c < 'A') || (c > 'Z' && c < 'a')) return false;
  }
  return true;
}

void WorksheetExport::main() {
  start();
  screen_id_ = option_screen_id('2');
  scan_installed_modules();
  Step step = Step::ledger;
  for (;;) {
    switch (step) {
      case Step::ledger:
        // The answers are cleared before the form is drawn, because draw_form() shows the password
        // line according to ledger_. accepted_password_ is not cleared, so it can serve again on
        // the next pass.
        ledger_.reset();
        destination_ = data_drive_letter();
        file_name_.clear();
        draw_form();
        step = choose_ledger();
        break;
      case Step::drive:
        step = choose_drive();
        break;
      case Step::file_name:
        step = choose_file_name();
        break;
      case Step::password:
        step = ask_password();
        break;
      case Step::disk_test:
        step = disk_test();
        break;
      case Step::existing:
        step = check_existing();
        break;
      case Step::write:
        write_files();
        step = Step::ledger;
        break;
    }
  }
}

// Draws headings and labels but not the answers given so far. Steps that put their own text over
// the form call it again before they return.
void WorksheetExport::draw_form() {
  draw_heading(screen_id_);
  draw_intro({"This  command  builds  data  files  in Lotus", "worksheet format. Refer to the documentation",
              "provided  with  your  ZEB  system  for  more", "information about these files."});
  int row = 11;
  int n = 1;
  // The numbers follow the order of offered(), and the user's digit is looked up by that number in
  // choose_ledger().
  for (const OfferedLedger& o : offered())
    screen().print_at(row++, 28, std::to_string(n++) + ".  " + o.grid_shown_name);
  screen().print_at(form_row, 15, "          ZEB ledger : ");
  screen().print_at(form_row + 1, 15, "   Destination drive : ");
  screen().print_at(form_row + 2, 15, "Destination filename : ");
  if (ledger_ && ledger_->ledger == Module::pr)
    screen().print_at(form_row + 3, 15, "            Password : XXXXXX");
}

void WorksheetExport::prompt(std::string_view text, bool with_f1) {
  screen().locate_clear_line(prompt_row, 0);
  screen().locate(prompt_row, 15);
  screen().print(text);
  if (with_f1) print_f1_label();
}

WorksheetExport::Step WorksheetExport::choose_ledger() {
  for (;;) {
    prompt("Select ZEB ledger (1 - " + std::to_string(offered().size()) + ") or press ", true);
    const int exit = editor().show_and_edit_field(Field{form_row, answer_column, FieldType::digits, 1, {}});
    if (exit == fx::key_code_1) leave();
    if (exit != fx::accepted) continue;
    const std::optional<OfferedLedger> chosen = pick_offered_ledger(int(editor().field_value()), kind_);
    // A number that matches no offered ledger just brings the prompt back.
    if (!chosen) continue;
    ledger_ = chosen;
    screen().print_at(form_row, answer_column, ledger_->grid_shown_name);
    if (ledger_->ledger == Module::pr) screen().print_at(form_row + 3, 15, "            Password : XXXXXX");
    return Step::drive;
  }
}

WorksheetExport::Step WorksheetExport::choose_drive() {
  for (;;) {
    prompt("Enter drive letter for Lotus file");
    const int exit = editor().show_and_edit_field(
        Field{form_row + 1, answer_column, FieldType::text, 1, std::string(1, destination_)});
    if (exit == fx::back) return Step::ledger;
    // Enter alone counts as an answer because the field already shows the current drive.
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    const char letter = typed_drive_letter();
    // destination_ changes only once the letter has passed, so after a refusal the field offers
    // the earlier drive again.
    if (!destination_drive_ok(letter)) continue;
    destination_ = letter;
    screen().print_at(form_row + 1, answer_column, std::string(1, letter));
    return Step::file_name;
  }
}

WorksheetExport::Step WorksheetExport::choose_file_name() {
  for (;;) {
    prompt("Enter 7-character Lotus filename");
    // "_" belongs to a worksheet name, though the field filter refuses it
    // everywhere else.
    common::FieldEditorOptions& options = editor().options();
    // The editor's options are shared by all its fields, so the former setting is kept and put
    // back right after the edit, before any of the ways out below.
    const bool underscore = options.accepted.test('_');
    options.accepted.set('_');
    const int exit =
        editor().show_and_edit_field(Field{form_row + 2, answer_column, FieldType::text, 7, file_name_});
    options.accepted.set('_', underscore);
    if (exit == fx::back) return Step::drive;
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    // Padding is cut off before the check, since a trailing space would make the name invalid. An
    // answer of "sales" becomes "SALES".
    const std::string name = common::right_trim(common::upper_case_answer(editor().field_text()));
    if (!worksheet_name_valid(name)) {
      screen().show_error_message("Invalid Lotus filename");
      continue;
    }
    // The name is shown as it will be used (in capitals).
    screen().print_at(form_row + 2, answer_column, common::fixed_width(name, 7));
    // A ledger that needs more files than the name leaves digits for is
    // refused before anything is written.
    int rows = 0;
    if (rt().trap([&] { rows = ledger_row_count(kind_); }) == 0) {
      files_ = worksheet_file_count(kind_, rows);
      if (!worksheet_names_fit(name, files_)) {
        screen().show_error_message("Invalid Lotus filename");
        continue;
      }
    } else {
      // A failed count does not stop the user here: files it left open are closed and one file is
      // assumed. write_files() counts again and checks the name against that result.
      rt().trap([&] { rt().close_all(); });
      files_ = 1;
    }
    file_name_ = name;
    return password_needed(*ledger_) ? Step::password : Step::disk_test;
  }
}

WorksheetExport::Step WorksheetExport::ask_password() {
  const std::string module(ledger_->shown_name.substr(0, 3));
  for (;;) {
    prompt("Enter password for " + module + " company ");
    const int exit = editor().show_and_edit_field(
        Field{form_row + 3, answer_column, FieldType::hidden, 6, std::string(common::no_password)});
    if (exit == fx::back) return Step::file_name;
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    const std::string typed = editor().field_text();
    // Enter on the field as it starts reuses the password accepted earlier
    // in this run.
    const bool untouched = typed.empty() || typed == common::no_password;
    // An emptied field is tested as no_password, the same value the field starts with, so both
    // ways of giving no password come to the same test.
    if (password_matches(typed.empty() ? std::string(common::no_password) : typed)) {
      accepted_password_ = typed;
      return Step::disk_test;
    }
    // The earlier password is tried only when nothing was typed; a wrong entry goes straight to
    // the message.
    if (untouched && !accepted_password_.empty() && password_matches(accepted_password_))
      return Step::disk_test;
    screen().show_error_message("Invalid Password");
  }
}

WorksheetExport::Step WorksheetExport::disk_test() {
  // The prompt is needed only for a removable drive other than the data drive; in other cases the
  // form stays on the screen.
  if (destination_ == data_drive_letter() || !removable(destination_)) return Step::existing;
  for (;;) {
    screen().locate_clear_lines(10, 0, 6);
    const std::string letter(1, destination_);
    screen().print_at(11, 18, "Please  be  sure that the  disk on which  you");
    screen().print_at(12, 18, "want to create this Lotus file is in drive " + letter + ".");
    screen().locate(13, 18);
    print_when_ready();
    screen().locate(14, 18);
    screen().print("Otherwise, press ");
    print_f1_label();
    const int key = editor().wait_for_response_key();
    // Any key but Enter leads back to the file name. After Enter, a failed probe asks for the disk
    // again.
    if (key != fx::empty_enter) {
      draw_form();
      return Step::file_name;
    }
    if (probe_destination(destination_, "Error Condition in Drive ") == 0) {
      draw_form();
      return Step::existing;
    }
  }
}

WorksheetExport::Step WorksheetExport::check_existing() {
  const std::string base = std::string(1, destination_) + ":" + file_name_;
  std::vector<plat::FoundFile> found;
  const int error = rt().trap([&] {
    // The wildcard covers files with one character after the name. Files are numbered from 0, so
    // with files_ = 12 the loop below adds 10 and 11, and with 10 or fewer it adds none.
    found = rt().find(base + "?.WKS");
    // Further files numbered 10 and on are replaced too.
    for (int k = 10; k < files_; ++k)
      for (const plat::FoundFile& f : rt().find(worksheet_file_name(base, k))) found.push_back(f);
  });
  // A search that fails is treated like one that finds nothing; an error during the writing itself
  // is handled in write_files().
  if (error != 0 || found.empty()) return Step::write;
  for (;;) {
    screen().locate_clear_lines(4, 0, 12);
    screen().locate(11, 0);
    screen().print_centred("File   " + file_name_ + "  already  exists  on");
    screen().locate(12, 0);
    screen().print_centred("disk in drive " + std::string(1, destination_) + ".");
    screen().locate(13, 0);
    screen().print_centred("Enter 'GO' to replace existing file.");
    screen().locate(14, 25);
    screen().print("Otherwise, press ");
    print_f1_label();
    const int exit = editor().show_and_edit_field(Field{16, 47, FieldType::text, 2, {}});
    if (exit == fx::back || exit == fx::key_code_1) {
      draw_form();
      return Step::file_name;
    }
    // Only GO, in capitals or small letters, allows the replacement; any other answer shows the
    // question again.
    if (exit == fx::accepted && common::upper_case_answer(editor().field_text()) == "GO") {
      draw_form();
      return Step::write;
    }
  }
}

void WorksheetExport::write_files() {
  int rows = 0;
  // Rows are counted afresh because the count taken with the file name may have failed or be out
  // of date. Each early return comes before a file is created and leads main() back to the ledger
  // question.
  if (!count_rows(kind_, rows)) return;
  if (rows == 0) {
    screen().show_error_message("No Ledger Records");
    return;
  }
  if (!worksheet_names_fit(file_name_, worksheet_file_count(kind_, rows))) {
    // The ledger grew since the name was taken: nothing is written.
    screen().show_error_message("Invalid Lotus filename");
    return;
  }
  screen().show_one_moment(21);
  LedgerReader reader(rt(), kind_, ctx().data_drive, company());
  // Declared outside the trap so that what the writer stored in it is still there for fail_write()
  // after an error.
  std::string created;
  const std::string base = std::string(1, destination_) + ":" + file_name_;
  const int error = rt().trap([&] {
    // Opening the ledger lies inside the trap too, so a failure there is handled in the same way
    // as one during writing. It must come before the writer, which reads its rows through this
    // reader.
    reader.open();
    write_worksheet_files(
        rt(), base, ledger_->grid_shown_name, kind_, reader,
        [&](int done) { screen().show_progress(done, reader.row_count()); }, created);
  });
  if (error != 0) fail_write(error, destination_, created);
  reader.close();
  screen().locate_clear_to_bottom(19, 0);
}

}  // namespace exchange
