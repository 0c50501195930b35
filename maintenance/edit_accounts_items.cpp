// C03EDA: the item editor (option 6). Displays, changes, adds, deletes and
// scrolls the inventory items; every add, change and delete goes through
// the item maintenance, which keeps the index in block 4, the three sort
// chains and the bookmarks in step, and is saved (".XX", then ".S") as soon
// as it is done: the records, chains, bookmarks, index and status of one
// edit are one write group, on the disk whole or not at all.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/amount.h"
#include "common/record_access.h"
#include "common/report_engine.h"
#include "launcher/session_block.h"
#include "maintenance/edit_accounts.h"

namespace maintenance {
namespace {

using common::field_exit::exit_f1;

// The layout has fixed rows: the item form uses rows 3 to 15, with the function menu and scrolling
// text starting at 14. Messages and questions go on rows 21 to 23. The form and the menu overlap,
// so the drawing methods clear the area before they print.
constexpr int dash_row = 3;
constexpr int headline_row = 4;
constexpr int number_row = 5;
constexpr int function_first_row = 14;
constexpr int notice_row = 12;
constexpr int prompt_row = 21;
constexpr int ok_row = 22;
constexpr int number_question_row = 23;
// The labels are 21 characters wide, so a label starting in column 25 ends in column 45 and its
// value follows directly in column 46. A longer label would be overwritten by its value.
constexpr int label_column = 25;
constexpr int value_column = 46;

constexpr std::string_view screen_id = " 2.72.6 ";
constexpr std::string_view kind = "Item";
constexpr std::string_view kind_lower = "item";
constexpr std::string_view invalid_number = "Invalid Item Number";
// This is the largest number that the four-digit entry fields can hold. The lookup, add and scroll
// questions all test against it before they use the typed number.
constexpr int largest_item_number = 9999;
// Items held by the index at most: cell 16 above this refuses an add.
constexpr int item_index_limit = 8000;
// Above this many items the store shows what it is doing.
constexpr int busy_notice_items = 500;

// The fields of the item screen in the order they are taken: the category,
// then the rows 7 to 15 of the field table.
enum Field : int {
  // The values index field_rows, and edit_item_fields steps through them by adding or subtracting
  // one. A new field therefore needs its enumerator and its table row at the same place, ahead of
  // field_count.
  category,
  vendor,
  vendor_ref,
  description,
  reorder_point,
  department,
  taxable,
  stocking_unit,
  reorder_qty,
  list_price,
  field_count
};

// Holds where a field stands on the screen and how it is edited; length is the entry width given
// to the field editor. The limits on a value, such as the department range, are in
// take_item_field.
struct FieldRow {
  int row;
  std::string_view label;
  common::FieldType type;
  int length;
};
// Indexed by the Field values, so the rows must keep the order of that enum. The array size comes
// from field_count.
constexpr std::array<FieldRow, field_count> field_rows = {{
    {6, "Category Code------->", common::FieldType::text, 2},
    {7, "Primary Vendor No--->", common::FieldType::digits, 4},
    {8, "Vendor Reference No->", common::FieldType::text, 12},
    {9, "Description--------->", common::FieldType::text, 15},
    {10, "Reorder Point------->", common::FieldType::digits, 4},
    {11, "Department No------->", common::FieldType::digits, 2},
    {12, "Sales Tax? (Y/N)---->", common::FieldType::text, 1},
    {13, "Stocking Unit------->", common::FieldType::text, 2},
    {14, "Reorder Qty--------->", common::FieldType::digits, 4},
    {15, "List Price---------->", common::FieldType::number, 9},
}};

std::string str(std::string_view v) { return std::string(v); }
// The conversion drops a fraction instead of rounding: 12.7 is shown as 12.
std::string whole(double v) { return std::to_string(long(v)); }
// For a text of blanks only, find_first_not_of gives npos, and the min turns that into the full
// length, so the result is empty and erase stays in range.
std::string trimmed_left(std::string t) { return t.erase(0, std::min(t.size(), t.find_first_not_of(' '))); }

// The value of a field as the screen shows it.
std::string field_text(int field, const common::Item& item) {
  const common::ItemRecordA& a = item.a;
  switch (field) {
    case category:
      return a.category();
    case vendor:
      // A vendor of 0 means none is set and shows as four blanks. take_item_field replaces these
      // by an empty text, so the entry field does not open with blanks in it.
      return a.primary_vendor == 0 ? std::string(4, ' ') : std::to_string(a.primary_vendor);
    case vendor_ref:
      return common::right_trim(a.vendor_ref);
    case description:
      return common::right_trim(a.description);
    case reorder_point:
      return whole(a.reorder_point);
    case department:
      return std::to_string(a.department());
    case taxable:
      return a.taxable() ? "Y" : "N";
    case stocking_unit:
      return common::right_trim(item.b.stocking_unit);
    case reorder_qty:
      return whole(a.reorder_qty);
    default:
      // The list price is the default case. Leading blanks are removed so that the amount starts
      // in the value column like the other fields.
      return trimmed_left(common::amount_text(a.list_price));
  }
}

// A new item: texts empty, no vendor, department 1, taxable, all figures 0.
common::Item new_item(int number) {
  common::Item item;
  item.a.item_key = common::make_item_key(number, "  ");
  // The department and the tax flag share this byte. The value 1 is department 1 with the top bit
  // clear, and a clear top bit means taxable: take_item_field sets 0x80 when the sales tax answer
  // is N.
  item.a.department_tax = 1;
  item.b.stocking_unit = "  ";
  return item;
}

}  // namespace

// ---- start, save and the function menu ----

void EditAccounts::edit_items() {
  // Prepares the state the item methods share, runs the function menu until it returns 0, then
  // closes the item file. The order matters: the file is opened before the bookmarks are read, and
  // items_ is built last because it takes the index block, status, bookmarks and branch count. The
  // other item methods use items_ without testing it, so they may run only between the emplace and
  // the reset.
  changed_ = false;
  item_block_ = common::item_index_block(rt(), ctx());
  branch_count_ = common::branch_count(config_);
  department_count_ = int(config_.number(common::config_number::department_count));
  // At least one department must exist, or the range check in take_item_field would refuse every
  // number typed.
  if (department_count_ < 1) department_count_ = 1;
  item_plural_ = "Items";
  common::open_item_file(rt(), prefix_);
  marks_ = common::read_sort_bookmarks(rt(), prefix_);
  items_.emplace(rt(), prefix_, item_block_, status_, marks_, branch_count_);
  editor().set_function_keys(common::key_kind::f1_only);

  draw_item_heading();
  for (;;) {
    const int f = item_function();
    if (f == 0) break;
    switch (f) {
      case 1:
        display_item();
        break;
      case 2:
        change_item();
        break;
      case 3:
        add_items();
        break;
      case 4:
        delete_item();
        break;
      default:
        scroll_items();
        break;
    }
  }
  // Must come before the reset, because save_item_files writes the index through items_.
  if (changed_) save_item_files();
  items_.reset();
  rt().close(common::slot::item);
}

// The item index image, then the status file: the order in which the files
// are written when the editor returns to the menu.
void EditAccounts::save_item_files() {
  items_->write_index_image();
  common::write_status_file(rt(), prefix_, status_);
  // Cleared after the write so that edit_items does not save the same state again when the editor
  // ends.
  changed_ = false;
}

void EditAccounts::draw_item_heading() {
  draw_heading("I/C - Editing " + item_plural_ + ": " + label_, screen_id);
  editor().draw_key_legend();
}

int EditAccounts::item_function() {
  common::Screen& s = screen();
  s.locate_clear_lines(dash_row, 0, number_question_row - dash_row);
  if (!item_notice_.empty()) {
    s.locate(notice_row, 0);
    s.print_centred(item_notice_);
    // Emptied once printed, so a notice such as "Item 120 Deleted" appears on one showing of the
    // menu and not on the next.
    item_notice_.clear();
  }
  draw_function_menu(kind, item_plural_);
  const int f = take_function_choice(prompt_row);
  if (f != 0) s.locate_clear_lines(notice_row, 0, 0);
  return f;
}

int EditAccounts::ask_item_number() {
  return ask_number(number_question_row, "Enter " + str(kind_lower) + " number: ", [&](double typed) {
    // The range is tested on the double before it is converted, so find receives numbers from 1 to
    // 9999. An unknown number and one out of range both give position 0 and the same message.
    const int position = typed >= 1 && typed <= largest_item_number ? items_->find(int(typed)) : 0;
    if (position == 0) screen().show_error_message(invalid_number);
    return position;
  });
}

// ---- the item screen ----

void EditAccounts::draw_item_screen(std::string_view headline, int number, const common::Item& item) {
  // Draws the whole form for display, change, add, delete and scroll; they differ in the headline
  // and the number. A number of 0 leaves the number blank, which add_items uses because its number
  // is not typed yet.
  common::Screen& s = screen();
  s.locate_clear_lines(dash_row, 0, ok_row - dash_row);
  s.print_at(dash_row, label_column, std::string(33, '-'));
  s.print_at(headline_row, label_column, headline);
  s.print_at(number_row, label_column, "Item No" + std::string(13, '-') + "> ");
  if (number > 0) s.print_at(number_row, value_column, std::to_string(number));
  for (int f = 0; f < field_count; ++f) {
    s.locate_clear_line(field_rows[size_t(f)].row, label_column);
    s.print_at(field_rows[size_t(f)].row, label_column, field_rows[size_t(f)].label);
    show_item_value(f, item);
  }
}

void EditAccounts::show_item_value(int field, const common::Item& item) {
  const FieldRow& r = field_rows[size_t(field)];
  // Clears from the value column on, so a shorter new value leaves no characters of the old one
  // while the label stays.
  screen().locate_clear_line(r.row, value_column);
  screen().print_at(r.row, value_column, field_text(field, item));
}

// One field: false when backspace was pressed on the empty field.
bool EditAccounts::take_item_field(int field, common::Item& item) {
  // Edits one field into the item in memory; nothing is written to the file here. A refused value
  // shows its message and repeats the loop with the text of the stored value, because the item is
  // changed after the checks have passed.
  common::Screen& s = screen();
  const FieldRow& r = field_rows[size_t(field)];
  common::ItemRecordA& a = item.a;
  for (;;) {
    editor().set_function_keys(common::key_kind::none);
    std::string shown = field_text(field, item);
    if (field == vendor && a.primary_vendor == 0) shown.clear();
    const int exit =
        editor().show_and_edit_field(common::Field{r.row, value_column, r.type, r.length, shown});
    if (exit == common::field_exit::back) return false;
    // Enter without typing keeps the present value and skips the checks. A new item can therefore
    // keep vendor 0, although typing 0 is refused.
    if (exit == common::field_exit::empty_enter) break;
    if (exit != common::field_exit::accepted && exit != common::field_exit::lone_blank) continue;
    const std::string text = editor().field_text();
    const double value = editor().field_value();
    if (field == category) {
      // The first four characters of the key hold the item number and the last two the category.
      // Only the last two are replaced here, in upper case and at the fixed width.
      a.item_key = a.item_key.substr(0, 4) + common::fixed_width(common::upper_case_answer(text), 2);
    } else if (field == vendor) {
      if (value < 1) {
        s.show_error_message("Invalid Primary Vendor Number");
        continue;
      }
      // The field takes four digits, so the value is at most 9999 and fits 16 bits.
      a.primary_vendor = int16_t(value);
    } else if (field == vendor_ref) {
      a.vendor_ref = common::fixed_width(text, common::vendor_ref_width);
    } else if (field == description) {
      a.description = common::fixed_width(text, common::description_width);
    } else if (field == reorder_point) {
      a.reorder_point = value;
    } else if (field == department) {
      if (value < 1 || value > department_count_) {
        s.show_error_message("Invalid Department No");
        continue;
      }
      // Keeps the tax bit and replaces the department. With the tax bit set, department 5 gives
      // 0x80 | 5 = 0x85. The two-digit field limits the number to 99, which stays clear of the top
      // bit.
      a.department_tax = uint8_t((a.department_tax & 0x80) | int(value));
    } else if (field == taxable) {
      const std::string answer = common::upper_case_answer(text);
      if (answer != "Y" && answer != "N") {
        s.show_error_message("Invalid Response");
        continue;
      }
      // Keeps the lower seven bits, which hold the department. N sets the top bit and Y clears it:
      // for department 5 the byte becomes 0x85 or 0x05.
      a.department_tax = uint8_t((a.department_tax & 0x7F) | (answer == "N" ? 0x80 : 0));
    } else if (field == stocking_unit) {
      item.b.stocking_unit = common::fixed_width(text, common::stocking_unit_width);
    } else if (field == reorder_qty) {
      a.reorder_qty = value;
    } else {
      if (value < 0) {
        s.show_error_message("Invalid List Price");
        continue;
      }
      a.list_price = value;
    }
    break;
  }
  // Prints the value again from the item, so the screen shows what was stored, for example a
  // category changed to upper case, and not what was typed.
  show_item_value(field, item);
  return true;
}

// Works as a small state machine in which field is the next one to take. A taken field moves
// forward and backspace moves back; reaching field_count means all are taken and brings the
// confirmation. The item is changed field by field, so a caller that gets false must discard it.
bool EditAccounts::edit_item_fields(common::Item& item) {
  common::Screen& s = screen();
  s.locate_clear_lines(prompt_row, 0, 1);
  s.locate(prompt_row, 0);
  s.print_centred("Enter required data");
  editor().set_function_keys(common::key_kind::none);
  editor().draw_key_legend();
  int field = category;
  for (;;) {
    if (field < field_count) {
      if (take_item_field(field, item)) {
        ++field;
      } else if (field == category) {
        return false;
      } else {
        --field;
      }
      continue;
    }
    const std::string question = "All OK? (Y/N)";
    const int column = common::column_of(ctx().centre_column - 8);
    s.locate_clear_line(prompt_row, 0);
    s.print_at(prompt_row, column, question);
    const int exit = editor().input_yes_no_field(
        common::Field{prompt_row, column + int(question.size()) + 1, common::FieldType::yes_no, 1, "Y"});
    if (exit == common::field_exit::back) {
      // Backspace or N at the question returns to the last field, from which backspace leads to
      // the earlier ones. An answer other than Y or N leaves field at field_count, and the
      // question is asked again.
      field = list_price;
    } else if (exit == common::field_exit::accepted || exit == common::field_exit::empty_enter) {
      const std::string answer = common::upper_case_answer(editor().field_text());
      if (answer == "Y") return true;
      if (answer == "N") field = list_price;
    }
    // The question stood on the same row as the entry prompt, so the prompt is restored before
    // editing resumes.
    if (field == list_price) {
      s.locate_clear_line(prompt_row, 0);
      s.locate(prompt_row, 0);
      s.print_centred("Enter required data");
    }
  }
}

// ---- display and change ----

void EditAccounts::display_item() {
  const int position = ask_item_number();
  if (position == 0) return;
  const common::Item item = common::read_item(rt(), item_block_, position);
  // The index key is twice the item number: key 240 belongs to item 120.
  const int number = common::read_index_entry(rt(), item_block_, position).key / 2;
  draw_item_screen(" Display Of " + str(kind), number, item);
  common::Screen& s = screen();
  s.locate_clear_line(prompt_row, 0);
  s.locate(prompt_row, 0);
  s.print_centred("Press " + ctx().enter_key_name + " to continue ");
  for (;;) {
    editor().set_function_keys(common::key_kind::none);
    if (editor().wait_for_response_key() == common::field_exit::empty_enter) return;
  }
}

// The item is edited in a copy, and backing out of the category drops that copy with nothing
// written. Disk space is tested before the form is shown, so the user does not type changes that
// cannot be stored.
void EditAccounts::change_item() {
  const int position = ask_item_number();
  if (position == 0) return;
  if (!disk_has_room(GrowthKind::change_item)) {
    screen().show_error_message("Disk Capacity Exceeded");
    return;
  }
  common::Item item = common::read_item(rt(), item_block_, position);
  const int number = common::read_index_entry(rt(), item_block_, position).key / 2;
  draw_item_screen(" Changing " + str(kind), number, item);
  if (!edit_item_fields(item)) return;

  // The fields of the screen over the item as it stands in the file now.
  common::Item stored = common::read_item(rt(), item_block_, position);
  // Only fields of the form are copied over. What the form does not show, such as the quantities
  // on order and on backorder, keeps the value just read from the file.
  stored.a.primary_vendor = item.a.primary_vendor;
  stored.a.reorder_point = item.a.reorder_point;
  stored.a.department_tax = item.a.department_tax;
  stored.a.reorder_qty = item.a.reorder_qty;
  stored.a.list_price = item.a.list_price;
  // The number comes from the index entry and the category from the form, so a change of category
  // cannot alter the item number.
  stored.a.item_key = common::make_item_key(number, item.a.category());
  stored.a.vendor_ref = item.a.vendor_ref;
  stored.a.description = item.a.description;
  stored.b.stocking_unit = item.b.stocking_unit;
  // The group opens after the last question and is committed after the save, so it covers the
  // record change and the index and status files, and does not stay open while the user types.
  plat::WriteGroup edit(rt());
  items_->change(position, stored);
  save_item_files();
  edit.commit();
}

// ---- add ----

std::string EditAccounts::proposed_item_number() {
  // Proposes the number after the one held for the last partition. For partition count 2 the cell
  // lies 6 past item_index_capacity; if it holds 1249, the proposal is "1250". With no partition
  // yet, the count is set to 1 in status_ and "1" is proposed. An empty result means there is no
  // proposal.
  float& partition = status_.cell(common::status_cell::item_partition_count);
  if (partition == 0) {
    partition = 1;
    return "1";
  }
  const int p = int(partition);
  const int highest_cell = common::status_cell::item_index_capacity + 3 * p;
  // Tested before the cell is read, so a partition count that points outside the status cells
  // gives no proposal instead of a read beyond them.
  if (p < 1 || highest_cell > status_.count()) return {};
  const int next = int(status_.cell(highest_cell)) + 1;
  return next <= largest_item_number ? std::to_string(next) : std::string();
}

// Adds items one after another, each with its own write group, until the user presses F1 or backs
// out of the category, or a limit is met. Items added before that remain stored.
void EditAccounts::add_items() {
  common::Screen& s = screen();
  for (;;) {
    const int index_end = int(status_.cell(common::status_cell::item_index_end));
    const int allocated = int(status_.cell(common::status_cell::item_records_allocated));
    // An item takes two records, so allocated / 2 is the number of pairs in the file. Space is
    // checked when no spare pair is left: with 200 records and index end 100 the check runs, with
    // index end 99 it is skipped.
    if (allocated / 2 <= index_end && !disk_has_room(GrowthKind::add_item)) {
      s.show_error_message("Disk Capacity Exceeded");
      return;
    }
    // The index end is one past the last entry, so 8001 means that 8000 items are held and the
    // next add is refused.
    if (index_end > item_index_limit) {
      s.show_error_message(item_limit_message);
      return;
    }

    common::Item item = new_item(0);
    draw_item_screen(" Adding New " + str(kind), 0, item);
    const std::string proposal = proposed_item_number();
    s.locate_clear_line(prompt_row, 0);
    s.print_at(prompt_row, 0, " Enter new " + str(kind_lower) + " number or press ");
    screen().print_inverse(ctx().fkey_prefix + "1 ");
    int number = 0;
    for (;;) {
      editor().set_function_keys(common::key_kind::f1_only);
      editor().draw_key_legend();
      const int exit = editor().input_digits_field(
          common::Field{number_row, value_column, common::FieldType::digits, 4, proposal});
      if (exit == exit_f1) return;
      // Without a proposal, Enter alone gives no number to take, so the question is repeated.
      if (exit == common::field_exit::empty_enter && proposal.empty()) continue;
      if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
      const double typed = editor().field_value();
      if (typed < 1 || typed > largest_item_number) {
        s.show_error_message(invalid_number);
        continue;
      }
      if (items_->find(int(typed)) != 0) {
        s.show_error_message("Item Already Exists");
        continue;
      }
      number = int(typed);
      break;
    }
    // The number goes into the key before editing, because the category step keeps the first four
    // characters of the key as they are.
    item.a.item_key = common::make_item_key(number, item.a.category());
    if (!edit_item_fields(item)) return;
    // Built again from the number and the category as entered, so the key passed to add agrees
    // with the number passed beside it.
    item.a.item_key = common::make_item_key(number, item.a.category());

    s.locate_clear_line(prompt_row, 0);
    if (status_.cell(common::status_cell::item_count) > busy_notice_items) {
      s.locate(prompt_row, common::column_of(ctx().centre_column - 6.5));
      s.print_highlighted(" Adding Item ");
    }
    plat::WriteGroup edit(rt());
    if (items_->add(number, item) == ItemAddResult::limit_exceeded) {
      s.show_error_message(item_limit_message);
      // Leaves before the save and the commit, so the index and status files are not written for
      // an item that was not added.
      return;
    }
    changed_ = true;
    save_item_files();
    edit.commit();
  }
}

// ---- delete ----

std::string EditAccounts::item_deletion_refusal(const common::Item& item) {
  // The first reason found is returned, and an empty text means the item may be deleted. Any
  // quantity other than zero on order or backorder blocks the deletion, but on hand only a
  // quantity above zero does.
  if (item.b.qty_on_order != 0) return "This Item on Order";
  if (item.b.qty_on_backorder != 0) return "This Item on Backorder";
  if (item.a.quantity_on_hand() > 0) return "This Item on Hand";
  return {};
}

// The refusal and the disk check come before the confirmation, so the user is not asked to confirm
// a deletion that cannot be carried out.
void EditAccounts::delete_item() {
  const int position = ask_item_number();
  if (position == 0) return;
  common::Screen& s = screen();
  const common::Item item = common::read_item(rt(), item_block_, position);
  const int number = common::read_index_entry(rt(), item_block_, position).key / 2;
  if (const std::string refusal = item_deletion_refusal(item); !refusal.empty()) {
    s.locate_clear_lines(dash_row, 0, number_question_row - dash_row);
    s.locate(6, 0);
    for (std::string_view l :
         {"This  item  cannot  be deleted", "at this time.", "", "To delete  this item,  deplete",
          "the 'On Hand' quantity to zero", "and remove  all  references to", "this item."})
      s.print_centred(l);
    s.show_error_message(refusal);
    return;
  }
  // Deleting uses the same growth kind as changing, since the saved files can need room even when
  // an item goes.
  if (!disk_has_room(GrowthKind::change_item)) {
    s.show_error_message("Disk Capacity Exceeded");
    return;
  }
  draw_item_screen(" Deleting " + str(kind), number, item);
  s.locate_clear_line(prompt_row, 0);
  s.print_at(prompt_row, 0, " Delete " + str(kind_lower) + " " + std::to_string(number));
  if (!ask_ok(ok_row, 0, " OK? (Y/N) ")) return;
  s.locate_clear_lines(prompt_row, 0, 1);
  if (status_.cell(common::status_cell::item_count) > busy_notice_items) {
    s.locate(prompt_row, common::column_of(ctx().centre_column - 7.5));
    s.print_highlighted(" Deleting Item ");
  }
  changed_ = true;
  plat::WriteGroup edit(rt());
  items_->remove(number);
  save_item_files();
  edit.commit();
  // Set after the commit, so the menu reports a deletion that has been completed.
  item_notice_ = str(kind) + " " + std::to_string(number) + " Deleted";
}

// ---- scroll ----

void EditAccounts::scroll_items() {
  common::Screen& s = screen();
  const double left = ctx().centre_column - 10;
  s.locate_clear_lines(dash_row, 0, number_question_row - dash_row);
  const std::string plural = "inventory items";
  const std::vector<std::string> text = {
      "Scrolling " + plural + ":", "Enter the " + str(kind_lower),
      "number  at which  the",     "scrolling is to begin.",
      "      Otherwise",           "to scroll all press " + ctx().enter_key_name};
  int row = function_first_row;
  for (const std::string& l : text) s.print_at(row++, left, l);
  int number = 1;
  for (;;) {
    editor().set_function_keys(common::key_kind::none);
    const int exit = editor().input_digits_field(
        common::Field{prompt_row, common::column_of(left), common::FieldType::digits, 4});
    if (exit == common::field_exit::back) return;
    if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) continue;
    // Enter alone starts at 1, and a typed 0 is raised to 1 below, so both scroll from the lowest
    // number.
    const double typed = exit == common::field_exit::accepted ? editor().field_value() : 1;
    if (typed > largest_item_number) {
      s.show_error_message(invalid_number);
      continue;
    }
    number = typed < 1 ? 1 : int(typed);
    break;
  }

