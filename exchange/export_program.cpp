/*
 * Supplies the ledger exports with the drawing, disk, password and error steps they call in turn.
 * start must run first, since the prompts use its editor and the file names use its company code.
 * scan_installed_modules then fills offered_, from which pick_offered_ledger takes a ledger; in
 * reading the supplier's configuration it also sets the stored password that password_needed and
 * password_matches compare with. File work runs under rt().trap, here or in the caller, so that
 * errors turn into messages. fail_write and leave do not return to their callers.
 */
#include "exchange/export_program.h"

#include "common/company_password.h"
#include "common/screen.h"
#include "launcher/system_block.h"

namespace exchange {

namespace {
constexpr int f1_alone = 4;
constexpr int probe_file = 1;
}  // namespace

void ExportProgram::start() {
  editor_ = std::make_unique<common::FieldEditor>(screen());
  editor_->set_function_keys(f1_alone);
  // Without a session the code becomes six X's, so the heading and the file names can still be
  // built.
  company_ = ctx().has_session ? session().company_code() : std::string(6, 'X');
}

void ExportProgram::draw_heading(std::string_view screen_id) {
  screen().show_heading(" Build External Ledgers ", screen_id,
                        "Company Code: (" + std::string(1, data_drive_letter()) + ") " + company_);
  editor_->draw_key_legend();
}

void ExportProgram::print_f1_label() { screen().print_inverse(f1_label()); }

std::string ExportProgram::option_screen_id(char option) {
  std::string id = ctx().screen_id;
  // Just one trailing blank is dropped, and one is put back after the option. An ID without a
  // trailing blank simply gets the suffix.
  if (!id.empty() && id.back() == ' ') id.pop_back();
  return id + '.' + option + ' ';
}

void ExportProgram::draw_intro(const std::array<const char*, 4>& lines) {
  for (int i = 0; i < 4; ++i) {
    screen().locate(4 + i, 0);
    screen().print_centred(lines[size_t(i)]);
  }
}

void ExportProgram::print_when_ready() {
  screen().print("When ready, press ");
  screen().print_inverse(ctx().enter_key_name);
}

std::optional<OfferedLedger> ExportProgram::pick_offered_ledger(int n, LedgerKind& kind) {
  // n counts from 1 as on the screen, so 3 takes offered_[2]. The size test refuses a number past
  // the end of a list shorter than six.
  if (n < 1 || n > 6 || size_t(n) > offered_.size()) {
    screen().show_error_message("Invalid Response");
    return std::nullopt;
  }
  const OfferedLedger chosen = offered_[size_t(n - 1)];
  if (!ledger_kind_of(chosen, kind)) {
    // Every offered ledger has its rows; kept against a table that offers
    // more than the rows know.
    screen().show_error_message("Ledger Not Available");
    return std::nullopt;
  }
  // This read leaves module_password_stored_ set for the chosen ledger, which the password step
  // relies on.
  if (!read_supplier_config(chosen)) return std::nullopt;
  return chosen;
}

char ExportProgram::typed_drive_letter() {
  const std::string typed = common::upper_case_answer(editor_->field_text());
  return typed.empty() ? ' ' : typed[0];
}

void ExportProgram::fail_write(int error, char drive, const std::string& partial) {
  // The files are closed first so that the partial file is no longer open when it is erased. Both
  // steps are trapped, so a second error cannot take the place of the one being reported.
  rt().trap([&] { rt().close_all(); });
  // Whatever the error, the file this export made is not left half-written;
  // a file that was there before is never erased.
  const bool erased = !partial.empty() && rt().trap([&] { rt().kill(partial); }) == 0;
  if (error == plat::err::disk_full)
    screen().show_error_message("Disk Capacity Exceeded--File Not Created");
  else if (error == plat::err::permission_denied)
    screen().show_error_message(erased ? "Disk Write Protected--File Not Created" : "Disk Write Protected");
  else
    screen().show_error_message("Unable To Write To Drive " + std::string(1, drive) +
                                (erased ? "--File Not Created" : ""));
  rt().restart();
}

void ExportProgram::scan_installed_modules() {
  installed_ = {};
  for (int k = 1; k <= 6; ++k) {
    if (k == int(Module::jc)) continue;
    const std::string name = module_file(ctx().data_drive, Module(k), company_, ".CNF");
    // Opening for input tests for the file without creating it. file_not_found only means that the
    // module is not installed for this company; another error means the disk cannot be read, and
    // the program is left.
    const int error = rt().trap([&] {
      rt().open(1, name, plat::FileMode::input);
      rt().close(1);
    });
    if (error == 0) {
      installed_[size_t(k - 1)] = true;
    } else if (error != plat::err::file_not_found) {
      screen().show_error_message("Cannot Read Data Disk");
      leave();
    }
  }
  // Data of the older version still in its conversion file is not offered.
  if (installed_[size_t(int(Module::ic) - 1)]) {
    const int error = rt().trap([&] {
      rt().open(1, "I-" + company_ + ".I1", plat::FileMode::input);
      rt().close(1);
    });
    if (error == 0) installed_[size_t(int(Module::ic) - 1)] = false;
  }
  offered_ = offered_ledgers(installed_);
}

bool ExportProgram::destination_drive_ok(char letter) {
  // A blank, which typed_drive_letter gives for an empty answer, is refused here, before the
  // system is asked about the letter.
  if (letter < 'A' || letter > 'Z') {
    screen().show_error_message("Invalid Drive");
    return false;
  }
  if (system_block().drive_type(letter) == launcher::DriveType::none) {
    screen().show_error_message("Drive " + std::string(1, letter) + " Not In System");
    return false;
  }
  return true;
}

bool ExportProgram::removable(char letter) {
  return system_block().drive_type(letter) == launcher::DriveType::removable;
}

bool ExportProgram::read_supplier_config(const OfferedLedger& ledger) {
  ModuleConfig config;
  const std::string name = module_file(ctx().data_drive, ledger.supplier, company_, ".CNF");
  // On an error module_password_stored_ keeps the value of an earlier ledger, so a caller must
  // stop on false, as pick_offered_ledger does.
  const int error = rt().trap([&] { config = read_module_config(rt(), name, ledger.supplier); });
  if (error != 0) {
    screen().show_error_message("Cannot Read Data Disk");
    return false;
  }
  module_password_stored_ = config.password_stored;
  return true;
}

bool ExportProgram::password_needed(const OfferedLedger& ledger) {
  const auto plain = common::plain_password(module_password_stored_);
  // This test comes before the two that can skip the prompt. It looks at the ledger and not its
  // supplier, so employees kept by another module ask for a password too.
  if (ledger.ledger == Module::pr) return true;
  if (plain && *plain == common::no_password) return false;
  return !(ctx().has_session && session().entered_password() == module_password_stored_);
}

bool ExportProgram::password_matches(std::string_view typed) const {
  // The typed text is upper-cased and turned into its stored form before the comparison; text
  // without a stored form does not match.
  const std::string upper = common::upper_case_answer(typed);
  const auto stored = common::stored_password(upper);
  return stored && *stored == module_password_stored_;
}

std::string ExportProgram::probe_name(char letter) {
  // The disk test writes a scratch file and erases it again: it takes a
  // name that no file on the disk has, so that it never empties or erases
  // a file of the user's.
  const std::string drive = std::string(1, letter) + ":";
  std::string name = drive + "PROBE";
  // Each pass tests the name made by the pass before. With PROBE and PROBE.1 on the disk, the
  // third pass finds PROBE.2 free and returns it. A failing find also returns the name, leaving
  // the error to probe_destination.
  for (int n = 1; n <= 999; ++n) {
    std::vector<plat::FoundFile> found;
    if (rt().trap([&] { found = rt().find(name); }) != 0 || found.empty()) return name;
    name = drive + "PROBE." + std::to_string(n);
  }
  return name;
}

int ExportProgram::probe_destination(char letter, std::string_view other_message) {
  const std::string name = probe_name(letter);
  bool created = false;
  const int error = rt().trap([&] {
    // The name is looked up again because PROBE.999 comes back from probe_name untested, and
    // opening an existing file for output would empty it. The raise comes before created is set,
    // so the cleanup leaves such a file alone.
    if (!rt().find(name).empty()) plat::raise(plat::err::file_already_exists);
    rt().open(probe_file, name, plat::FileMode::output);
    created = true;
    rt().close(probe_file);
    rt().kill(name);
    created = false;
  });
  if (error == 0) return 0;
  rt().trap([&] { rt().close(probe_file); });
  if (created) rt().trap([&] { rt().kill(name); });
  if (error == plat::err::disk_full)
    screen().show_error_message("Disk Capacity Exceeded");
  else if (error == plat::err::permission_denied)
    screen().show_error_message("Disk Write Protected");
  else
    screen().show_error_message(std::string(other_message) + std::string(1, letter));
  return error;
}

int ExportProgram::ledger_row_count(LedgerKind kind) {
  LedgerReader reader(rt(), kind, ctx().data_drive, company_);
  // An error here skips the close below; count_rows traps it and closes the files.
  reader.open();
  const int n = reader.row_count();
  reader.close();
  return n;
}

bool ExportProgram::count_rows(LedgerKind kind, int& rows) {
  const int error = rt().trap([&] { rows = ledger_row_count(kind); });
  if (error == 0) return true;
  rt().trap([&] { rt().close_all(); });
  if (kind == LedgerKind::pr_employees) {
    // The payroll files cannot be read: the user is sent to the data disk.
    screen().show_error_message("Check Data " + ctx().media_word_lower);
    leave();
  }
  screen().show_error_message("Cannot Read Data Disk");
  return false;
}

void ExportProgram::leave() {
  const std::string file = ctx().program_prefix + "03QRN.EXE";
  const char drive = ctx().program_prefix.empty() ? 'A' : ctx().program_prefix[0];
  // The program file must open before control is handed over, so the user can change disks and try
  // again as often as needed.
  for (;;) {
    const int error = rt().trap([&] {
      rt().open(1, file, plat::FileMode::input);
      rt().close(1);
    });
    if (error == 0) break;
    if (error == plat::err::file_not_found) {
      screen().locate_clear_to_bottom(10, 0);
      screen().locate(10, 0);
      screen().print_centred("Please insert your I/C program " + ctx().media_word_lower + " in drive " +
                             std::string(1, drive));
      screen().locate(12, 0);
      screen().print_centred("When ready, press " + ctx().enter_key_name);
      while (editor_->wait_for_response_key() != common::field_exit::empty_enter) {
      }
    } else {
      screen().show_error_message("Unable To Read Program Disk");
    }
  }
  chain_to_name("03QRN");
}

}  // namespace exchange
