// C03POE: start, the order's date and number, the option menu, the
// low-balance scan, the line entry, recording and the end of the program.
#include "entry/purchase_order_entry.h"

#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/cost_files.h"
#include "common/field_keys.h"
#include "common/hand_in_block.h"
#include "common/ledger_file.h"
#include "common/record_access.h"
#include "launcher/session_block.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace entry {
namespace {

constexpr int head_row = 2;
constexpr EntryTraits order_traits = {"C03POE",
                                      EntryKeys::order_entry_blanking,
                                      SharedBlocks::hand_in_and_low_balance,
                                      {head_row, {10, 27, 42}, {16, 31, 47}},
                                      9999999999.0,
                                      17};
constexpr int po_label_column = 58;
constexpr int po_field_column = 62;
// The working area (rows 5 to 20) starts at column 21.
constexpr int work_column = 21;
constexpr int value_column = work_column + 17;

// Text longer than the width is cut, shorter text is filled with blanks, so the result has exactly
// the given width.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}
// A blank typed alone is excepted, so that callers do not take it for a function key and back out
// of a question.
bool is_function_exit(int exit) { return exit >= fx::key_code_1 && exit != fx::lone_blank; }

}  // namespace

// With a reorder point of 100, 40 on hand, 10 on backorder and 20 on order, 30 are available and
// 50 are missing; a reorder quantity of 60 then wins and 60 is suggested. The result has no upper
// limit, so take_one_line cuts it to what a line may hold.
double suggested_order_quantity(const common::Item& item) {
  const double available = item.a.quantity_on_hand() - item.b.qty_on_backorder;
  return std::max(item.a.reorder_point - available - item.b.qty_on_order, item.a.reorder_qty);
}

// Equality counts as low: an item with reorder point 50 and exactly 50 available or on order is
// offered, and so is one whose figures are all zero.
bool item_is_low(const common::Item& item) {
  const double available = item.a.quantity_on_hand() - item.b.qty_on_backorder;
  return item.a.reorder_point >= available + item.b.qty_on_order;
}

// Inserting before the first greater key keeps the list sorted by vendor, with the items of one
// vendor in the order they were added. take_pending_vendor depends on this, since it takes one run
// of equal keys from the front. A second entry with key 24 added to 24, 30 gives 24, 24, 30.
void add_pending_item(std::vector<common::LowBalanceEntry>& list, common::LowBalanceEntry entry) {
  const auto at = std::find_if(list.begin(), list.end(), [&](const common::LowBalanceEntry& e) {
    return e.vendor_key > entry.vendor_key;
  });
  list.insert(at, entry);
}

PurchaseOrderEntry::PurchaseOrderEntry() : EntryProgram(order_traits) {}

// ---------------------------------------------------------------------------
// Start and end

void PurchaseOrderEntry::start() {
  start_entry("I/C - Enter  Purchase Orders: ");
  line_limit_ = items_per(po_line_capacity, "PO");

  read_company_files();
  open_list_ = common::load_open_order_list(rt(), prefix_, status_);
  common::open_order_file(rt(), prefix_);
  // The numbers the next order's number is counted from: read once here,
  // each order written is added when it is written.
  common::open_cost_file(rt(), prefix_);
  for (const std::string& n : common::read_completed_orders(rt())) po_numbers_.add(n);
  rt().close(common::slot::address);
  // Open orders count as well as completed ones, so both are taken into account when the next
  // number is proposed. The open order list must already be loaded at this point.
  for (const std::string& n : common::open_order_numbers(rt(), open_list_)) po_numbers_.add(n);
}

void PurchaseOrderEntry::before_leaving() { common::clear_pending_list(session()); }

void PurchaseOrderEntry::test_data_disk() {
  const int error = common::test_write(rt(), ctx().data_drive + "XYZ");
  if (error == 0) return;
  // A full disk ends the program before an order is typed that could not be stored. Any other
  // error is shown and the entry goes on.
  if (error == plat::err::disk_full) {
    screen().show_error_message(ctx().media_word + " Capacity Exceeded");
    end_program(false);
  }
  screen().show_error_message("Data " + ctx().media_word + " Not Ready");
}

// ---------------------------------------------------------------------------
// One order

