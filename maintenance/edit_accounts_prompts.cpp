// C03EDA: the merchandise purchased prompts editor (option 5), the list of
// up to 10 G/L expense accounts that Enter Merchandise Purchased offers.
#include <string>
#include <vector>

#include "maintenance/edit_accounts.h"

namespace maintenance {
namespace {

using common::field_exit::exit_f1;
constexpr int max_prompts = 10;
constexpr int value_column = 8;  // the entry numbers end here
// Both limits are included, so 6000 and 7999 are themselves valid.
constexpr double lowest_expense_account = 6000;
constexpr double highest_expense_account = 7999;

}  // namespace

// Entries count from 1 and entry i stands on row 3 + i, so the tenth is on row 13. An account no
// longer in the ledger is shown with its number and no name.
void EditAccounts::show_prompt_entry(int i, int account) {
  common::Screen& s = screen();
  std::string label = std::to_string(i) + ".";
  // Pads to eight characters, six blanks before "1." and five before "10.", so the full stops line
  // up. The subtraction relies on the label not being longer than eight.
  label.insert(0, size_t(value_column) - label.size(), ' ');
  const int position =
      common::find_account(ledger_, status_.section_start, common::ledger_section::gl_accounts, account);
  const std::string name =
      position != 0 ? common::read_ledger_record(rt(), ledger_, position).name : std::string();
  s.locate_clear_line(3 + i, 0);
  s.print_at(3 + i, 0, label + " " + std::to_string(account) + "  " + name);
}

void EditAccounts::edit_purchase_prompts() {
  common::Screen& s = screen();
  draw_heading("I/C - Editing  Merchandise Purchased Prompts: " + label_, " 2.72.5 ");
  // A working copy: entries added or removed here reach the prompt file only after the user has
  // confirmed the list.
  std::vector<int> list = prompt_list_;
  for (size_t i = 0; i < list.size(); ++i) show_prompt_entry(int(i) + 1, list[i]);
  // A full list goes straight to the confirmation, as there is no place for another entry.
  bool ask_entries = list.size() < size_t(max_prompts);
  for (;;) {
    while (ask_entries && list.size() < size_t(max_prompts)) {
      const int n = int(list.size());
      s.locate_clear_to_bottom(n + 4, 0);
      s.locate(n + 5, 0);
      s.print_centred("Enter a G/L expense account number");
      // Used only to measure the width for centring. The text is printed in three parts because
      // the key name is highlighted.
      const std::string press = "or press " + ctx().enter_key_name + " ";
      s.locate(n + 6, common::column_of(ctx().centre_column - double(press.size()) / 2 - 0.5));
      s.print("or press ");
      s.print_highlighted(ctx().enter_key_name);
      s.print(" ");
      std::string label = std::to_string(n + 1) + ".";
      label.insert(0, size_t(value_column) - label.size(), ' ');
      s.print_at(n + 4, 0, label);
      editor().set_function_keys(common::key_kind::f1_only);
      const int exit =
          editor().input_digits_field(common::Field{n + 4, value_column + 1, common::FieldType::digits, 4});
      if (exit == common::field_exit::empty_enter || exit == exit_f1) break;
      // Backspace removes the last account and asks for that place again. With no entry left it
      // leaves the editor.
      if (exit == common::field_exit::back) {
        if (list.empty()) return;  // nothing written
        list.pop_back();
        continue;
      }
      if (exit != common::field_exit::accepted) continue;
      const double number = editor().field_value();
      const bool expense = number >= lowest_expense_account && number <= highest_expense_account;
      // The number must be in the expense range and also exist in the G/L section.
      if (!expense || common::find_account(ledger_, status_.section_start,
                                           common::ledger_section::gl_accounts, number) == 0) {
        s.show_error_message("Invalid Account Number");
        continue;
      }
      list.push_back(int(number));
      show_prompt_entry(int(list.size()), list.back());
    }

    const int n = int(list.size());
    s.locate_clear_to_bottom(n + 4, 0);
    s.locate(n + 5, 0);
    s.print(n == 1 ? std::string(" There is 1 account.") : " There are " + std::to_string(n) + " accounts.");
    if (ask_ok(n + 6, 0, " OK? (Y/N) ")) {
      // All ten places are written and the unused ones set to 0, so accounts from a longer earlier
      // list do not remain.
      for (int i = 1; i <= max_prompts; ++i)
        prompts_.purchase_prompt_account(i) = int16_t(i <= n ? list[size_t(i - 1)] : 0);
      common::write_prompt_accounts_file(rt(), prefix_, prompts_);
      return;
    }
    // After N a full list loses its last account; otherwise the entry loop would be skipped and
    // the same question asked again. A shorter list is kept whole and continues with the next
    // place.
    if (n == max_prompts) list.pop_back();
    ask_entries = true;
  }
}

}  // namespace maintenance
