// C03CMP: Create Company (command 71) and Change Company Code (command 74).
//
// Create Company asks for a new company code, makes sure no company of that
// code is on the data drive and that the drive can be written, and creates
// the complete set of a new company's files; the session then works with the
// new company. Change Company Code gives every file of the session's company
// the new code in its name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/field_editor.h"
#include "common/module_program.h"

namespace maintenance {

// The extensions Change Company Code renames, in order; behind them the
// further item-index partitions "I1", "I2", ... up to the first missing one.
inline constexpr std::string_view rename_extensions[] = {"CNF", "L",   "X",  "S",  "P", "J",   "INV", "PO",
                                                         "POX", "PBM", "BO", "VO", "M", "FKY", "XX",  "ADD"};

// The posting date of a new company: 01/01/77.
inline constexpr float new_company_posting_date = 770101;

// Writes every file of a new company under `prefix` (data drive + "I-" +
// code), the configuration file last with the given release tag. Each name
// is added to `created` before its file is touched, so that a caller can
// remove what a failed run left.
void write_new_company_files(plat::Runtime& rt, std::string_view prefix, std::string_view release_tag,
                             std::vector<std::string>& created);

class CompanyMaintenance : public common::ModuleProgram {
 public:
  CompanyMaintenance();

 protected:
  void main() override;

 private:
  // ---- Create Company ----
  void create_company();
  void draw_create_caution();
  // The code dialogue up to an accepted code; F1 chains to the queue runner.
  std::string ask_new_code();
  // Empty when a company of the code may be created, else the message.
  std::string existence_problem(const std::string& code);
  std::string disk_test_problem();
  bool confirm(int row, int column, bool f1_backs_out);
  void write_company(const std::string& code);

  // ---- Change Company Code ----
  void change_company_code();
  bool ask_go();
  // The new code, or empty after F1.
  std::string ask_changed_code();
  // Renames every file of the company; false (nothing renamed) when a file
  // of the new name is there already.
  bool rename_company_files(const std::string& old_code, const std::string& new_code);

  // ---- screen ----
  void draw_heading(std::string_view title);
  bool data_drive_fixed();
  std::string prefix_of(std::string_view code);
  [[noreturn]] void back_to_queue_runner();

  common::FieldEditor& editor() { return *editor_; }

  std::optional<common::FieldEditor> editor_;
  std::string media_;
};

}  // namespace maintenance
