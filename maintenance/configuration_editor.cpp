// C03EDA option 2: the company configuration editor.
#include "maintenance/configuration_editor.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "common/company_password.h"
#include "common/ledger_file.h"
#include "common/prompt_accounts.h"
#include "common/screen.h"
#include "launcher/session_block.h"
#include "platform/numbers.h"
#include "platform/runtime.h"

namespace maintenance {
namespace {

namespace cn = common::config_number;
namespace ct = common::config_text;
namespace bit = common::option_bit;
using common::Field;
using common::FieldType;
namespace fx = common::field_exit;

constexpr std::string_view screen_id = " 2.72.2 ";

// The prompt, and later the meaning of a typed value, stand on this row; the OK question goes on
// the row below so that both can be read together.
constexpr int prompt_row = 21;
constexpr int ok_row = 22;

// The transfer accounts page: rows 8 to 15.
enum class LineKind { gl_account, numbering_method, department_count };
// One editable line: `number` is the index into the configuration's numbers, `kind` picks the
// check and the meaning shown, and `length` is the width of the input field.
struct AccountLine {
  int number;
  std::string_view label;
  LineKind kind;
  int length;
};
// Screen order is table order: entry i is drawn on row 8 + i, so the eight entries fill rows 8 to
// 15. Adding one also moves last_account_line, which is derived from the size.
constexpr std::array<AccountLine, 8> account_lines{{
    {cn::capital_income_account, "Capital Income Account", LineKind::gl_account, 4},
    {cn::receivable_account, "Invoice Register A/R Account", LineKind::gl_account, 4},
    {cn::invoice_numbering_method, "Invoice Numbering Method", LineKind::numbering_method, 1},
    {cn::cash_account, "Invoice Register Cash Account", LineKind::gl_account, 4},
    {cn::sales_tax_account, "Sales Tax Payable Account", LineKind::gl_account, 4},
    {cn::payable_account, "Merchandise Purchased Journal A/P Account", LineKind::gl_account, 4},
    {cn::inventory_account, "Inventory Account", LineKind::gl_account, 4},
    {cn::department_count, "Number of Departments", LineKind::department_count, 2},
}};
constexpr int account_first_row = 8;
constexpr int last_account_line = int(account_lines.size()) - 1;
// Indexed by method - 1, so method 2 shows "Manual Invoice Numbering".
constexpr std::array<std::string_view, 3> numbering_texts = {
    "Automatic Invoice Numbering", "Manual Invoice Numbering", "Optional Invoice Numbering"};

// The departments page: four account columns of each department.
struct DepartmentColumn {
  int offset;  // from the table's left edge
  int low, high;
};
// The position in this table is the column number that department_account and
// set_department_account switch on; reordering the entries means reordering those cases too. Both
// range ends are allowed values.
constexpr std::array<DepartmentColumn, 4> department_columns{{
    {4, 4000, 4999},   // sales (income): prompt account file line d
    {11, 5000, 5999},  // cost of sales: number 11 + d
    {19, 8500, 9998},  // I/C shrink: number 21 + d
    {27, 8000, 8499},  // I/C overage: number 31 + d
}};
constexpr int department_first_row = 8;
// Ten departments take rows 8 to 17, which leaves them clear of the prompt on row 21.
constexpr int max_departments = 10;

// The company data page: the name, texts 0 to 8, the print-name answer.
struct DataField {
  int row;
  int column;
  int length;
  int text;  // the configuration text; -1 for the name and the print-name answer
};
// The field_ constants are positions in data_fields. They must follow the table when entries are
// added or moved, because company_page chooses its special checks by them.
constexpr int field_name = 0;
constexpr int field_sales_tax = 9;
constexpr int field_print_name = 10;
constexpr int data_label_column = 5;
constexpr int data_value_column = 16;
constexpr int data_long_value_column = 45;
constexpr std::array<DataField, 11> data_fields{{
    {5, data_label_column, common::company_name_width, -1},
    {8, data_value_column, 30, ct::mailing_address},
    {9, data_value_column, 30, ct::mailing_city_state},
    {10, data_value_column, 9, ct::mailing_zip},
    {12, data_value_column, 30, ct::shipping_address},
    {13, data_value_column, 30, ct::shipping_city_state},
    {14, data_value_column, 9, ct::shipping_zip},
    {16, data_long_value_column, 12, ct::phone},
    {17, data_long_value_column, 15, ct::tax_exempt_number},
    {18, data_long_value_column, 5, ct::sales_tax_percent},
    {19, data_long_value_column, 1, -1},
}};

// The second page.
constexpr int second_label_column = 26;
constexpr int second_value_column = 50;
constexpr int password_row = 5;
constexpr int costing_row = 8;
constexpr int transfer_ar_row = 10;
constexpr int transfer_ga_row = 12;
constexpr int transfer_ap_row = 14;
constexpr int price_label_row = 16;
constexpr int branch_row = 19;
constexpr int price_label_width = 10;
// Fields of this page are numbered by the cases of second_page: 0 password, 1 costing, 2 to 4 the
// transfers, 5 price label, 6 branch count.
constexpr int second_last_field = 6;

constexpr std::string_view damaged_message = "Configuration Was Damaged: Go Through Every Page";

// Pads on the left: "7" in width 4 gets three blanks before it. Text already as wide or wider
// comes back whole, never cut.
std::string right_aligned(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}
// Drops any fraction on the way to int, so 4010.0 shows as "4010" without a decimal point.
std::string digits(double v) { return std::to_string(int(v)); }
std::string yes_no(bool b) { return b ? "Y" : "N"; }

// What a page function returns to run(): the next page to show, or save or leave, which end the
// loop.
enum class Page { accounts, departments, company, second, all_ok, save, leave };

// Runs the pages as a small state machine. Every page function edits config_, prompts_ or the
// option members and returns the next Page, and run() remembers the line or field on which that
// page resumes. Nothing reaches the files before save(), so leaving from the first page drops all
// edits. set_up() has to come first, because the pages rely on its defaults and on the options it
// unpacks.
class ConfigurationEditor {
 public:
  // The configuration is copied, so edits do not touch the caller's input. Program, editor and
  // input are held by reference and must outlive this object.
  ConfigurationEditor(common::ModuleProgram& program, common::FieldEditor& editor,
                      const ConfigurationEditorInput& input)
      : p_(program), s_(program.screen()), e_(editor), in_(input), config_(input.config) {}