void PurchaseOrderEntry::run_document() {
  test_data_disk();
  lines_.clear();
  total_ = 0;
  // The outer loop asks for the date and number, the middle one for the vendor, and the inner one
  // moves between the lines and the closing summary. Backing out of the option menu breaks to the
  // outer loop, and the way out of the method is through record_order.
  for (;;) {
    HeadEnd head = take_head();
    for (;;) {
      if (head == HeadEnd::pending_vendor) {
        // When no pending vendor is left, the option menu takes over in place of the scan's list.
        if (!take_pending_vendor()) {
          head = HeadEnd::option_menu;
          continue;
        }
        by_hand_ = false;
      } else {
        const OptionEnd option = option_menu();
        if (option == OptionEnd::back) break;
        if (option == OptionEnd::pending_vendor) {
          head = HeadEnd::pending_vendor;
          continue;
        }
        by_hand_ = true;
        if (!take_vendor(0, false)) continue;
      }
      // take_pending_vendor leaves the item numbers in lines_. They are copied out as presets and
      // lines_ is emptied, because take_lines appends each line anew once its quantity and cost
      // are known.
      std::vector<int> preset;
      if (!by_hand_) {
        preset.clear();
        for (const OrderLine& l : lines_) preset.push_back(l.item);
      }
      lines_.clear();
      total_ = 0;
      for (;;) {
        if (take_lines(preset) == LinesEnd::to_options) break;
        // Coming back from the summary for more lines must not offer the scanned items a second
        // time.
        preset.clear();
        if (end_of_entry()) {
          record_order();
          return;
        }
      }
      // Leaving for the option menu discards the lines entered so far, so the total has to go back
      // to zero with them.
      lines_.clear();
      total_ = 0;
      head = HeadEnd::option_menu;
    }
  }
}

void PurchaseOrderEntry::draw_frame(const std::string& screen_id) {
  common::Screen& s = screen();
  s.clear_screen();
  s.colour_normal();
  // The column is half the screen width less 19: 21 on a screen of 80 columns, 1 on one of 40.
  // Narrower screens are held at column 0.
  s.print_at(0, std::max(0, ctx().screen_width / 2 - 19), "I/C-Enter Purchase Orders: " + company_tag_);
  s.show_screen_id(screen_id);
  editor().draw_key_legend();
  draw_date();
  s.print_at(head_row, po_label_column, "PO#:" + po_number_);
}

PurchaseOrderEntry::HeadEnd PurchaseOrderEntry::take_head() {
  editor().set_function_keys(common::key_kind::end_flush);
  int date_from = 0;  // the date field to take next; -1 once the date is taken
  draw_frame(" 1.11 ");
  for (;;) {
    if (date_from >= 0) {
      if (!take_date_fields(date_from)) {
        // Backspace from the month: the order starts over.
        draw_frame(" 1.11 ");
        date_from = 0;
        continue;
      }
      date_from = -1;
    }
    // The proposal is worked out on each pass, because backspace from the number reopens the date
    // and the next number depends on it.
    const std::string proposed = po_numbers_.next(date_[0] + date_[1] + date_[2]);
    const int exit = editor().input_text_field(common::Field{
        head_row, po_field_column, common::FieldType::text, common::po_number_text_width, proposed});
    if (exit == exit_f1 || exit == exit_f2) end_program(exit == exit_f2);
    if (exit == fx::back) {
      date_from = 2;
      continue;
    }
    if (exit != fx::accepted && exit != fx::empty_enter && exit != fx::lone_blank) continue;
    // The number is kept at its full fixed width. An empty enter and a lone blank are accepted
    // here too, so what is in the field at that moment becomes the number.
    po_number_ = padded(editor().field_text(), common::po_number_text_width);
    // The option byte stays in the session from the last menu choice, so after an order from the
    // low-balance list the next one goes straight to the next pending vendor without showing the
    // menu.
    return session().option_byte() == common::po_option_pending_list ? HeadEnd::pending_vendor
                                                                     : HeadEnd::option_menu;
  }
}

// February has at most 29 days, April, June, September and November 30
// (each with its own message); the rest is the rule table's.
std::string_view PurchaseOrderEntry::date_refusal(int which, int value) const {
  if (which == 1) {
    // The day is judged against the month field as it stands, so the month has to be stored before
    // the day is checked. 02/30 is refused here, while 02/29 passes this test whatever the year.
    const int month = std::atoi(date_[0].c_str());
    if (month == 2 && value > 29) return "Invalid Day";
    if ((month == 4 || month == 6 || month == 9 || month == 11) && value > 30) return "Inavlid Day";
  }
  return EntryProgram::date_refusal(which, value);
}

// ---------------------------------------------------------------------------
// Options, vendor and the low-balance scan

