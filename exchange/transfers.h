// C03TRN: hands the posted I/C journal to the general-accounting module
// (command 51) or the receivables module (command 52), and carries option 7
// of Edit Accounts (command 72): the option menu that leads back to C03EDA.
//
// The target module's files lie under drive + ":G-" or ":A-" + its company
// code. Its ledger index is read in place, four bytes per entry, with one
// key per block of 80 entries kept in memory to find the block to scan.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/company_config.h"
#include "common/field_editor.h"
#include "common/journal_file.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/prompt_accounts.h"
#include "common/status_file.h"
#include "exchange/transfer_records.h"

namespace exchange {

class Transfers : public common::ModuleProgram {
 public:
  Transfers() : ModuleProgram("C03TRN") {}

 protected:
  void main() override;

 private:
  enum class TargetAnswer { proceed, cancel, skip };
  enum class RunEnd { completed, stopped };

  bool to_ga() const { return command_ == 51; }
  std::string company_label();
  std::string f1_label() { return ctx().fkey_prefix + "1 "; }
  int centre_left(int offset) { return ctx().screen_width / 2 + offset; }
  void draw_heading(std::string_view title, std::string_view screen_id);
  void show_lines(int row, int column, const std::vector<std::string>& lines);
  [[noreturn]] void refuse(const std::vector<std::string>& lines, int row, int column,
                           std::string_view message);

  void read_company_files();
  void pre_checks();
  void caution_screen();
  TargetAnswer ask_transfer_target();
  bool target_status_opens();
  void read_target_files();
  void check_account_consistency();
  bool report_if_missing(int section, double number, std::string_view name, int& missing);
  // Position of the number in the target index (0 when absent) and its record.
  std::pair<int, int> find_target_account(int section, double number);
  TargetIndexEntry read_target_index_entry(int n);
  bool check_free_space(char drive, int needed);
  RunEnd transfer();
  bool write_general_accounting_entry(common::JournalEntryBuffer entry);
  bool write_receivables_entry(const common::JournalEntryBuffer& entry);
  bool commit_status_files();
  [[noreturn]] void leave();

  void edit_accounts_menu();
  void copy_customers_vendors();
  void copy_source(const std::string& source, int section);
  // One source's copy under way: what the source is, the index entries to
  // copy, and the ledger as it stood after the last whole copied account.
  struct CopyRun {
    int section = 1;  // 1 customers, 2 vendors
    bool ar = false;
    bool ap = false;
    bool addresses = false;
    int from = 0;
    int to = -1;
    bool ledger_changed = false;
    common::LedgerIndex kept_index;
    common::SectionStarts kept_starts{};
    int kept_added = 0;
    int allocated_address = 0;  // allocated for the account being copied
  };
  struct CopiedAccount {
    int number = 0;
    std::string name;
    std::array<std::string, 3> lines{};
  };
  void open_copy_source(CopyRun& run);
  bool copy_record(CopyRun& run, int n);
  void read_source_account(const CopyRun& run, int record, CopiedAccount& account);
  bool room_for_copy(const CopyRun& run, bool free_empty);
  bool ask_copy_account(const CopyRun& run, const CopiedAccount& account);
  void store_copied_account(CopyRun& run, const CopiedAccount& account);
  void ask_for_program_disk(const std::string& source);
  // "Do you wish to copy addresses": false when the prompt is to start again.
  bool ask_copy_addresses();

  std::unique_ptr<common::FieldEditor> editor_;
  int command_ = 0;
  std::string target_name_;
  std::string target_letters_;
  std::string company_;
  std::string ic_prefix_;
  common::CompanyConfig config_;
  common::StatusFile status_;
  common::PromptAccounts prompts_;
  common::LedgerIndex index_;
  int bits_ = 0;
  std::vector<int> ar_check_list_;
  char target_drive_ = 0;
  std::string target_company_;
  std::string target_prefix_;
  bool program_disk_out_ = false;
  TargetStatus target_status_;
  TargetConfig target_config_;
  std::vector<int> target_block_keys_;
  bool first_receipt_done_ = false;
  bool first_invoice_done_ = false;
  // The target prompt's explanation, and whether it asks about addresses.
  std::vector<std::string> explanation_;
  bool ask_addresses_ = false;
  bool copy_addresses_ = false;
  int entries_added_ = 0;  // ledger index entries added since the start
};

}  // namespace exchange