  // Returns true only after save() has come back, and false when the operator backs out; in that
  // case no file was written by this class.
  bool run() {
    set_up();
    // With a journal state other than 0 the editor starts on the company page. Since departments
    // is reached only from accounts, and no later page returns to either, both account pages stay
    // closed for the whole run.
    const bool account_pages = in_.status.cell(common::status_cell::journal_state) == 0;
    Page page = account_pages ? Page::accounts : Page::company;
    if (damaged_) {
      draw_heading();
      s_.show_error_message(damaged_message);
    }
    // Resume positions handed to the page functions: `line` for the accounts page, `field` for the
    // company and second pages. Going forward starts a page at 0, going back starts it at its last
    // entry.
    int line = 0;
    int field = 0;
    for (;;) {
      switch (page) {
        case Page::accounts:
          page = accounts_page(line);
          field = 0;
          break;
        case Page::departments:
          page = departments_page();
          // Backing out of the departments page lands on the last account line, the number of
          // departments. When the page went forward instead, the value is not used.
          line = last_account_line;
          field = 0;
          break;
        case Page::company:
          page = company_page(field);
          field = 0;
          break;
        case Page::second:
          page = second_page(field);
          // Only a step back to the company page resumes at its last field, the print-name answer.
          field = page == Page::company ? field_print_name : 0;
          break;
        case Page::all_ok:
          page = all_ok();
          // N or backspace at the final question returns to the branch count; the lone blank goes
          // to the company page and starts there at the name.
          field = page == Page::second ? second_last_field : 0;
          break;
        case Page::save:
          save();
          return true;
        case Page::leave:
          return false;
      }
    }
  }

 private:
  // ---- set-up ----
  void set_up() {
    // Set once and kept for the whole run: filling in the pages does not clear it, so the shortcut
    // out of the company page stays closed.
    damaged_ = !config_.read_whole();
    // Trailing blanks would otherwise fill the edit fields. The bound is inclusive; texts with
    // higher numbers are not trimmed here.
    for (int i = 0; i <= ct::tax_exempt_number; ++i)
      config_.texts[size_t(i)] = common::right_trim(config_.text(i));
    // An empty count becomes "0", so that the branch field has a number to show and plain Enter
    // stores a usable text.
    if (config_.text(ct::branch_count).empty()) config_.texts[ct::branch_count] = "0";
    // The departments page would have no cells with a count of 0 and would pass straight through;
    // 1 is also the lowest count the accounts page accepts.
    if (config_.number(cn::department_count) == 0) config_.numbers[cn::department_count] = 1;
    // The packed option number is split into costing_ and four flags here and put together again
    // by option_bits(). An option added to one side needs its counterpart on the other, or a save
    // loses it.
    const int bits = common::option_bits(config_);
    switch (common::costing_method(bits)) {
      case common::CostingMethod::average:
        costing_ = "AVER";
        break;
      case common::CostingMethod::lifo:
        costing_ = "LIFO";
        break;
      case common::CostingMethod::fifo:
        costing_ = "FIFO";
        break;
    }
    transfer_ar_ = (bits & bit::transfer_to_ar) != 0;
    transfer_ga_ = (bits & bit::transfer_to_ga) != 0;
    print_name_ = (bits & bit::print_name_on_forms) != 0;
    transfer_ap_ = (bits & bit::transfer_to_ap) != 0;
    // The sales accounts of the departments live in this second file, under the same prefix that
    // save() writes to.
    prompts_ = common::read_prompt_accounts_file(p_.rt(), in_.prefix);
  }

