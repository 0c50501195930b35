// C03RCV: start, the receipt's date, the options, the vendor or the open
// purchase order, the vendor invoice number, and the end of the program.
#include "entry/merchandise_received.h"

#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/field_keys.h"
#include "common/hand_in_block.h"
#include "common/ledger_file.h"
#include "common/low_balance_block.h"
#include "common/record_access.h"
#include "launcher/session_block.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/year_window.h"

namespace entry {
namespace {

constexpr EntryTraits receipt_traits = {"C03RCV",
                                        EntryKeys::order_entry_blanking,
                                        SharedBlocks::hand_in_and_low_balance,
                                        {2, {18, 35, 50}, {24, 39, 55}},
                                        receipt_screen_amount_limit,
                                        receipt_amount_width};
constexpr int title_column = 16;
constexpr int work_column = 22;

}  // namespace

// ---------------------------------------------------------------------------
// The arithmetic of a receipt

std::optional<std::string> checked_due_date(std::string_view typed) {
  // Trailing blanks are dropped first, so a field of blanks counts as empty and gives "NONE". The
  // two words must be in capitals; other text has to pass as a date.
  std::string t(typed);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return std::string("NONE");
  if (t == "NONE" || t == "ASAP") return t;
  return whole_date(t);
}

// Only "NONE" is translated; "ASAP" and dates are stored as shown.
std::string stored_due_date(std::string_view shown) {
  return shown == "NONE" ? std::string("00/00/00") : std::string(shown);
}

// The factor 100 inside nearest and the division after it keep two places: a list price of 1000 on
// a cost of 300 gives 233.33. The test for 0 avoids the division.
double markup_percent(double list_price_cents, double unit_cost_cents) {
  if (unit_cost_cents == 0) return 0;
  return plat::nearest((list_price_cents / unit_cost_cents * 100 - 100) * 100) / 100;
}

double marked_up_price(double unit_cost_cents, double percent) {
  return plat::nearest(unit_cost_cents * (1 + percent / 100));
}

// For the layered methods the units are taken from a copy, and the value is what the copy lost, so
// the caller's layers stay as they are. With FIFO layers of 10 at 100 and 10 at 120, returning 12
// gives 2200 - 960 = 1240.
double returned_value(const common::CostLayers& layers, double units, common::CostingMethod method) {
  if (method == common::CostingMethod::average)
    return units * common::removal_unit_cost(layers, units, method);
  common::CostLayers after = layers;
  common::remove_from_layers(after, units, method);
  return layers.total_value() - after.total_value();
}

OrderLineSettlement settle_order_line(double remaining, double received, double cancelled) {
  OrderLineSettlement s;
  if (received + cancelled >= remaining) {
    s.finished = true;
    // An over-delivery takes off no more than was still open: 12 received on a line of 10 lowers
    // the quantity on order by 10.
    s.on_order_drop = remaining;
    return s;
  }
  // A return on an order line puts the units back on the line; the line
  // keeps within its 16-bit field.
  s.new_remaining = int16_t(std::min(remaining - received - cancelled, 32767.0));
  // Negative for a return, so the item's quantity on order goes up: 3 units returned on an open 10
  // leave 13 open and a drop of -3.
  s.on_order_drop = received + cancelled;
  return s;
}

// `finished` needs an entry for each record, in the same order. With records 4, 7 and 9 and 7
// finished, the head points to 4, 4 to 9 and 9 to 0, which ends the chain. When all are finished
// the first line is 0 and no links are returned.
OrderRelink relink_order(const std::vector<int>& line_records, const std::vector<bool>& finished) {
  OrderRelink r;
  std::vector<int> kept;
  for (size_t k = 0; k < line_records.size(); ++k)
    if (!finished[k]) kept.push_back(line_records[k]);
  r.first_line = int16_t(kept.empty() ? 0 : kept.front());
  for (size_t k = 0; k < kept.size(); ++k)
    r.next_of.emplace_back(kept[k], int16_t(k + 1 < kept.size() ? kept[k + 1] : 0));
  return r;
}

// ---------------------------------------------------------------------------
// Start and end

MerchandiseReceived::MerchandiseReceived() : EntryProgram(receipt_traits) {}

void MerchandiseReceived::start() {
  // Block 5 carries the price labels' lines to C03FRM.
  start_entry("I/C - Enter Merchandise Purchased: ");
  line_limit_ = items_per(receipt_line_capacity, "Invoice");

  read_company_files();
  prompts_ = common::read_prompt_accounts_file(rt(), prefix_);
  // Row 0 is the inventory account: the posting books purchases there and
  // offsets every line of the entry against the payables.
  distribution_accounts_ = {int(config_.number(cfg::inventory_account))};
  // Prompts count from 1 and unset ones are skipped, so a row number is not a prompt number: with
  // prompt 2 unset, prompt 3 lands in row 2.
  for (int i = 1; i <= purchase_prompt_count; ++i)
    if (prompts_.purchase_prompt_account(i) != 0)
      distribution_accounts_.push_back(prompts_.purchase_prompt_account(i));
  costing_ = common::costing_method(common::option_bits(config_));
  open_list_ = common::load_open_order_list(rt(), prefix_, status_);
  common::open_order_file(rt(), prefix_);
}

// ---------------------------------------------------------------------------
// One receipt

void MerchandiseReceived::run_document() {
  // The receipt moves between these steps according to the Flow each one returns. Lines are
  // dropped only at the date and option steps, so moving among lines, end of entry, distribution
  // and due date keeps what was entered. The loop returns once a receipt is posted.
  enum class Step { date, option, source, invoice, lines, end_of_entry, distribution, due_date, post };
  Step step = Step::date;
  lines_.clear();
  for (;;) {
    switch (step) {
      case Step::date:
        lines_.clear();
        draw_frame();
        if (take_date()) step = Step::option;
        break;
      case Step::option:
        lines_.clear();
        option_ = take_option();
        step = option_ == 0 ? Step::date : Step::source;
        break;
      case Step::source: {
        const Flow f = option_ == 1 ? take_vendor() : take_open_order();
        step = f == Flow::go_on ? Step::invoice : f == Flow::restart ? Step::date : Step::option;
        break;
      }
      case Step::invoice: {
        const Flow f = take_invoice_number();
        step = f == Flow::go_on ? Step::lines : Step::date;
        break;
      }
      case Step::lines: {
        const Flow f = take_lines();
        step = f == Flow::go_on ? Step::end_of_entry : Step::date;
        break;
      }
      case Step::end_of_entry: {
        const Flow f = end_of_entry();
        // Going back reopens the lines with the entries still there, while a restart goes through
        // the date step and loses them.
        step = f == Flow::go_on ? Step::distribution : f == Flow::back ? Step::lines : Step::date;
        break;
      }
      case Step::distribution: {
        const Flow f = take_distribution_amounts();
        step = f == Flow::go_on        ? Step::due_date
               : f == Flow::back       ? Step::end_of_entry
               : f == Flow::to_options ? Step::option
                                       : Step::date;
        break;
      }
      case Step::due_date: {
        const Flow f = take_due_date();
        step = f == Flow::go_on ? Step::post : Step::distribution;
        break;
      }
      case Step::post:
        // A refused receipt returns to the end of entry with its lines intact, so it can be
        // corrected and posted again. The labels are offered only after a successful posting.
        if (!post_receipt()) {
          step = Step::end_of_entry;
          break;
        }
        ask_price_labels();
        return;
    }
  }
}

void MerchandiseReceived::draw_frame() {
  common::Screen& s = screen();
  s.clear_screen();
  s.colour_normal();
  s.print_at(0, title_column, "I/C - Enter Merchandise Purchased: " + company_tag_);
  // The screen number follows option_, " 1.12 " for 0 and " 1.12.1 " for 1, so option_ has to be
  // set before the frame is drawn.
  s.show_screen_id(option_ == 0 ? " 1.12 " : " 1.12." + std::to_string(option_) + " ");
  editor().draw_key_legend();
  draw_date();
}

bool MerchandiseReceived::take_date() {
  option_ = 0;
  editor().set_function_keys(common::key_kind::end_flush);
  draw_frame();
  return take_date_fields(0);
}

int MerchandiseReceived::take_option() {
  common::Screen& s = screen();
  for (;;) {
    // Reset on each pass, so that the frame shows the menu's own screen number and not that of an
    // option chosen before the operator came back.
    option_ = 0;
    editor().set_function_keys(common::key_kind::end_flush);
    draw_frame();
    s.print_at(5, work_column, "Merchandise Purchased Options:");
    s.print_at(7, work_column, " 1  Enter Merchandise Purchased (Non PO)");
    s.print_at(8, work_column, " 2  Enter Merchandise Purchased (Open PO)");
    const int option = take_option_number(11, work_column);
    // A negative result draws the menu and asks again; 0 is passed on and takes run_document back
    // to the date.
    if (option < 0) continue;
    option_ = option;
    return option;
  }
}

MerchandiseReceived::Flow MerchandiseReceived::take_vendor() {
  common::Screen& s = screen();
  draw_frame();
  for (;;) {
    screen().clear_rows(5, 6);
    s.print_at(5, work_column, "Vendor No:V-");
    const int exit =
        editor().input_digits_field(common::Field{5, work_column + 12, common::FieldType::digits, 4, ""});
    if (exit == exit_f2) end_program(true);
    if (exit == fx::back || exit == exit_f1) return Flow::to_options;
    if (exit != fx::accepted) continue;
    const int vendor = int(editor().field_value());
    // vendor_ changes only once the number has passed this check; a refused one is asked again.
    if (refuse_vendor(vendor)) continue;
    vendor_ = vendor;
    show_vendor(5, work_column, vendor);
    return Flow::go_on;
  }
}

MerchandiseReceived::Flow MerchandiseReceived::take_open_order() {
  common::Screen& s = screen();
  // Entry 0 of the list is not an order, and the searches below start at 1, so a count of 1
  // already means that none is open.
  if (open_list_.count() <= 1) {
    s.show_error_message("No Open Purchase Orders");
    return Flow::to_options;
  }
  draw_frame();
  int position = 0;
  for (;;) {
    screen().clear_rows(5, 22);
    s.print_at(7, work_column, "Enter the vendor number where the");
    s.print_at(8, work_column, "open  purchase  order  search  is");
    s.print_at(9, work_column, "to begin.");
    s.print_at(10, work_column, "            Otherwise");
    s.print_at(11, work_column, "press " + ctx().enter_key_name + " to  begin at");
    s.print_at(12, work_column, "the first vendor.");
    const int exit =
        editor().input_digits_field(common::Field{14, work_column, common::FieldType::digits, 4, ""});
    if (exit == exit_f2) end_program(true);
    if (exit == fx::back || exit == exit_f1) return Flow::to_options;
    if (exit == fx::empty_enter) {
      position = 1;
      break;
    }
    if (exit != fx::accepted) continue;
    const int vendor = int(editor().field_value());
    if (vendor < 1) continue;
    // The key is twice the vendor number, so vendor 12 is looked up as 24 and halved again below.
    // The search stops at the first match; without one, position stays 0 and the question is
    // repeated.
    for (int p = 1; p < open_list_.count() && position == 0; ++p)
      if (open_list_.entries[size_t(p)].vendor_key == 2 * vendor) position = p;
    if (position != 0) break;
    s.show_error_message("Vendor Not Found");
  }
  // Offers the orders one by one from the starting position to the end of the list. The vendor
  // typed only sets the start: after that vendor's orders the walk goes on to those that follow.
  for (; position < open_list_.count(); ++position) {
    const common::OpenPoEntry entry = open_list_.entries[size_t(position)];
    const common::PurchaseOrderHead head = common::read_order_header(rt(), entry.head_record);
    const int vendor = entry.vendor_key / 2;
    const std::string date = common::plain_number_text(std::floor(head.order_date));
    // The date is stored as a number in the order year, month, day and loses its leading zeros.
    // Padding to six digits restores the positions: 50312 becomes 050312 and is shown as 03/12/05.
    const std::string yymmdd = std::string(6 - std::min<size_t>(6, date.size()), '0') + date;
    for (;;) {
      screen().clear_rows(5, 22);
      show_vendor(5, work_column, vendor);
      s.print_at(8, work_column, "Purchase Order # " + head.po_number);
      s.print_at(9, work_column,
                 "Order Date " + yymmdd.substr(2, 2) + "/" + yymmdd.substr(4, 2) + "/" + yymmdd.substr(0, 2));
      s.print_at(11, work_column, "Process this purchase order? (Y/N)");
      const int exit =
          editor().input_yes_no_field(common::Field{11, work_column + 35, common::FieldType::yes_no, 1, ""});
      // Here both function keys restart the receipt at the date; in the vendor and invoice fields
      // F2 ends the program.
      if (exit == exit_f1 || exit == exit_f2) return Flow::restart;
      if (exit != fx::accepted) continue;
      // Leaves the inner loop only, so the outer one moves on to the next order.
      if (editor().field_text() == "N") break;
      if (editor().field_text() != "Y") continue;
      // The complete order is read only after a "Y", as the header was enough for the question.
      // The vendor comes from the list entry, which may differ from the number typed at the start.
      order_ = OpenOrder{position, vendor, common::read_purchase_order(rt(), entry.head_record)};
      vendor_ = vendor;
      screen().clear_rows(7, 22);
      return Flow::go_on;
    }
  }
  s.show_error_message(" No More Open Purchase Orders ");
  return Flow::to_options;
}

MerchandiseReceived::Flow MerchandiseReceived::take_invoice_number() {
  common::Screen& s = screen();
  s.print_at(4, work_column, "Vendor Invoice #------>");
  for (;;) {
    const int exit =
        editor().input_text_field(common::Field{4, work_column + 23, common::FieldType::text, 9, ""});
    if (exit == exit_f2) end_program(true);
    if (exit == fx::back || exit == exit_f1) return Flow::restart;
    // The number is optional: Enter alone stores an empty text, and a single blank is accepted as
    // typed.
    if (exit != fx::accepted && exit != fx::empty_enter && exit != fx::lone_blank) continue;
    invoice_number_ = exit == fx::empty_enter ? std::string() : editor().field_text();
    return Flow::go_on;
  }
}

// ---------------------------------------------------------------------------
// Shared screen pieces

std::string MerchandiseReceived::account_name(int account) {
  return common::right_trim(ledger_name(common::ledger_section::gl_accounts, account));
}

// Added up from the lines at each call, so it follows corrections to them. Returned lines carry a
// negative amount and lower the sum, which can fall below 0; without lines it is 0.
double MerchandiseReceived::total() const {
  double sum = 0;
  for (const ReceiptLine& l : lines_) sum += l.extended;
  return sum;
}

}  // namespace entry