PurchaseOrderEntry::OptionEnd PurchaseOrderEntry::option_menu() {
  common::Screen& s = screen();
  for (;;) {
    // Opening the menu cancels the earlier choice; otherwise take_head would go on looking for
    // pending vendors after the operator had left that option.
    set_session_byte(launcher::session_field::option_byte, 0);
    editor().set_function_keys(common::key_kind::end_flush);
    draw_frame(" 1.11 ");
    s.print_at(5, work_column, "Purchase Order Options:");
    s.print_at(7, work_column, " 1  Enter Purchase Order");
    s.print_at(8, work_column, " 2  Process Low Balance/Backorders");
    const int option = take_option_number(11, work_column);
    if (option == 0) return OptionEnd::back;
    if (option < 0) continue;
    set_session_byte(launcher::session_field::option_byte, option);
    draw_frame(" 1.11." + std::to_string(option) + " ");
    if (option == 1) return OptionEnd::by_hand;
    // A scan that was abandoned or found nothing stays in this loop, so the menu is drawn again.
    if (low_balance_scan() == OptionEnd::pending_vendor) return OptionEnd::pending_vendor;
  }
}

// Serves both the menu and the scan. With warn_not_primary set, F2 does not end the program, so a
// key pressed in the middle of a scan does not leave the whole entry. A default of 0 opens an
// empty field. On false vendor_ is unchanged.
bool PurchaseOrderEntry::take_vendor(int default_vendor, bool warn_not_primary) {
  common::Screen& s = screen();
  for (;;) {
    screen().clear_rows(5, 6);
    s.print_at(5, work_column, "Vendor No:V-");
    const int exit =
        editor().input_digits_field(common::Field{5, work_column + 12, common::FieldType::digits, 4,
                                                  default_vendor > 0 ? std::to_string(default_vendor) : ""});
    if (exit == exit_f2 && !warn_not_primary) end_program(true);
    if (exit == fx::back || is_function_exit(exit)) return false;
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    const int vendor = int(editor().field_value());
    if (refuse_vendor(vendor)) continue;
    // This is a warning and not a refusal: the vendor is still taken after the message.
    if (warn_not_primary && !print_to_screen_ && vendor != default_vendor)
      s.show_error_message(" Not the Primary Vendor ");
    vendor_ = vendor;
    show_vendor(5, work_column, vendor);
    return true;
  }
}

PurchaseOrderEntry::OptionEnd PurchaseOrderEntry::low_balance_scan() {
  common::Screen& s = screen();
  std::vector<common::LowBalanceEntry> pending;
  const int end = int(status_.cell(cell::item_index_end));
  // Position 0 is skipped, since find_item uses it for "not found", and the end cell is one past
  // the last position read. The scan also stops once the list is full, and the items gathered up
  // to then are processed.
  for (int position = 1; position < end && int(pending.size()) < common::low_balance_capacity; ++position) {
    const common::IndexEntry entry = common::read_index_entry(rt(), item_block_, position);
    const common::Item item = common::read_item(rt(), item_block_, position);
    if (!item_is_low(item)) continue;
    // The index key carries twice the item number, and the integer division drops the low bit:
    // keys 246 and 247 both give item 123.
    const int number = int(entry.key) / 2;
    for (bool decided = false; !decided;) {
      screen().clear_rows(5, 22);
      s.print_at(8, work_column, std::string(36, '-'));
      const std::string name = vendor_name(item.a.primary_vendor);
      s.print_at(9, work_column,
                 "V-" + std::to_string(item.a.primary_vendor) + "  " + (name.empty() ? "None" : name));
      const std::array<std::pair<std::string_view, std::string>, 8> facts = {{
          {" Item No----------->", std::to_string(number)},
          {" Vendor Ref No-----> ", item.a.vendor_ref},
          {" Description-------> ", item.a.description},
          {" Reorder Point-----> ", common::plain_number_text(item.a.reorder_point)},
          {" Qty On Hand------->", common::plain_number_text(item.a.quantity_on_hand())},
          {" Qty On Order------>", common::plain_number_text(item.b.qty_on_order)},
          {" Qty On Backorder-->", common::plain_number_text(item.b.qty_on_backorder)},
          {" Reorder Qty-------> ", common::plain_number_text(item.a.reorder_qty)},
      }};
      for (size_t k = 0; k < facts.size(); ++k)
        s.print_at(10 + int(k), 21, std::string(facts[k].first) + facts[k].second);
      s.print_at(19, 21, "Do you wish to write a purchase order");
      s.print_at(20, 21, "for this item? (Y/N)");
      const int exit = editor().input_yes_no_field(common::Field{20, 42, common::FieldType::yes_no, 1, ""});
      if (is_function_exit(exit)) return OptionEnd::back;  // the scan and its list are dropped
      if (exit != fx::accepted) continue;
      // This leaves the item undecided but ends its loop, so the scan moves to the next item.
      // Other unaccepted answers draw the same item again.
      if (editor().field_text() == "N") break;
      if (editor().field_text() != "Y") continue;
      int default_vendor = item.a.primary_vendor;
      while (!decided) {
        if (!take_vendor(default_vendor, true)) break;
        // If the vendor is not confirmed, the one just typed is offered at the next try. Backspace
        // from the vendor field leads back to the question whether to order the item at all.
        default_vendor = vendor_;
        s.print_at(7, work_column, "OK? (Y/N)");
        const int ok =
            editor().input_yes_no_field(common::Field{7, work_column + 10, common::FieldType::yes_no, 1, ""});
        if (ok == fx::accepted && editor().field_text() == "Y") {
          add_pending_item(pending, {common::LowBalanceEntry::key_of_vendor(vendor_), int16_t(number)});
          decided = true;
        }
        s.locate_clear_line(7, 0);
      }
      if (!decided) continue;
    }
  }
  if (pending.empty()) {
    s.show_error_message("No Items To Process");
    return OptionEnd::back;
  }
  const auto block = common::find_low_balance_block(rt(), ctx());
  // Without the block the chosen vendors and items could not be passed on, so the scan raises an
  // error here, whereas take_pending_vendor merely reports that nothing is pending.
  if (!block) plat::raise(plat::err::illegal_function_call);
  common::write_pending_list(*block, session(), pending);
  return OptionEnd::pending_vendor;
}