  // ---- screen ----
  void draw_heading() { s_.show_heading("I/C - Editing  Company Configuration: " + in_.label, screen_id); }
  // The row is cleared first, because a shorter text would leave the ends of a longer one standing
  // on both sides.
  void centred_on(int row, std::string_view text) {
    s_.locate_clear_line(row, 0);
    s_.locate(row, 0);
    s_.print_centred(text);
  }
  void clear_prompt_rows() { s_.locate_clear_lines(prompt_row, 0, 1); }

  // "OK? (Y/N)" on row 22, "Y" by default: true for Y, false for N or
  // backspace.
  bool ask_ok() {
    const std::string question = "OK? (Y/N) ";
    // Centres question and answer together: 10 characters plus 1 for the reply is 11, so the text
    // starts 5.5 columns left of the centre before column_of makes it a column.
    const int column = common::column_of(p_.ctx().centre_column - double(question.size() + 1) / 2);
    for (;;) {
      e_.set_function_keys(common::key_kind::none);
      s_.locate_clear_line(ok_row, 0);
      s_.print_at(ok_row, column, question);
      const int exit =
          e_.input_yes_no_field(Field{ok_row, column + int(question.size()), FieldType::yes_no, 1, "Y"});
      if (exit == fx::back) return false;
      // Any other key ends up here and the question is put again. Plain Enter goes on to the
      // field's text, which was preset to "Y".
      if (exit != fx::accepted && exit != fx::empty_enter) continue;
      const std::string answer = common::upper_case_answer(e_.field_text());
      if (answer == "Y") return true;
      if (answer == "N") return false;
    }
  }

  // The name of G/L account `number`; none when it is not a G/L account.
  std::optional<std::string> gl_account_name(double number) {
    // Filters before the ledger is searched: 999 and 9999 both fit a four-digit field but are
    // refused here.
    if (number < 1000 || number > 9998) return std::nullopt;
    const int position = common::find_account(in_.ledger, in_.status.section_start,
                                              common::ledger_section::gl_accounts, number);
    // Position 0 means not found. An account whose name is blank still yields a value, an empty
    // string, so callers must test the optional and not the text.
    if (position == 0) return std::nullopt;
    return common::right_trim(common::read_ledger_record(p_.rt(), in_.ledger, position).name);
  }

  // ---- the transfer accounts page ----
  // Each line: the value right-aligned in 5 characters, then "<-- " and the
  // label. The field ends where the value does; the blanks the field editor
  // draws when typing starts cover the arrow until the line is drawn again.
  int account_column() const { return common::column_of(p_.ctx().centre_column - 26); }
  // Draws what is stored, which is how a typed but refused or unconfirmed value is taken off the
  // screen.
  void draw_account_line(int i) { draw_account_line(i, config_.number(account_lines[size_t(i)].number)); }
  // Draws a value that need not be stored yet, so the operator sees the typed number in place
  // while it is checked and confirmed.
  void draw_account_line(int i, double value) {
    const int row = account_first_row + i;
    s_.colour_normal();
    s_.locate_clear_line(row, 0);
    s_.print_at(row, account_column(),
                right_aligned(digits(value), 5) + "<-- " + std::string(account_lines[size_t(i)].label));
  }

