// C03RCL: Recover Space (command 75).
//
// Over time the purchase order file of a company keeps the records of
// finished orders and lines where they were written. Recover Space rebuilds
// the three purchase order files (".PO", ".PBM", ".POX") so that they hold
// only what the open purchase order list still reaches: the bitmap and the
// list are copied unchanged, and every reachable head and line record is
// copied to the same record number, so the rebuilt ".PO" ends with the
// highest reachable record.
//
// The copy goes out to scratch files ("II" + company code, on the program
// drive unless only the data drive is a fixed disk) and comes back from them
// into rebuilt files beside the company's own on the data drive. Only when
// all three are complete are they swapped in, in one write group. A failure
// at any point leaves the company's files as they were (or, past the swap,
// as rebuilt); what an interrupted run left is put right at the next run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/field_editor.h"
#include "common/module_program.h"
#include "common/status_file.h"

namespace maintenance {

// The names of the files one run works with, each a prefix to which ".PO",
// ".PBM" and ".POX" are added.
struct RecoverSpaceNames {
  std::string company;  // data drive + "I-" + code: the company's own files
  std::string scratch;  // drive + ":II" + code: the copy taken out
  std::string rebuilt;  // data drive + "I$" + code: the copy brought back, until swapped in
  std::string backup;   // data drive + "I~" + code: old files a swap of an earlier run left aside
};

// The extensions of the purchase order files, in the order they are swapped.
inline constexpr std::string_view order_file_extensions[] = {".POX", ".PBM", ".PO"};

// The scratch drive letter: the program drive, unless only the data drive
// is a fixed disk.
char scratch_drive(char program_drive, bool program_fixed, char data_drive, bool data_fixed);
RecoverSpaceNames recover_space_names(char data_drive, char scratch_drive, std::string_view code);

// Copies the usage bitmap (records 1 to 4, as read), the open purchase order
// list (the `status` cell 12 entries) and every record the list reaches from
// the files of prefix `from` to new files of prefix `to`. Records are copied
// whole, byte for byte, to the same record number; a head whose first line
// is 0 has no lines.
void copy_purchase_order_files(plat::Runtime& rt, std::string_view from, std::string_view to,
                               const common::StatusFile& status);

// Puts right what an interrupted swap left under `names`: a purchase order
// file of the company that is missing is taken back from its backup, else
// from its rebuilt copy; every other backup and rebuilt file is removed.
void settle_order_files(plat::Runtime& rt, const RecoverSpaceNames& names);

// Swaps the rebuilt files in for the company's: each company file is
// deleted and its rebuilt copy renamed to the company name, all in one
// write group, so that the disk holds the three old files or the three
// rebuilt ones (a kill during the commit is finished at the next start).
// A failure before the commit changes nothing and is passed on.
void swap_in_rebuilt_files(plat::Runtime& rt, const RecoverSpaceNames& names);

class RecoverSpace : public common::ModuleProgram {
 public:
  RecoverSpace();

 protected:
  void main() override;

 private:
  void draw_heading();
  // The status file; false after its message when it cannot be read.
  bool read_status();
  void work_out_drives();
  // The caution screen up to "GO" (true) or function key 1 (false).
  bool ask_go();
  // The write test of the data drive; a drive not ready or a protected
  // disk after its message.
  enum class WriteTest { writable, not_ready, protected_disk };
  WriteTest test_data_drive();
  void recover();
  void show_final_screen();
  // Deletes the files of a pattern; none there is no error.
  void remove_files(const std::string& pattern);

  common::FieldEditor& editor() { return *editor_; }

  std::optional<common::FieldEditor> editor_;
  common::StatusFile status_;
  RecoverSpaceNames names_;
  std::string code_;
  char program_drive_ = 'A';
  char data_drive_ = 'A';
  bool both_removable_ = false;
};

}  // namespace maintenance