bool PurchaseOrderEntry::take_pending_vendor() {
  const auto block = common::find_low_balance_block(rt(), ctx());
  if (!block) return false;
  std::vector<common::LowBalanceEntry> list = common::read_pending_list(*block, session());
  if (list.empty()) return false;
  const int16_t key = list.front().vendor_key;
  size_t taken = 0;
  lines_.clear();
  // Takes the entries at the front that share one vendor, up to the lines an order can hold. Keys
  // 24, 24, 30 give a two-line order for vendor 12 and leave 30. A longer run keeps its remainder
  // at the front, which becomes a further order for the same vendor.
  while (taken < list.size() && list[taken].vendor_key == key && int(taken) < po_line_capacity) {
    lines_.push_back(OrderLine{list[taken].item_number, 0, 0, {}});
    ++taken;
  }
  list.erase(list.begin(), list.begin() + std::ptrdiff_t(taken));
  // The shortened list is stored before any line is entered, so the next call starts with what
  // follows, whether or not this order is completed.
  common::write_pending_list(*block, session(), list);
  vendor_ = key / 2;
  draw_frame(" 1.11.2 ");
  show_vendor(5, work_column, vendor_);
  return true;
}

// ---------------------------------------------------------------------------
// Lines

void PurchaseOrderEntry::draw_line_form(int n) {
  common::Screen& s = screen();
  screen().clear_rows(8, 22);
  s.print_at(8, work_column, std::string(36, '-'));
  // n is the number of lines already entered, so the form belongs to entry n + 1. review passes
  // one less than its count and then writes its own entry number over this row.
  s.print_at(9, work_column, "Entry Number--->" + std::to_string(n + 1) + " OF " + std::to_string(n + 1));
  constexpr std::array<std::string_view, 9> labels = {
      "Item Number---->", "Vendor Ref No--> ", "Description----> ", "Qty On Hand---->", "Qty On Order--->",
      "Order Qty------>", "Unit Cost------> ", "Extended Cost--> ", "Total PO-------> "};
  for (size_t k = 0; k < labels.size(); ++k) s.print_at(10 + int(k), work_column, labels[k]);
  print_amount(18, value_column, total_);
}