  // Starts at `line` and walks down. Each value is drawn, checked, explained on the prompt row and
  // confirmed before it enters config_; any failure on the way repeats the same line with the old
  // value.
  Page accounts_page(int line) {
    draw_heading();
    for (int i = 0; i <= last_account_line; ++i) draw_account_line(i);
    while (line <= last_account_line) {
      const AccountLine& l = account_lines[size_t(line)];
      const int row = account_first_row + line;
      clear_prompt_rows();
      centred_on(prompt_row, "Enter appropriate information");
      e_.set_function_keys(common::key_kind::f1_only);
      const std::string current = digits(config_.number(l.number));
      // The field is placed so that its last digit falls on the fifth column of the value: length
      // 4 starts at +1, length 2 at +3, length 1 at +4.
      const int exit = e_.input_digits_field(Field{row, account_column() + 5 - l.length, FieldType::digits,
                                                   l.length, right_aligned(current, size_t(l.length))});
      // Backspace out of the field restores the stored value, then goes up one line, or out of the
      // editor from the top line.
      if (exit == fx::back) {
        draw_account_line(line);
        if (line == 0) return Page::leave;
        --line;
        continue;
      }
      if (exit != fx::accepted && exit != fx::empty_enter) continue;
      // Plain Enter takes the stored value, yet sends it through the same checks, so an account no
      // longer in the ledger cannot be passed over with Enter.
      const double value = exit == fx::accepted ? e_.field_value() : double(config_.number(l.number));
      draw_account_line(line, value);
      std::string meaning;
      if (l.kind == LineKind::gl_account) {
        if (value == 0) {
          refuse(line, "Account Number Must Be Entered");
          continue;
        }
        const std::optional<std::string> name = gl_account_name(value);
        if (!name) {
          refuse(line, "Invalid Account Number");
          continue;
        }
        meaning = *name;
      } else if (l.kind == LineKind::numbering_method) {
        // This test must stay ahead of the table lookup below, which uses value - 1 as its index.
        if (value < 1 || value > 3) {
          refuse(line, "Must Enter 1, 2, OR 3");
          continue;
        }
        meaning = std::string(numbering_texts[size_t(value) - 1]);
      } else {
        // The count decides how many rows the departments page offers. Lowering it leaves the
        // accounts of the higher departments untouched in config_.
        if (value < 1 || value > max_departments) {
          refuse(line, "1 To 10 Depts Allowed");
          continue;
        }
        meaning = "Number of Departments";
      }
      centred_on(prompt_row, digits(value) + ": " + meaning);
      // Declining keeps the line current and puts the stored value back on it.
      if (!ask_ok()) {
        draw_account_line(line);
        continue;
      }
      // Stored as float; these values have at most four digits, which a float holds exactly.
      config_.numbers[size_t(l.number)] = float(value);
      draw_account_line(line);
      ++line;
    }
    clear_prompt_rows();
    return Page::departments;
  }

  // Reports, then redraws the stored value over the refused one. The caller must `continue`
  // without advancing, so the same line is asked again.
  void refuse(int line, std::string_view message) {
    s_.show_error_message(message);
    draw_account_line(line);
  }

  // ---- the departments page ----
  int department_count() const { return int(config_.number(cn::department_count)); }
  // The table is 34 characters wide, as its rule of dashes shows, so its left edge lies 17 columns
  // before the centre.
  int table_column() const { return common::column_of(p_.ctx().centre_column - 17); }
  // Hides that the four columns come from two places: sales accounts from prompts_, the other
  // three from the configuration's numbers. Departments count from 1.
  int department_account(int d, int column) const {
    switch (column) {
      case 0:
        return prompts_.department_sales_account(d);
      case 1:
        return int(config_.number(cn::department_cost_of_sales_account(d)));
      case 2:
        return int(config_.number(cn::department_shrink_account(d)));
      default:
        return int(config_.number(cn::department_overage_account(d)));
    }
  }
  // Counterpart of department_account and must keep the same column order. The narrowing to
  // int16_t holds because departments_page lets only 4000 to 4999 through for column 0.
  void set_department_account(int d, int column, int value) {
    switch (column) {
      case 0:
        prompts_.department_sales_account(d) = int16_t(value);
        break;
      case 1:
        config_.numbers[size_t(cn::department_cost_of_sales_account(d))] = float(value);
        break;
      case 2:
        config_.numbers[size_t(cn::department_shrink_account(d))] = float(value);
        break;
      default:
        config_.numbers[size_t(cn::department_overage_account(d))] = float(value);
        break;
    }
  }
  // A cell is 4 digits plus "<- ", 7 characters. The sales cell at offset 4 thus ends right before
  // the next at 11; a longer marker would overwrite its neighbour.
  void draw_department_cell(int d, int column) {
    s_.colour_normal();
    s_.print_at(department_first_row + d - 1, table_column() + department_columns[size_t(column)].offset,
                right_aligned(std::to_string(department_account(d, column)), 4) + "<- ");
  }