  // From the item of that number, else the first with a larger number, else
  // the first item.
  const int end = int(status_.cell(common::status_cell::item_index_end));
  int p = items_->find(number);
  if (p == 0) {
    // Stays at the first item when no larger number exists. Otherwise the first key above twice
    // the number wins: for 150 with items 149 and 152, key 304 is the first above 300, so
    // scrolling starts at 152.
    p = 1;
    for (int i = 1; i < end; ++i)
      if (common::read_index_entry(rt(), item_block_, i).key > 2 * number) {
        p = i;
        break;
      }
  }

  s.locate_clear_lines(dash_row, 0, number_question_row - dash_row);
  editor().set_function_keys(common::key_kind::operators);
  editor().draw_key_legend();
  common::ReportEngine engine(s, editor());
  engine.set_screen_pace(scroll_pace_);
  // Valid positions run from 1 to end - 1. With an empty index, end is at most 1 and the loop
  // shows nothing.
  for (int i = p; i >= 1 && i < end; ++i) {
    if (engine.check_operator_keys()) break;
    const common::Item item = common::read_item(rt(), item_block_, i);
    draw_item_screen(" Display Of " + str(kind), common::read_index_entry(rt(), item_block_, i).key / 2,
                     item);
    // The pace is read again for each item, so a change made with the operator keys takes effect
    // at once. At the initial pace of 0.125 the delay value is 0.625.
    engine.pace_delay(5 * engine.screen_pace());
  }
  // Kept in the member so that the next scroll starts at the pace the user last chose.
  scroll_pace_ = engine.screen_pace();
  s.clear_screen();
  // edit_items draws the heading once, before its loop, so it must be redrawn here after the
  // screen was cleared. The keys go back to F1 only, as the function menu had them before.
  draw_item_heading();
  editor().set_function_keys(common::key_kind::f1_only);
  editor().draw_key_legend();
}

}  // namespace maintenance