PurchaseOrderEntry::LinesEnd PurchaseOrderEntry::take_lines(std::vector<int> preset_items) {
  common::Screen& s = screen();
  size_t next_preset = 0;
  for (;;) {
    const int n = int(lines_.size());
    // After the fiftieth line the form of a 51st still opens: its item is
    // refused with the line limit's message, and F1 ends the entry.
    const int preset = next_preset < preset_items.size() ? preset_items[next_preset] : 0;
    // REVIEW is offered from the second entry on.
    editor().set_function_keys(n >= 1 ? common::key_kind::end_flush_review : common::key_kind::end_flush);
    editor().draw_key_legend();
    draw_line_form(n);
    if (take_one_line(n, preset)) {
      // A completed line uses up the preset, even when the operator backed out of it and typed
      // another item number in its place.
      if (preset != 0) ++next_preset;
      continue;
    }
    // F1, F2 or F3 at an empty item field, or backspace on the first entry.
    int exit = editor().result().exit;
    // Backspace gets this far on the first entry alone, because take_one_line ignores it once
    // there are lines.
    if (exit == fx::back) return LinesEnd::to_options;
    if (exit == exit_f3) {
      // The review returns 0 to resume the entry, or the F1 or F2 that ended it, which is then
      // handled below as if pressed at the item field.
      exit = review();
      if (exit == 0) continue;
    }
    if (exit == exit_f1) {
      // An order without lines is not finished, which lets the later steps count on at least one
      // line.
      if (lines_.empty()) return LinesEnd::to_options;
      return LinesEnd::finished;
    }
    if (lines_.empty()) end_program(true);
    editor().set_function_keys(common::key_kind::end_flush);
    s.print_at(20, work_column, "Return to option menu? (Y/N)");
    const int answer =
        editor().input_yes_no_field(common::Field{20, work_column + 29, common::FieldType::yes_no, 1, ""});
    s.locate_clear_line(20, 0);
    if (answer == fx::accepted && editor().field_text() == "Y") return LinesEnd::to_options;
    // With the order full and no preset left there is nothing more to enter, so declining the
    // option menu goes on to the summary.
    if (next_preset >= preset_items.size() && int(lines_.size()) >= po_line_capacity)
      return LinesEnd::finished;
  }
}

// Walks from the chosen entry to the last one, letting each be corrected in place. Returns 0 after
// the last entry or on backspace from the entry number, otherwise the F1 or F2 that was pressed.
int PurchaseOrderEntry::review() {
  common::Screen& s = screen();
  const int count = int(lines_.size());
  for (;;) {
    screen().clear_rows(20, 20);
    s.print_at(20, work_column, "Entry No: ");
    const int exit =
        editor().input_digits_field(common::Field{20, work_column + 10, common::FieldType::digits, 2, "1"});
    if (exit == exit_f1 || exit == exit_f2) return exit;
    if (exit == fx::back) return 0;
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    int k = int(editor().field_value());
    if (k < 1 || k > count) {
      s.show_error_message("Invalid Entry No");
      continue;
    }
    bool to_number = false;
    for (; k <= count && !to_number; ++k) {
      OrderLine& line = lines_[size_t(k - 1)];
      // Worked out from the line's current values at each call. The old extension is taken off the
      // total before the question and the new one is added on every way out of it, so the total
      // stays right after a change. From a total of 100, a line of 3 at 12.5 takes off 38; retyped
      // as 4 it adds 50 and gives 112.
      const auto extension = [&] { return std::floor(line.quantity * line.unit_cost + 0.5); };
      draw_line_form(count - 1);
      s.print_at(9, work_column, "Entry Number--->" + std::to_string(k) + " OF " + std::to_string(count));
      s.colour_inverse();
      s.print(" Review ");
      s.colour_normal();
      const int position = find_item(line.item);
      // An item no longer found is shown with the blank figures of an empty record, so the line
      // itself can still be reviewed.
      const common::Item item =
          position == 0 ? common::Item{} : common::read_item(rt(), item_block_, position);
      s.print_at(10, value_column, std::to_string(line.item));
      s.print_at(11, value_column, line.vendor_ref);
      s.print_at(12, value_column, item.a.description);
      s.print_at(13, value_column, common::plain_number_text(item.a.quantity_on_hand()));
      s.print_at(14, value_column, common::plain_number_text(item.b.qty_on_order));
      s.print_at(15, value_column, common::plain_number_text(line.quantity));
      print_amount(16, value_column, line.unit_cost);
      print_amount(17, value_column, line.quantity * line.unit_cost);
      total_ -= extension();
      print_amount(18, value_column, total_);
      for (;;) {
        screen().clear_rows(20, 20);
        s.print_at(20, work_column, "All OK? (Y/N)");
        const int ok = editor().input_yes_no_field(
            common::Field{20, work_column + 14, common::FieldType::yes_no, 1, "Y"});
        if (ok == exit_f1 || ok == exit_f2) {
          total_ += extension();
          return ok;
        }
        // Backspace puts the line's amount back and asks for an entry number again, leaving the
        // walk.
        if (ok == fx::back) {
          total_ += extension();
          to_number = true;
          break;
        }
        if (ok != fx::accepted && ok != fx::empty_enter) continue;
        if (editor().field_text() == "N") retype_line(line);
        total_ += extension();
        break;
      }
    }
    if (to_number) continue;
    screen().clear_rows(20, 20);
    return 0;
  }
}

