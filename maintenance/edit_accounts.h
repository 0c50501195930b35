// C03EDA: Edit Accounts (command 72). The option menu, the password gate,
// the loading of the company files before the menu and the saving of the
// index files when an editor returns, the disk-space check the editors
// share, and the ledger account editor for G/L accounts, customers and
// vendors (edit_accounts_ledger.cpp) and the item editor
// (edit_accounts_items.cpp).
//
// Every add, change or delete of an editor saves the index and status files
// as soon as it is done, so that a session that ends inside an editor never
// leaves a record that no index names.
//
// Option 7 hands the copy of customers and vendors to C03TRN with 7 in the
// session's option byte; C03TRN comes back with the option to run in it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/field_editor.h"
#include "common/item_file.h"
#include "common/item_index.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/prompt_accounts.h"
#include "common/purchase_order_files.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "maintenance/item_maintenance.h"

namespace maintenance {

// Operations that make the company files grow, for the disk-space check.
enum class GrowthKind {
  add_account,          // a G/L account, customer or vendor
  add_account_address,  // a customer or vendor stored with an address
  new_address,          // an address given to a customer or vendor that had none
  add_item,             // an item that needs a new record pair
  change_item,          // an item changed or deleted
};

// Clusters an operation needs: g ledger index entries and h items were
// added since the menu was shown; cluster_size in bytes.
int clusters_needed(GrowthKind kind, int g, int h, int cluster_size);

// The options of the Edit Accounts menu.
namespace eda_option {
inline constexpr int gl_accounts = 1;
inline constexpr int configuration = 2;
inline constexpr int customers = 3;
inline constexpr int vendors = 4;
inline constexpr int prompts = 5;
inline constexpr int items = 6;
inline constexpr int copy_customers_vendors = 7;
}  // namespace eda_option

class EditAccounts : public common::ModuleProgram {
 public:
  EditAccounts() : ModuleProgram("C03EDA") {}

 protected:
  void main() override;

 private:
  // ---- the frame (edit_accounts.cpp) ----
  void load_company_files();
  void check_password();
  // The option chosen on the menu (or carried in the option byte).
  int ask_option();
  void run_option(int option);
  void draw_menu();
  [[noreturn]] void leave(int option_byte, std::string_view program);
  // True when the data drive has room for the operation.
  bool disk_has_room(GrowthKind kind);
  void draw_heading(std::string_view title, std::string_view screen_id);
  void print_highlighted_at(int row, int column, std::string_view text);
  // The steps both editors share: the function menu and its choice (0 for
  // F1 or backspace), the number of an existing account or item (0 after
  // backspace; `position_of` gives its position, or shows why the number is
  // refused and gives 0), and a Y/N confirmation (false on N or backspace).
  void draw_function_menu(std::string_view kind, std::string_view plural);
  int take_function_choice(int row);
  int ask_number(int row, const std::string& question, const std::function<int(double)>& position_of);
  bool ask_ok(int row, int column, std::string_view question);

  // ---- the ledger account editor (edit_accounts_ledger.cpp) ----
  void edit_ledger_section(int section);
  void save_after_ledger_editor();
  // The status file, then the ledger index file.
  void save_ledger_files();
  int ledger_function(int section);
  // The position of the number asked on row 22; 0 when the user backed out.
  int ask_existing_number(int section, bool for_delete);
  double typed_account_number(int section, double typed) const;
  std::string number_text(double number) const;
  void draw_ledger_heading(int section);
  void show_record(int section, int position, std::string_view headline);
  void display_account(int section);
  void change_account(int section);
  void add_accounts(int section);
  // A new account as typed: number, name and (customers, vendors) address.
  struct NewAccount {
    double number = 0;
    std::string name;
    std::array<std::string, 3> lines{};
    int with_address = 0;
  };
  std::string draw_add_form(int section);
  // false on F1 (the adding ends).
  bool take_new_number(int section, const std::string& proposal, double& number);
  bool take_name_and_address(int section, bool add, std::string& name, std::array<std::string, 3>& lines,
                             int& with_address);
  void store_new_account(int section, const NewAccount& account);
  void delete_account(int section);
  void scroll_accounts(int section);
  void refuse_journal_entries(int section);
  // The name asked on `row`; empty when the user backed out.
  std::optional<std::string> ask_name(int row, int column, const std::string& current, bool add);
  // The address dialogue: 1 ended with an address, 0 without, -1 backed out.
  int address_dialogue(std::array<std::string, 3>& lines, int start_line);
  std::string deletion_refusal(int section, const common::LedgerRecord& record);
  void show_used_in(std::string_view place);
  bool number_is_config_account(double number) const;
  int section_of_option(int option) const;

  // ---- the item editor (edit_accounts_items.cpp) ----
  void edit_items();
  void save_item_files();
  void draw_item_heading();
  // The function menu; 0 when the user leaves the editor.
  int item_function();
  // The position of the item whose number is asked on row 23; 0 when the
  // user backed out.
  int ask_item_number();
  void draw_item_screen(std::string_view headline, int number, const common::Item& item);
  void show_item_value(int field, const common::Item& item);
  // Fields from the category on, then "All OK? (Y/N)"; false when the user
  // backed out of the category.
  bool edit_item_fields(common::Item& item);
  bool take_item_field(int field, common::Item& item);
  void display_item();
  void change_item();
  void add_items();
  void delete_item();
  void scroll_items();
  std::string item_deletion_refusal(const common::Item& item);
  std::string proposed_item_number();

  // ---- the merchandise purchased prompts editor (edit_accounts_prompts.cpp) ----
  void edit_purchase_prompts();
  void show_prompt_entry(int i, int account);

  std::optional<common::FieldEditor> editor_;
  common::FieldEditor& editor() { return *editor_; }

  std::string company_code_;
  std::string label_;   // "(B) ACME01"
  std::string prefix_;  // "B:I-ACME01"
  double scroll_pace_ = 0.125;

  common::CompanyConfig config_;
  common::StatusFile status_;
  common::LedgerIndex ledger_;
  common::OpenPoList open_orders_;
  common::BackorderList backorders_;
  common::PromptAccounts prompts_;
  std::vector<int> department_list_;
  std::vector<int> prompt_list_;
  int ledger_baseline_ = 0;
  int item_baseline_ = 0;
  bool changed_ = false;
  bool address_open_ = false;

  // The item editor's state while it runs.
  common::IndexBlockRef item_block_;
  common::SortBookmarks marks_;
  std::optional<ItemMaintenance> items_;
  int branch_count_ = 0;
  int department_count_ = 1;
  std::string item_plural_ = "Items";
  // Shown on the function menu once (what the last operation did).
  std::string item_notice_;
};

}  // namespace maintenance
