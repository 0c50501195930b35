// C99TAB, Build External Ledgers: the format menu, then the ledgers of the
// company's installed modules, one at a time, written as DIF files. The
// worksheet format is C99GRID's.
#pragma once

#include <optional>
#include <string>

#include "exchange/export_program.h"

namespace exchange {

class ExternalLedgers : public ExportProgram {
 public:
  ExternalLedgers() : ExportProgram("C99TAB") {}

 protected:
  void main() override;

 private:
  enum class Step { ledger, drive, password, disk_test, write };
  void option_menu();
  void dif_exports();
  void draw_list();
  Step choose_ledger();
  Step choose_drive();
  Step ask_password();
  Step disk_test();
  // false when the user went back (the list is shown again)
  bool confirm_replace(const std::string& name);
  void write_ledger();

  std::string screen_id_;
  std::optional<OfferedLedger> ledger_;
  LedgerKind kind_ = LedgerKind::ga_general;
  char destination_ = 0;
};

}  // namespace exchange