  // Draws the whole table, then walks it row by row, from sales to overage within a department.
  // The order of work per cell is that of accounts_page, with the range of the column as an added
  // check.
  Page departments_page() {
    draw_heading();
    const int left = table_column();
    s_.print_at(3, left, "Number of Departments " + std::to_string(department_count()));
    s_.print_at(5, left, "Dpt        Cost    I/C     I/C");
    s_.print_at(6, left, "No  Income Sales   Shrink  Overage");
    s_.print_at(7, left, std::string(34, '-'));
    // Read once: this page cannot change the number of departments, so the count holds until it
    // returns.
    const int count = department_count();
    for (int d = 1; d <= count; ++d) {
      s_.print_at(department_first_row + d - 1, left, right_aligned(std::to_string(d), 2));
      for (int c = 0; c < 4; ++c) draw_department_cell(d, c);
    }
    int cell = 0;  // (d - 1) * 4 + column
    const int cells = count * 4;
    while (cell < cells) {
      // Cell 6 is 6 / 4 + 1 = department 2 and 6 % 4 = column 2, its shrink account.
      const int d = cell / 4 + 1;
      const int column = cell % 4;
      const DepartmentColumn& dc = department_columns[size_t(column)];
      const int row = department_first_row + d - 1;
      clear_prompt_rows();
      centred_on(prompt_row, "Enter appropriate account number");
      e_.set_function_keys(common::key_kind::none);
      const int exit =
          e_.input_digits_field(Field{row, left + dc.offset, FieldType::digits, 4,
                                      right_aligned(std::to_string(department_account(d, column)), 4)});
      // Going back follows the same chain: from department 2's sales account (cell 4) to
      // department 1's overage account (cell 3), and from cell 0 to the accounts page.
      if (exit == fx::back) {
        draw_department_cell(d, column);
        if (cell == 0) {
          clear_prompt_rows();
          return Page::accounts;
        }
        --cell;
        continue;
      }
      if (exit != fx::accepted && exit != fx::empty_enter) continue;
      // As on the accounts page, plain Enter does not skip the checks; the stored account is
      // tested again.
      const double value = exit == fx::accepted ? e_.field_value() : double(department_account(d, column));
      s_.colour_normal();
      // Printed directly because draw_department_cell would show the stored account and not the
      // typed one.
      s_.print_at(row, left + dc.offset, right_aligned(digits(value), 4) + "<- ");
      // Stays without a value when any test below fails, so one check afterwards covers all three
      // refusals. The ledger is searched only once the number is non-zero and within the column's
      // range.
      std::optional<std::string> name;
      if (value == 0) {
        s_.show_error_message("Account Number Must Be Entered");
      } else if (value < dc.low || value > dc.high) {
        s_.show_error_message("Account Must Be In Range " + std::to_string(dc.low) + " - " +
                              std::to_string(dc.high));
      } else if (name = gl_account_name(value); !name) {
        s_.show_error_message("Invalid Account Number");
      }
      if (!name) {
        draw_department_cell(d, column);
        continue;
      }
      centred_on(prompt_row, digits(value) + ": " + *name);
      if (!ask_ok()) {
        draw_department_cell(d, column);
        continue;
      }
      set_department_account(d, column, int(value));
      draw_department_cell(d, column);
      ++cell;
    }
    clear_prompt_rows();
    return Page::company;
  }

  // ---- the company data page ----
  std::string data_value(int f) const {
    // The name and the print-name answer have text number -1 in data_fields and must be caught
    // before the lookup by number.
    if (f == field_name) return config_.company_name;
    if (f == field_print_name) return yes_no(print_name_);
    return config_.text(data_fields[size_t(f)].text);
  }
  void draw_company_page() {
    draw_heading();
    s_.print_at(4, data_label_column, "Printed Company Name:");
    s_.print_at(7, data_label_column, "Mailing");
    s_.print_at(11, data_label_column, "Shipping");
    for (int row : {8, 12}) s_.print_at(row, data_label_column + 2, "Address");
    for (int row : {9, 13}) s_.print_at(row, data_label_column + 2, "City/St");
    for (int row : {10, 14}) s_.print_at(row, data_label_column + 2, "Zip");
    s_.print_at(16, data_label_column, "Phone Number");
    s_.print_at(17, data_label_column, "Tax Exempt Number");
    s_.print_at(18, data_label_column, "Sales Tax %");
    s_.print_at(19, data_label_column, "Print Name and Address on Forms (Y/N)");
    // The values are drawn after all labels, through the same function that redraws a single field
    // after editing.
    for (int f = 0; f <= field_print_name; ++f) draw_data_value(f);
  }
  void draw_data_value(int f) {
    const DataField& df = data_fields[size_t(f)];
    s_.colour_normal();
    s_.locate(df.row, df.column);
    // Without this a shorter new value would leave the end of the old one on the screen.
    s_.clear_line();
    s_.print_at(df.row, df.column, data_value(f));
  }

