// C99GRID, the worksheet form of Build External Ledgers: the same ledgers
// as C99TAB, chosen on one form with destination drive, file name and
// password, written as Lotus worksheet files.
#pragma once

#include <optional>
#include <string>

#include "exchange/export_program.h"

namespace exchange {

class WorksheetExport : public ExportProgram {
 public:
  WorksheetExport() : ExportProgram("C99GRID") {}

 protected:
  void main() override;

 private:
  enum class Step { ledger, drive, file_name, password, disk_test, existing, write };
  void draw_form();
  void prompt(std::string_view text, bool with_f1 = false);
  Step choose_ledger();
  Step choose_drive();
  Step choose_file_name();
  Step ask_password();
  Step disk_test();
  Step check_existing();
  void write_files();

  std::string screen_id_;
  std::optional<OfferedLedger> ledger_;
  LedgerKind kind_ = LedgerKind::ga_general;
  char destination_ = 0;
  std::string file_name_;
  int files_ = 1;                  // the files the chosen ledger needs
  std::string accepted_password_;  // typed, accepted earlier in this run
};

// A worksheet file name: 1 to 7 characters "0".."9", "A".."Z" or "_"
// (already in capitals).
bool worksheet_name_valid(std::string_view name);

}  // namespace exchange
