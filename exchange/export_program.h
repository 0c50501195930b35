// What the two export programs (C99TAB, DIF; C99GRID, worksheets) share:
// the heading, the modules installed for the company and the ledgers they
// offer, the destination drive, password and disk checks, and the way back
// to the queue runner.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_editor.h"
#include "common/module_program.h"
#include "exchange/ledger_rows.h"
#include "exchange/other_module_files.h"

namespace exchange {

class ExportProgram : public common::ModuleProgram {
 public:
  using ModuleProgram::ModuleProgram;

 protected:
  // Creates the field editor (F1 alone) and reads the company code.
  void start();
  common::FieldEditor& editor() { return *editor_; }
  const std::string& company() const { return company_; }
  char data_drive_letter() { return ctx().data_drive.empty() ? 'A' : ctx().data_drive[0]; }
  std::string f1_label() { return ctx().fkey_prefix + "1 "; }
  // Title, " Build External Ledgers " and the company line on rows 0 to 2.
  void draw_heading(std::string_view screen_id);
  // The inverse F1 label at the cursor.
  void print_f1_label();

  // The session's screen ID with `option` added: " 2.59 " and '1' give
  // " 2.59.1 ".
  std::string option_screen_id(char option);
  // Four lines of introduction centred on rows 4 to 7.
  void draw_intro(const std::array<const char*, 4>& lines);
  // "When ready, press " and the inverse name of the Enter key at the cursor.
  void print_when_ready();

  // Probes each module's configuration; "Cannot Read Data Disk" leaves.
  void scan_installed_modules();
  const std::vector<OfferedLedger>& offered() const { return offered_; }

  // The offered ledger numbered `n` (its kind in `kind`) once its module's
  // configuration is read; none after a message.
  std::optional<OfferedLedger> pick_offered_ledger(int n, LedgerKind& kind);

  // The drive letter typed in the editor's field, in upper case; a blank
  // when nothing was typed.
  char typed_drive_letter();
  // Checks a typed destination drive letter: a message and false when it is
  // not a drive of the system.
  bool destination_drive_ok(char letter);
  bool removable(char letter);

  // Reads the supplying module's configuration: false after a message.
  bool read_supplier_config(const OfferedLedger& ledger);
  // The prompt is skipped without a password, or when the session's
  // password is the module's; the employee ledger always asks.
  bool password_needed(const OfferedLedger& ledger);
  bool password_matches(std::string_view typed) const;
  const std::string& module_password_stored() const { return module_password_stored_; }

  // Creates and erases a scratch file on the drive (letter + ":PROBE", or
  // the first free "PROBE.n" when a file of that name is there): 0, or the
  // error shown.
  int probe_destination(char letter, std::string_view other_message);

  // Rows of a ledger (the status file and index read through a reader).
  int ledger_row_count(LedgerKind kind);
  // The rows of a ledger into `rows`, or false after "Cannot Read Data
  // Disk"; payroll files that cannot be read leave the program with "Check
  // Data disk".
  bool count_rows(LedgerKind kind, int& rows);

  // A write to `drive` that failed with `error`: the files closed, the
  // partly written `partial` (when named) erased on a full disk, the
  // message, and the program started again.
  [[noreturn]] void fail_write(int error, char drive, const std::string& partial);

  // Back to the queue runner once its program file is found.
  [[noreturn]] void leave();

 private:
  std::string probe_name(char letter);
  std::unique_ptr<common::FieldEditor> editor_;
  std::string company_;
  InstalledModules installed_{};
  std::vector<OfferedLedger> offered_;
  std::string module_password_stored_;
};

}  // namespace exchange