  // Starts at field f. Unlike the account pages it asks no OK per field: an accepted entry goes
  // straight into config_ or print_name_, and the final question covers them all.
  Page company_page(int f) {
    draw_company_page();
    while (f <= field_print_name) {
      const DataField& df = data_fields[size_t(f)];
      clear_prompt_rows();
      if (f == field_name) centred_on(prompt_row, "Enter printed company name");
      e_.set_function_keys(common::key_kind::f1_only);
      Field field{df.row, df.column, FieldType::text, df.length, data_value(f)};
      if (f == field_sales_tax) {
        field.type = FieldType::number;
        field.decimal_limit = 4;  // up to three decimals
      } else if (f == field_print_name) {
        field.type = FieldType::yes_no;
      }
      const int exit = e_.show_and_edit_field(field);
      // Both keys leave the editor from the name field. Further down only backspace moves, one
      // field up; the function key just redraws the field and edits it again.
      if (exit == fx::back || exit == fx::key_code_1) {
        draw_data_value(f);
        if (f == field_name) return Page::leave;
        if (exit == fx::back) --f;
        continue;
      }
      // A single blank skips the remaining fields and goes straight to the second page.
      if (exit == fx::lone_blank) {
        draw_data_value(f);
        // A damaged configuration is saved only once every field was seen.
        if (damaged_) {
          s_.show_error_message(damaged_message);
          continue;
        }
        return Page::second;
      }
      if (exit == fx::empty_enter) {
        // Enter keeps the stored rate but still checks it, so an unacceptable rate holds the
        // operator on this field until it is replaced.
        if (f == field_sales_tax && !sales_tax_ok(config_.text(ct::sales_tax_percent), false)) continue;
        draw_data_value(f);
        ++f;
        continue;
      }
      if (exit != fx::accepted) continue;
      const std::string typed = e_.field_text();
      if (f == field_name) {
        config_.company_name = typed;
      } else if (f == field_sales_tax) {
        // The sign state is asked of the editor as well as the text, and a refused rate is wiped
        // from the screen by redrawing the stored one.
        if (!sales_tax_ok(typed, e_.result().sign_state != 0)) {
          draw_data_value(f);
          continue;
        }
        config_.texts[ct::sales_tax_percent] = typed;
      } else if (f == field_print_name) {
        const std::string answer = common::upper_case_answer(typed);
        // Anything but Y or N changes nothing and repeats the field.
        if (answer != "Y" && answer != "N") continue;
        print_name_ = answer == "Y";
      } else {
        // Here df.text is a real text number, since the two fields marked -1 were handled by the
        // branches above.
        config_.texts[size_t(df.text)] = typed;
      }
      draw_data_value(f);
      ++f;
    }
    clear_prompt_rows();
    return Page::second;
  }

  // The rate must be 0 or more and below 100; any minus sign is refused,
  // whatever the decimals behind it.
  bool sales_tax_ok(std::string_view text, bool signed_entry) {
    // The number alone would not do: "-0" is not below 0, so the minus sign itself is looked for
    // too. The upper limit is exclusive: 99.99 passes, 100 does not.
    const double rate = plat::val(text);
    if (signed_entry || rate < 0 || text.find('-') != std::string_view::npos) {
      s_.show_error_message("Positive Number Only");
      return false;
    }
    if (rate >= 100) {
      s_.show_error_message("Must Be Less Than 100%");
      return false;
    }
    return true;
  }

  // ---- the second page ----
  bool has_password() const { return config_.password_stored != common::stored_no_password(); }
  // Both texts are six characters, so either fully covers the other when redrawn. The asterisks do
  // not follow the password's real length.
  std::string password_shown() const { return has_password() ? "******" : "None  "; }
  std::string branch_text() const { return config_.text(ct::branch_count); }

  void draw_second_page() {
    draw_heading();
    s_.print_at(password_row, second_label_column, "Company Password");
    s_.print_at(costing_row - 1, second_label_column, "Inventory Accounting Method");
    s_.print_at(costing_row, second_label_column, "'FIFO','AVER' OR 'LIFO' ");
    s_.print_at(transfer_ar_row, second_label_column, "Transfer to A/R? (Y/N)  ");
    s_.print_at(transfer_ga_row, second_label_column, "Transfer to G/A? (Y/N)  ");
    s_.print_at(transfer_ap_row, second_label_column, "Transfer to A/P? (Y/N)  ");
    s_.print_at(price_label_row, second_label_column, "Price Label Code        ");
    s_.print_at(branch_row - 1, second_label_column, "Number Of Branch Locations");
    s_.print_at(branch_row, second_label_column, "       (0 - 10)         ");
    s_.print_at(password_row, second_value_column, password_shown());
    s_.print_at(costing_row, second_value_column, costing_);
    s_.print_at(transfer_ar_row, second_value_column, yes_no(transfer_ar_));
    s_.print_at(transfer_ga_row, second_value_column, yes_no(transfer_ga_));
    s_.print_at(transfer_ap_row, second_value_column, yes_no(transfer_ap_));
    s_.print_at(price_label_row, second_value_column, config_.text(ct::price_label_code));
    s_.print_at(branch_row, second_value_column, branch_text());
  }