// Starts at the unit cost, and backspace from there opens the quantity, after which the cost is
// asked again. The method ends when a cost is accepted. It leaves total_ alone, since review takes
// off the old extension and adds the new one around this call.
void PurchaseOrderEntry::retype_line(OrderLine& line) {
  common::Screen& s = screen();
  bool cost_step = true;
  for (;;) {
    if (!cost_step) {
      const int q = editor().input_digits_field(common::Field{15, value_column, common::FieldType::digits, 5,
                                                              common::plain_number_text(line.quantity)});
      if (q != fx::accepted && q != fx::empty_enter) continue;
      // The limit also keeps the quantity within the 16-bit integer that write_order stores;
      // 32,500 is below its maximum of 32,767.
      if (editor().field_value() > po_line_quantity_limit) {
        s.show_error_message("Maximum Quantity Is 32,500");
        continue;
      }
      line.quantity = editor().field_value();
      cost_step = true;
    }
    if (!take_unit_cost(line.unit_cost, line.unit_cost)) {
      cost_step = false;
      continue;
    }
    print_amount(16, value_column, line.unit_cost);
    print_amount(17, value_column, line.quantity * line.unit_cost);
    return;
  }
}

// Returns false on backspace with cost untouched, so callers may pass the same variable as the
// proposal and the result. Zero is accepted; negative amounts and those above the limit are asked
// again.
bool PurchaseOrderEntry::take_unit_cost(double shown, double& cost) {
  for (;;) {
    const int exit = editor().input_number_field(
        common::Field{16, value_column, common::FieldType::number, 9, common::amount_text(shown)});
    if (exit == fx::back) return false;
    if (exit != fx::accepted && exit != fx::empty_enter) continue;
    // An empty enter keeps the proposed value itself and does not read it back from its displayed
    // text.
    const double typed = exit == fx::empty_enter ? shown : editor().field_value();
    if (typed < 0) {
      screen().show_error_message("Positive Number Please");
      continue;
    }
    if (typed > po_unit_cost_limit) {
      screen().show_error_message("Invalid Amount");
      continue;
    }
    cost = typed;
    return true;
  }
}

// Returns true with one line appended and the total raised, or false with the key that ended the
// entry still in the editor's result, where take_lines reads it. A preset item skips the item
// field.
bool PurchaseOrderEntry::take_one_line(int n, int preset_item) {
  common::Screen& s = screen();
  for (;;) {
    int number = preset_item;
    if (number == 0) {
      const int exit =
          editor().input_digits_field(common::Field{10, value_column, common::FieldType::digits, 4, ""});
      if (exit == fx::back && n > 0) continue;
      if (exit == fx::back || exit == exit_f1 || exit == exit_f2 || exit == exit_f3) return false;
      if (exit != fx::accepted) continue;
      number = int(editor().field_value());
    }
    if (refuse_past_limit(n)) {
      // The preset has to be dropped on each refusal; kept, it would be tried and refused again
      // without end, as no field would be opened.
      preset_item = 0;
      continue;
    }
    const int position = find_item(number);
    if (position == 0) {
      s.show_error_message("Invalid Item Number");
      preset_item = 0;
      continue;
    }
    const common::Item item = common::read_item(rt(), item_block_, position);
    s.print_at(10, value_column, std::to_string(number));
    OrderLine line{number, 0, 0, item.a.vendor_ref};
    // The stored reference is the one kept with the item's primary vendor, so an order by hand to
    // another vendor lets it be retyped. Items from the scan skip this, their vendor having been
    // confirmed there. The changed reference goes on this line and not into the item record.
    if (!print_to_screen_ && by_hand_ && item.a.primary_vendor != vendor_) {
      s.show_error_message(" Not the Primary Vendor ");
      const int exit = editor().input_text_field(common::Field{11, value_column, common::FieldType::text,
                                                               common::vendor_ref_width,
                                                               common::right_trim(item.a.vendor_ref)});
      if (exit == fx::back || is_function_exit(exit)) continue;
      line.vendor_ref = padded(editor().field_text(), common::vendor_ref_width);
    }
    s.print_at(11, value_column, line.vendor_ref);
    s.print_at(12, value_column, item.a.description);
    s.print_at(13, value_column, common::plain_number_text(item.a.quantity_on_hand()));
    s.print_at(14, value_column, common::plain_number_text(item.b.qty_on_order));
    // The suggestion is held between 0 and the line limit: an item with more than enough stock may
    // give -20, which is offered as 0.
    const double suggested = std::max(0.0, std::min(po_line_quantity_limit, suggested_order_quantity(item)));
    bool back_to_item = false;
    for (bool have_cost = false; !have_cost;) {
      const int qexit = editor().input_digits_field(common::Field{15, value_column, common::FieldType::digits,
                                                                  5, common::plain_number_text(suggested)});
      if (qexit == fx::back) {
        back_to_item = true;
        break;
      }
      if (qexit != fx::accepted && qexit != fx::empty_enter) continue;
      const double quantity = editor().field_value();
      if (quantity > po_line_quantity_limit) {
        s.show_error_message("Maximum Quantity Is 32,500");
        continue;
      }
      line.quantity = quantity;
      // Backspace from the cost asks the quantity again.
      have_cost = take_unit_cost(item.b.layer_cost[0], line.unit_cost);
    }
    if (back_to_item) {
      // Backspace from the quantity: the item number is asked again.
      screen().clear_rows(10, 17);
      draw_line_form(n);
      preset_item = 0;
      continue;
    }
    const double extension = line.quantity * line.unit_cost;
    // Each extension is rounded before it is added, so the total is a sum of whole amounts: two
    // lines of 1 at 12.5 add 13 each and give 26, not 25. review has to round in the same way to
    // take a line off exactly.
    total_ += std::floor(extension + 0.5);
    print_amount(16, value_column, line.unit_cost);
    print_amount(17, value_column, extension);
    print_amount(18, value_column, total_);
    // The line is stored as the last step, so backing out at any earlier field leaves the order's
    // lines and total unchanged.
    lines_.push_back(line);
    return true;
  }
}

