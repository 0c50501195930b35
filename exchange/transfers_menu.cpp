// Command 72: C03EDA's option menu as this program carries it. Options 1 to
// 6 go back to C03EDA through the session's option byte; 7 copies the
// customers and vendors of the other modules into the I/C ledger.
#include "common/screen.h"
#include "exchange/transfers.h"

namespace exchange {

void Transfers::edit_accounts_menu() {
  int option = ctx().has_session ? session().option_byte() : 0;
  if (ctx().has_session) session().set_option_byte(0);
  read_company_files();
  for (;;) {
    if (option == 0) {
      draw_heading("I/C - Edit Accounts: " + company_label(), " 2.72 ");
      screen().locate_clear_to_bottom(4, 0);
      const int col = centre_left(-18);
      show_lines(6, col,
                 {"  1   Edit I/C General Ledger Accounts", "  2   Edit Company Configuration",
                  "  3   Edit Customers", "  4   Edit Vendors", "  5   Edit Merchandise Purchased Prompts",
                  "  6   Edit Inventory Items", "  7   Copy Customers/Vendors"});
      screen().locate(14, centre_left(-17));
      screen().print_inverse(" Enter Option Number Or Press " + f1_label() + " ");
      const int exit =
          editor_->input_digits_field({14, centre_left(-17) + 36, common::FieldType::digits, 1, "", 3});
      if (exit == common::field_exit::key_code_1) {
        if (ctx().has_session) session().set_option_byte(0);
        leave();
      }
      if (exit != common::field_exit::accepted) continue;
      option = int(editor_->field_value());
    }
    if (option < 1 || option > 7) {
      screen().show_error_message("Invalid Option");
      option = 0;
      continue;
    }
    if (option <= 6) {
      if (ctx().has_session) session().set_option_byte(uint8_t(option));
      rt().trap([&] { rt().close_all(); });
      chain_to_program("EDA");
    }
    copy_customers_vendors();
    option = 0;
  }
}

}  // namespace exchange