  // The password field: echoed hidden; Enter on the empty field keeps the
  // password. Returns the exit code; on an accepted password the stored
  // form is taken.
  int password_field() {
    s_.colour_field();
    s_.print_at(password_row, second_value_column, password_shown());
    s_.locate(password_row, second_value_column);
    // The echo character is a setting of the shared editor, so it is saved, changed for this one
    // field and put back before any return.
    const char echo = e_.options().hidden_echo;
    e_.options().hidden_echo = 'X';
    const int exit = e_.edit_hidden_field(
        Field{password_row, second_value_column, FieldType::hidden, common::password_length, ""});
    e_.options().hidden_echo = echo;
    s_.colour_normal();
    // Four blanks after the six characters wipe what the typing left on the screen.
    s_.print_at(password_row, second_value_column, password_shown() + "    ");
    // Backspace and plain Enter go back to second_page unchanged and leave the password as it was.
    // A lone blank is treated as an entry and converted like typed text.
    if (exit != fx::accepted && exit != fx::lone_blank) return exit;
    const std::optional<std::string> stored =
        common::stored_password(common::upper_case_answer(e_.field_text()));
    if (!stored) {
      s_.show_error_message("Invalid Password");
      // On 0 second_page neither advances nor goes back, so the field is asked again.
      return 0;
    }
    config_.password_stored = *stored;
    s_.print_at(password_row, second_value_column, password_shown());
    // Returned for a lone blank too: second_page advances on lone_blank only from field 1 on, so
    // handing that code through would hold the cursor on the password.
    return fx::accepted;
  }

  // A Y/N field of the second page: exit code; `value` set on Y or N.
  int yes_no_field(int row, bool& value) {
    const int exit =
        e_.input_yes_no_field(Field{row, second_value_column, FieldType::yes_no, 1, yes_no(value)});
    if (exit == fx::accepted) {
      const std::string answer = common::upper_case_answer(e_.field_text());
      // The flag keeps its value and 0 makes second_page repeat the field. Plain Enter skips this
      // block, keeps the flag and still advances.
      if (answer != "Y" && answer != "N") return 0;
      value = answer == "Y";
    }
    return exit;
  }

  // Starts at field f. Each case edits one field, stores a good entry and leaves its outcome in
  // `exit`; the common part below the switch redraws the value and decides where to go.
  Page second_page(int f) {
    draw_second_page();
    while (f <= second_last_field) {
      e_.set_function_keys(common::key_kind::none);
      clear_prompt_rows();
      int exit = 0;
      switch (f) {
        case 0:
          exit = password_field();
          break;
        case 1: {
          // Only the three words pass, in either case because the answer is upper-cased first. A
          // refusal sets `exit` to 0, which keeps this field current.
          exit = e_.input_text_field(Field{costing_row, second_value_column, FieldType::text, 4, costing_});
          if (exit == fx::accepted || exit == fx::lone_blank) {
            const std::string method = common::upper_case_answer(e_.field_text());
            if (method != "LIFO" && method != "FIFO" && method != "AVER") {
              s_.show_error_message("Invalid Response");
              exit = 0;
            } else {
              costing_ = method;
            }
          }
          break;
        }
        case 2:
          exit = yes_no_field(transfer_ar_row, transfer_ar_);
          break;
        case 3:
          exit = yes_no_field(transfer_ga_row, transfer_ga_);
          break;
        case 4:
          exit = yes_no_field(transfer_ap_row, transfer_ap_);
          break;
        case 5: {
          exit = e_.input_text_field(Field{price_label_row, second_value_column, FieldType::text,
                                           price_label_width, config_.text(ct::price_label_code)});
          if (exit == fx::accepted || exit == fx::lone_blank) {
            std::string code = e_.field_text();
            // Brought to exactly 10 characters: "AB" is stored with eight blanks behind it. A
            // redraw therefore covers a longer code without extra blanks.
            code.resize(size_t(price_label_width), ' ');
            config_.texts[ct::price_label_code] = code;
          }
          break;
        }
        default: {
          exit = e_.input_digits_field(
              Field{branch_row, second_value_column, FieldType::digits, 2, branch_text()});
          if (exit == fx::accepted) {
            const double n = e_.field_value();
            // 0 is allowed here, unlike for departments. The count is kept as text, so 3 is stored
            // as "3".
            if (n < 0 || n > 10) {
              s_.show_error_message("0  To  10 Locations Allowed");
              exit = 0;
            } else {
              config_.texts[ct::branch_count] = digits(n);
            }
          }
          break;
        }
      }
      // Done before `exit` is examined, so that backing out and refused entries also end with the
      // stored value on the screen.
      redraw_second_value(f);
      if (exit == fx::back) {
        if (f == 0) return Page::company;
        --f;
        continue;
      }
      // Any code not named here, 0 included, falls through and repeats the same field. On a Y/N
      // field a lone blank moves on and leaves the flag as it is.
      if (exit == fx::accepted || exit == fx::empty_enter || (exit == fx::lone_blank && f >= 1)) ++f;
    }
    return Page::all_ok;
  }