// Returns true when the order is accepted and false when more lines are wanted. In the second case
// the function keys switched off for the summary are set again.
bool PurchaseOrderEntry::end_of_entry() {
  // With 50 lines N still returns to the entry, whose 51st form refuses
  // any item.
  static constexpr LineSummary summary = {
      .cleared = {8, 22},
      .count_row = 9,
      .column = work_column,
      .count_words = {" entry this purchase order", " entries this purchase order"},
      .total_label = "Total PO            ",
      .full_refuses_more = false};
  editor().set_function_keys(common::key_kind::cleared);
  for (;;) {
    switch (line_summary(summary, int(lines_.size()), formatted_amount(total_))) {
      case SummaryAnswer::accept:
        return true;
      case SummaryAnswer::more_lines:
        editor().set_function_keys(common::key_kind::end_flush);
        return false;
      case SummaryAnswer::flush_key:
        break;  // no function key is active here
    }
  }
}

// ---------------------------------------------------------------------------
// Recording

void PurchaseOrderEntry::record_order() {
  // The accepted summary has left the function keys cleared, so they are set again for what
  // follows.
  editor().set_function_keys(common::key_kind::end_flush);
  // The room is counted before anything is written: a list with 500 orders,
  // or a bitmap without a record for the head and every line, refuses the
  // order and leaves the files as they were.
  if (!open_list_.has_room()) {
    screen().show_error_message("PO Limit Exceeded");
    return;
  }
  common::PoRecordBitmap bitmap = common::PoRecordBitmap::read(rt(), prefix_);
  // One record is needed for the head and one for each line, so an order of three lines needs four
  // free records.
  if (bitmap.free_records() < 1 + int(lines_.size())) {
    screen().show_error_message("PO Limit Exceeded");
    return;
  }
  // The date becomes one number that sorts by year, month and day: 03/15/84 gives 840315. A
  // six-digit whole number is held exactly in a float.
  const float order_date = float(std::atoi(date_[2].c_str()) * 10000 + std::atoi(date_[0].c_str()) * 100 +
                                 std::atoi(date_[1].c_str()));
  write_order(order_date, items_on_order(), std::move(bitmap));
  // The order is already on file at this point; what remains concerns printing alone.
  if (print_to_screen_) return;
  if (!ask_print_order()) return;
  hand_in_order(order_date);
}

// The items' quantities on order, worked out before anything is written.
std::vector<PurchaseOrderEntry::ItemChange> PurchaseOrderEntry::items_on_order() {
  std::vector<ItemChange> items;
  for (const OrderLine& l : lines_) {
    const int position = find_item(l.item);
    if (position == 0) continue;
    // An item on several lines gets a single change. A second one would start from the quantity on
    // file again and overwrite the first when written: with 10 on order, lines of 5 and 7 must
    // give 22, not 17.
    auto found =
        std::find_if(items.begin(), items.end(), [&](const ItemChange& c) { return c.position == position; });
    if (found == items.end()) {
      const common::Item item = common::read_item(rt(), item_block_, position);
      items.push_back(ItemChange{position, item});
      // Adding to the vector can move its elements, so the iterator is taken anew.
      found = items.end() - 1;
    }
    double& on_order = found->after.b.qty_on_order;
    on_order += l.quantity;
    if (on_order >= po_on_order_limit) {
      on_order = po_on_order_limit;
      screen().show_error_message("Maximum Quantity Is 65,000");
    }
  }
  return items;
}

// The order is one write group, written whole at its commit or not at
// all: the records taken from the bitmap, the head and the lines, the
// items raised, and the list and the status file last. A write that fails
// drops the group and the error goes on to the terminal-error handler.
void PurchaseOrderEntry::write_order(float order_date, const std::vector<ItemChange>& items,
                                     common::PoRecordBitmap bitmap) {
  // Dropping the write group undoes nothing in memory, so the list and the status are copied
  // before the order changes them.
  const common::OpenPoList list_before = open_list_;
  const common::StatusFile status_before = status_;
  int error = 0;
  {
    plat::WriteGroup order(rt());
    error = rt().trap([&] {
      // The records are taken in the bitmap read for the room check (the
      // lowest free first: the head, then the lines in order) and the
      // bitmap records changed are written once.
      const int head_record = bitmap.allocate();
      std::vector<int> records;
      for (size_t k = 0; k < lines_.size(); ++k) records.push_back(bitmap.allocate());
      bitmap.write_changed(rt(), prefix_);
      common::write_order_header(
          rt(), head_record,
          common::PurchaseOrderHead{po_number_, order_date, int16_t(records.empty() ? 0 : records.front())});
      // Each line holds the record number of the next, and 0 ends the chain. With records 7, 8 and
      // 9 the head points to 7, 7 to 8, 8 to 9 and 9 to 0.
      for (size_t k = 0; k < lines_.size(); ++k) {
        const OrderLine& l = lines_[k];
        common::write_order_line(
            rt(), records[k],
            common::PurchaseOrderLine{int16_t(l.item), int16_t(l.quantity), l.unit_cost,
                                      int16_t(k + 1 < records.size() ? records[k + 1] : 0)});
      }
      for (const ItemChange& c : items)
        common::write_item(rt(), item_block_, c.position, c.after, branch_count_);
      const int16_t key = common::LowBalanceEntry::key_of_vendor(vendor_);
      common::insert_open_po(open_list_, common::find_open_po_slot(open_list_, key),
                             common::OpenPoEntry{key, int16_t(head_record)});
      common::write_open_order_list(rt(), prefix_, open_list_, status_);
      common::write_status_file(rt(), prefix_, status_);
      // The commit is the last step inside the trap, so an error in any step before it skips the
      // commit.
      order.commit();
    });
    // A failed step can leave these files open. Each close has its own trap, so that a failing
    // close neither prevents the other nor replaces the error that is raised below.
    if (error != 0) {
      rt().trap([&] { rt().close(common::slot::sequential); });
      rt().trap([&] { rt().close(common::po_bitmap_slot); });
    }
  }  // a group not committed is dropped here: nothing of the order is written
  if (error != 0) {
    open_list_ = list_before;
    status_ = status_before;
    plat::raise(error);
  }
  // The number counts as used once the order is on file; after a failed write this line is not
  // reached.
  po_numbers_.add(po_number_);
}

// Backspace counts as N, and any other answer repeats the question, so no key is taken as consent
// except Y.
bool PurchaseOrderEntry::ask_print_order() {
  screen().print_at(22, 0, "Print this purchase order? (Y/N)");
  for (;;) {
    const int exit = editor().input_yes_no_field(common::Field{22, 33, common::FieldType::yes_no, 1, ""});
    if (exit == fx::back || (exit == fx::accepted && editor().field_text() == "N")) return false;
    if (exit == fx::accepted && editor().field_text() == "Y") return true;
  }
}

// The order goes to the forms program in the hand-in block.
void PurchaseOrderEntry::hand_in_order(float order_date) {
  screen().show_one_moment(ctx().message_row);
  common::PurchaseOrderHandIn doc;
  // This is the index of the last line, not the count: an order of three lines hands in 2.
  doc.last_line = int16_t(lines_.size() - 1);
  doc.vendor_number = int16_t(vendor_);
  doc.order_date = order_date;
  doc.po_number = po_number_;
  for (size_t k = 0; k < lines_.size(); ++k) {
    doc.lines.item[k] = int16_t(lines_[k].item);
    doc.lines.quantity[k] = float(lines_[k].quantity);
    // The amount handed in is the unit cost, not the extension.
    doc.lines.amount[k] = lines_[k].unit_cost;
    doc.lines.vendor_ref[k] = lines_[k].vendor_ref;
  }
  const auto block = common::find_hand_in_block(rt(), ctx());
  // Without the block the forms program is not started, and the order stays recorded but
  // unprinted.
  if (!block) return;
  common::write_hand_in(*block, doc);
  chain_to_forms();
}

}  // namespace entry