  // Repaints one value in normal colour. The branch count gets two blanks behind it, or going from
  // "10" to "3" would leave the 0 standing.
  void redraw_second_value(int f) {
    s_.colour_normal();
    switch (f) {
      case 0:
        s_.print_at(password_row, second_value_column, password_shown());
        break;
      case 1:
        s_.print_at(costing_row, second_value_column, costing_ + "   ");
        break;
      case 2:
        s_.print_at(transfer_ar_row, second_value_column, yes_no(transfer_ar_));
        break;
      case 3:
        s_.print_at(transfer_ga_row, second_value_column, yes_no(transfer_ga_));
        break;
      case 4:
        s_.print_at(transfer_ap_row, second_value_column, yes_no(transfer_ap_));
        break;
      case 5:
        s_.print_at(price_label_row, second_value_column, config_.text(ct::price_label_code));
        break;
      default:
        s_.print_at(branch_row, second_value_column, branch_text() + "  ");
        break;
    }
  }

  // ---- "All OK?" ----
  Page all_ok() {
    // The last stop before the files are written. Y saves, N or backspace returns to the second
    // page, and a lone blank restarts at the company page. The field has no preset, so plain Enter
    // only repeats the question.
    const std::string question = "All OK? (Y/N) ";
    const int column = common::column_of(p_.ctx().centre_column - double(question.size() + 1) / 2);
    for (;;) {
      e_.set_function_keys(common::key_kind::none);
      clear_prompt_rows();
      s_.print_at(prompt_row, column, question);
      const int exit =
          e_.input_text_field(Field{prompt_row, column + int(question.size()), FieldType::text, 1, ""});
      if (exit == fx::back) break;
      if (exit == fx::lone_blank) {
        clear_prompt_rows();
        return Page::company;
      }
      if (exit != fx::accepted) continue;
      const std::string answer = common::upper_case_answer(e_.field_text());
      if (answer == "Y") return Page::save;
      if (answer == "N") break;
    }
    clear_prompt_rows();
    return Page::second;
  }

  // ---- save ----
  int option_bits() const {
    int bits = costing_ == "AVER"   ? bit::costing_average
               : costing_ == "LIFO" ? bit::costing_lifo
                                    : bit::costing_fifo;
    if (transfer_ar_) bits |= bit::transfer_to_ar;
    if (transfer_ga_) bits |= bit::transfer_to_ga;
    if (transfer_ap_) bits |= bit::transfer_to_ap;
    if (print_name_) bits |= bit::print_name_on_forms;
    return bits;
  }

  // The prompt account file and the configuration file are one write
  // group: both are written whole, or neither. The session's password
  // follows only once they are, so a failed save never leaves the session
  // with a password the company does not have.
  void save() {
    s_.show_one_moment(p_.ctx().message_row);
    // Must be set before the configuration is written, because the options reach the file only
    // through this text. A blank precedes the number: 5 becomes " 5".
    config_.texts[ct::option_bits] = " " + std::to_string(option_bits());
    plat::WriteGroup group(p_.rt());
    common::write_prompt_accounts_file(p_.rt(), in_.prefix, prompts_);
    common::write_configuration_file(p_.rt(), in_.prefix, config_);
    // Both writes have to stand between the group's construction and this call to share its
    // outcome.
    group.commit();
    p_.session().set_entered_password(config_.password_stored);
  }

  common::ModuleProgram& p_;
  common::Screen& s_;
  common::FieldEditor& e_;
  const ConfigurationEditorInput& in_;
  // The working copy. Edits collect here, and the file sees them only in save().
  common::CompanyConfig config_;
  common::PromptAccounts prompts_;
  bool damaged_ = false;
  // One of AVER, LIFO and FIFO, in the form shown on the second page and tested by option_bits().
  std::string costing_;
  bool transfer_ar_ = false;
  bool transfer_ga_ = false;
  bool transfer_ap_ = false;
  bool print_name_ = false;
};

}  // namespace

bool edit_company_configuration(common::ModuleProgram& program, common::FieldEditor& editor,
                                const ConfigurationEditorInput& input) {
  // The editor lives for this one call, so each call starts afresh from input.config and an
  // abandoned session leaves nothing behind for the next.
  return ConfigurationEditor(program, editor, input).run();
}

}  // namespace maintenance
