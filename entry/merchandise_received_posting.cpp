// C03RCV: the distribution of the invoice over the inventory and purchase
// prompt accounts, the due date, the posting of an accepted receipt (items,
// purchase order, journal entry, status) and the price-label hand-in.
#include <algorithm>
#include <cmath>
#include <map>

#include "common/amount.h"
#include "common/cost_files.h"
#include "common/field_keys.h"
#include "common/hand_in_block.h"
#include "common/record_access.h"
#include "entry/merchandise_received.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace entry {
namespace {

constexpr int work_column = 22;
constexpr int first_account_row = 8;
constexpr int amount_column = 42;
// The cut keeps long names out of the amounts: a four-digit account, a blank and 13 characters
// fill 18 columns from column 22 and end before column 42.
constexpr int account_name_width = 13;
// The prompt is 25 characters long, so the field starts after one blank. The confirmed date is
// printed with the same spacing.
constexpr int due_date_field_column = work_column + 26;
constexpr int question_row = 22;

}  // namespace

// ---------------------------------------------------------------------------
// Distribution of the invoice

MerchandiseReceived::Flow MerchandiseReceived::take_distribution_amounts() {
  common::Screen& s = screen();
  // Every account of the distribution must be in the ledger before the
  // receipt can be booked.
  for (int account : distribution_accounts_) {
    // A result of 0 means that the account is not in the ledger. The first one missing stops the
    // receipt here, before any amount is typed.
    if (common::find_account(ledger_index_, status_.section_start, common::ledger_section::gl_accounts,
                             account) != 0)
      continue;
    s.show_error_message("Account " + std::to_string(account) + " Not Found");
    return Flow::to_options;
  }
  // The rows are built only when their number does not match the accounts, so amounts typed
  // earlier are still there when the user comes back to this step.
  if (distribution_.size() != distribution_accounts_.size()) {
    distribution_.clear();
    for (int account : distribution_accounts_)
      distribution_.push_back(Distribution{account, account_name(account), 0});
  }
  // The first row is set from the lines on every visit, since they may have changed in between. It
  // relies on there being at least one distribution account.
  distribution_[0].amount = total();

  const int rows = int(distribution_.size());
  const int total_row = first_account_row + rows;
  // Sums the rows afresh each time, the goods on the first row included, so the total follows
  // every amount typed.
  const auto invoice_total = [&] {
    double sum = 0;
    for (const Distribution& d : distribution_) sum += d.amount;
    return sum;
  };
  editor().set_function_keys(common::key_kind::cleared);
  editor().draw_key_legend();
  screen().clear_rows(7, 23);
  for (int i = 0; i < rows; ++i) {
    const Distribution& d = distribution_[size_t(i)];
    s.print_at(first_account_row + i, work_column,
               std::to_string(d.account) + " " + d.name.substr(0, account_name_width));
    print_amount(first_account_row + i, amount_column, d.amount);
  }
  s.print_at(total_row, work_column, "Total Invoice");
  print_amount(total_row, amount_column, invoice_total());

  // The first row comes from the lines and is not typed, so typing starts at the second. With a
  // single account the index equals the row count, and the confirmation is asked at once.
  int i = rows > 1 ? 1 : rows;
  for (;;) {
    if (i < rows) {
      Distribution& d = distribution_[size_t(i)];
      const int row = first_account_row + i;
      const int exit = editor().input_number_field(
          common::Field{row, amount_column, common::FieldType::number, 9, common::amount_text(d.amount)});
      if (exit == fx::back) {
        if (i == 1) return Flow::back;
        --i;
        continue;
      }
      if (exit != fx::accepted && exit != fx::empty_enter) continue;
      // A bare Enter leaves the amount as it is, so the text in the field is not read back.
      if (exit == fx::accepted) d.amount = editor().field_value();
      s.locate_clear_line(row, amount_column);
      print_amount(row, amount_column, d.amount);
      print_amount(total_row, amount_column, invoice_total());
      ++i;
      continue;
    }
    const int row = total_row + 2;
    s.locate_clear_line(row, 0);
    s.print_at(row, work_column, "All OK? (Y/N)");
    const int exit =
        editor().input_yes_no_field(common::Field{row, work_column + 14, common::FieldType::yes_no, 1, "Y"});
    const bool answered = exit == fx::accepted || exit == fx::empty_enter;
    if (answered && editor().field_text() == "Y") {
      s.locate_clear_line(row, 0);
      return Flow::go_on;
    }
    // No and backspace return to the last typed amount. With one account there is none, so the
    // step itself is left.
    if (exit == fx::back || (answered && editor().field_text() == "N")) {
      s.locate_clear_line(row, 0);
      if (rows == 1) return Flow::back;
      i = rows - 1;
    }
  }
}

// ---------------------------------------------------------------------------
// Due date

MerchandiseReceived::Flow MerchandiseReceived::take_due_date() {
  common::Screen& s = screen();
  // This is the row on which the distribution asked its confirmation, cleared by that step when it
  // ended. With two accounts the total stands on row 10, the date prompt on 12 and its question on
  // 13.
  const int row = first_account_row + int(distribution_.size()) + 2;
  for (;;) {
    s.locate_clear_line(row, 0);
    s.locate_clear_line(row + 1, 0);
    s.print_at(row, work_column, "Enter due date (MM/DD/YY)");
    const int exit =
        editor().input_text_field(common::Field{row, due_date_field_column, common::FieldType::text, 8, ""});
    if (exit == fx::back) {
      s.locate_clear_line(row, 0);
      return Flow::back;
    }
    if (exit != fx::accepted && exit != fx::empty_enter && exit != fx::lone_blank) continue;
    // Enter passes an empty text, so the check decides what an omitted date means; no result at
    // all means that the date is refused.
    const std::optional<std::string> due =
        checked_due_date(exit == fx::empty_enter ? "" : editor().field_text());
    if (!due) {
      s.show_error_message("Invalid Date");
      continue;
    }
    s.locate_clear_line(row, 0);
    s.print_at(row, work_column, "Enter due date (MM/DD/YY) " + *due);
    for (;;) {
      s.print_at(row + 1, work_column, "All OK? (Y/N)");
      const int ok = editor().input_yes_no_field(
          common::Field{row + 1, work_column + 14, common::FieldType::yes_no, 1, ""});
      if (ok == fx::accepted && editor().field_text() == "Y") {
        // The date is kept only after Y, so backing out or answering No leaves the previous one
        // unchanged and asks again.
        due_date_ = *due;
        return Flow::go_on;
      }
      if (ok == fx::back || (ok == fx::accepted && editor().field_text() == "N")) break;
    }
  }
}

// ---------------------------------------------------------------------------
// Posting

bool MerchandiseReceived::post_receipt() {
  common::Screen& s = screen();
  s.show_one_moment(ctx().message_row);

  // ---- the whole receipt is worked out and checked before anything is written ----
  ReceiptWrites w;
  // The changes are made on copies held in the write set, so a refusal at this point can simply
  // return.
  const std::string_view refused = receipt_items(w.items);
  if (!refused.empty()) return refuse_receipt(refused);
  if (option_ == 2) settle_order(w);
  // The relinking reads the records and finished flags that settle_order has just filled in, so it
  // has to follow it. For the other options both lists are empty.
  w.relink = relink_order(w.line_records, w.finished);
  // No first line after the relinking means that every line is finished, and the order can be
  // closed.
  w.order_done = option_ == 2 && w.relink.first_line == 0;
  w.entry = receipt_journal_entry();
  if (common::open_journal_file(rt(), prefix_) != 0) plat::raise(plat::err::file_not_found);
  const common::JournalCounters counters = common::checked_journal_counters(rt(), status_);
  // The journal's room is checked before the first write. An entry without lines needs no records,
  // so a receipt with no amounts is not held up by a full journal.
  if (!w.entry.lines.empty() &&
      counters.records_used + common::journal_entry_records(w.entry) > common::journal_max_records) {
    // The journal file was opened just above for the counters, so it has to be closed again on
    // this way out.
    rt().close(common::slot::sequential);
    return refuse_receipt("Disk Capacity Exceeded");
  }

  write_receipt(w);
  rt().close(common::slot::item);
  common::open_item_file(rt(), prefix_);
  s.locate_clear_line(ctx().message_row, 0);
  return true;
}

bool MerchandiseReceived::refuse_receipt(std::string_view message) {
  screen().locate_clear_line(ctx().message_row, 0);
  screen().show_error_message(message);
  return false;
}

// The item at an index position as the receipt will write it.
common::Item& MerchandiseReceived::receipt_item(std::map<int, common::Item>& items, int position) {
  // The item is read once and every later request gets the same copy. If two lines name one item,
  // the second builds on the first's changes; reading the file again would lose them. References
  // into a map stay valid as others are added, so callers may hold on to them.
  auto found = items.find(position);
  if (found == items.end())
    found = items.emplace(position, common::read_item(rt(), item_block_, position)).first;
  return found->second;
}

// The lines' items with their layers, list prices and branch quantities
// changed; the message of the first check that fails, or none.
std::string_view MerchandiseReceived::receipt_items(std::map<int, common::Item>& items) {
  for (const ReceiptLine& line : lines_) {
    // A line without an item record is an order line whose item was not found; it has nothing to
    // change.
    if (line.position == 0) continue;
    common::Item& item = receipt_item(items, line.position);
    // A quantity of zero leaves the layers alone, but the line's list price and branch quantities
    // are still applied below.
    if (line.received > 0) {
      if (common::receive_into_layers(item, line.received, line.unit_cost) != common::LayerOutcome::done)
        return "Invalid Amount";
    } else if (line.received < 0) {
      const common::RemoveResult r = common::remove_from_layers(item, -line.received, costing_);
      if (r.outcome != common::LayerOutcome::done || r.short_units != 0) return "Returning More Than On Hand";
    }
    if (line.list_price != item.a.list_price) item.a.list_price = line.list_price;
    for (int j = 0; j < branch_count_; ++j) {
      double& q = item.b.branch_qty[size_t(j)];
      // The limits are tested after each line on the running figure, not only at the end: a branch
      // with 5 units and a distribution of -7 gives -2 and refuses the receipt, even if a later
      // line would add units there.
      q += line.distribution[size_t(j)];
      if (q > receipt_branch_limit) return "Maximum Quantity is 32,500";
      if (q < 0) return "Error Distributing Quantity";
    }
  }
  return {};
}

// The purchase order: what stays on each line, and the items' quantities
// on order lowered.
void MerchandiseReceived::settle_order(ReceiptWrites& w) {
  const int index_end = int(status_.cell(cell::item_index_end));
  // The loop follows the order and not the entries, so order lines that were never reached are
  // settled too, with nothing received or cancelled. The three lists filled here keep the same
  // index as the order's lines.
  for (size_t k = 0; k < order_.order.lines.size(); ++k) {
    const common::OrderLineAt& at = order_.order.lines[k];
    const double received = k < lines_.size() ? lines_[k].received : 0;
    const double cancelled = k < lines_.size() ? lines_[k].cancelled : 0;
    const OrderLineSettlement one = settle_order_line(at.line.line_qty, received, cancelled);
    w.settled.push_back(one);
    w.line_records.push_back(at.record);
    w.finished.push_back(one.finished);
    // An entry that found its item already knows the position. Otherwise the item is looked up by
    // number, because a line not entered still has an item whose quantity on order must be
    // settled.
    const int position = k < lines_.size() && lines_[k].position != 0
                             ? lines_[k].position
                             : common::find_item_in_index(rt(), item_block_, index_end, at.line.item_number);
    if (position == 0) continue;
    // The copy comes from the same map as the received quantities, so both changes end up in one
    // write of the item.
    common::Item& item = receipt_item(w.items, position);
    // The figure stops at zero: 5 on order lowered by 8 gives 0 and not -3.
    item.b.qty_on_order = std::max(0.0, item.b.qty_on_order - one.on_order_drop);
  }
}

// The journal entry: one line for each row with an amount, each with the vendor.
common::JournalEntryBuffer MerchandiseReceived::receipt_journal_entry() const {
  common::JournalEntryBuffer entry;
  entry.kind = common::JournalKind::merchandise_purchased;
  entry.date = common::journal_date(date_text());
  entry.reference =
      invoice_number_.substr(0, std::min<size_t>(invoice_number_.size(), common::journal_reference_width));
  entry.text = stored_due_date(due_date_);
  // Rows of zero are left out, so the entry can end up with no lines at all; the posting tests for
  // that before it counts records or marks the journal.
  for (const Distribution& d : distribution_)
    if (d.amount != 0)
      entry.lines.push_back(common::JournalLine{int16_t(d.account), int16_t(vendor_), d.amount, 0, 0});
  return entry;
}

// The writes: the receipt's items, purchase order, journal entry and
// status are one write group, written whole at its commit or not at all.
// Within it the journal records go first and the status file last. A
// write that fails drops the group, so the company stays as it was
// before the receipt, and the error goes on to the terminal-error handler.
void MerchandiseReceived::write_receipt(const ReceiptWrites& w) {
  // Dropping the write group undoes the files but not the memory. These copies put the status and
  // the open list back to match them.
  const common::StatusFile status_before = status_;
  const common::OpenPoList list_before = open_list_;
  bool disk_full = false;
  int error = 0;
  {
    plat::WriteGroup receipt(rt());
    // The trap turns a runtime error into a number, so that the group can be dropped and the
    // memory restored before the error is raised again below.
    error = rt().trap([&] {
      if (common::write_journal_entry_trapping_full_disk(rt(), w.entry, status_) ==
          common::file_missing_flag) {
        disk_full = true;
        return;
      }
      rt().close(common::slot::sequential);
      // Set before the status file is written, so the mark belongs to the same commit as the
      // journal records.
      if (!w.entry.lines.empty()) status_.cell(cell::journal_state) = 1;

      for (const auto& [position, item] : w.items)
        common::write_item(rt(), item_block_, position, item, branch_count_);

      if (option_ == 2) write_order_settlement(w);
      common::write_status_file(rt(), prefix_, status_);
      receipt.commit();
    });
    // Any of these files may be open when the writing stops. Each close has a trap of its own, so
    // one that fails does not keep the others from being closed.
    if (error != 0 || disk_full)
      for (int slot : {common::slot::sequential, common::slot::address, common::po_bitmap_slot})
        rt().trap([&] { rt().close(slot); });
  }  // a group not committed is dropped here: nothing of the receipt is written
  if (disk_full || error != 0) {
    open_list_ = list_before;
    status_ = status_before;
  }
  if (disk_full) {
    screen().locate_clear_line(ctx().message_row, 0);
    screen().show_error_message("Disk Capacity Exceeded");
    end_program(false);
  }
  if (error != 0) plat::raise(error);
}

// The order's lines that stay, relinked; its head, or when the order is done
// its release, the completed-order record and its place in the open list.
void MerchandiseReceived::write_order_settlement(const ReceiptWrites& w) {
  // The head's record number is known only through the open list, so it is read before a finished
  // order is taken out of that list.
  const int head_record = open_list_.entries[size_t(order_.list_position)].head_record;
  for (size_t k = 0; k < w.line_records.size(); ++k) {
    if (w.finished[k]) continue;
    common::PurchaseOrderLine line = order_.order.lines[k].line;
    line.line_qty = w.settled[k].new_remaining;
    // A line may have a new successor because the one after it is finished: with records 11, 12
    // and 13 and the middle one done, 11 has to point to 13. A line not named in the list keeps
    // its link.
    for (const auto& [record, next] : w.relink.next_of)
      if (record == w.line_records[k]) line.next_line = next;
    common::write_order_line(rt(), w.line_records[k], line);
  }
  // The first line may be among the finished ones, so the head gets the new start of the chain. A
  // finished order needs no new head, as its record is released below.
  if (!w.order_done) {
    common::PurchaseOrderHead head = order_.order.head;
    head.first_line = w.relink.first_line;
    common::write_order_header(rt(), head_record, head);
  }
  // The records given back are marked in one read of the bitmap, and the
  // bitmap records changed written once.
  if (w.order_done || std::find(w.finished.begin(), w.finished.end(), true) != w.finished.end()) {
    common::PoRecordBitmap bitmap = common::PoRecordBitmap::read(rt(), prefix_);
    for (size_t k = 0; k < w.line_records.size(); ++k)
      if (w.finished[k]) bitmap.release(w.line_records[k]);
    if (w.order_done) bitmap.release(head_record);
    bitmap.write_changed(rt(), prefix_);
  }
  if (w.order_done) {
    common::open_cost_file(rt(), prefix_);
    common::append_completed_order(rt(), order_.order.head.po_number);
    rt().close(common::slot::address);
    // The list is shortened in memory first and then written; write_receipt holds the copy that
    // restores it if the group fails.
    common::remove_open_po(open_list_, order_.list_position);
    common::write_open_order_list(rt(), prefix_, open_list_, status_);
  }
}

// ---------------------------------------------------------------------------
// Price labels

void MerchandiseReceived::ask_price_labels() {
  if (print_to_screen_) return;
  common::Screen& s = screen();
  editor().set_function_keys(common::key_kind::end_flush);
  for (;;) {
    s.locate_clear_line(question_row, 0);
    s.print_at(question_row, work_column, "Print price labels? (Y/N)");
    const int exit = editor().input_yes_no_field(
        common::Field{question_row, work_column + 26, common::FieldType::yes_no, 1, ""});
    // There is no default answer and no way back: only N or Y leaves the question.
    if (exit != fx::accepted) continue;
    if (editor().field_text() == "N") return;
    if (editor().field_text() == "Y") break;
  }
  common::ReceivedLinesHandIn doc;
  // The hand-in carries the index of the last line and not the count, so 50 lines give 49.
  doc.last_line = int16_t(lines_.size() - 1);
  // The block has a fixed number of places, so the copy stops at whichever ends first, the lines
  // or the block.
  for (size_t k = 0; k < lines_.size() && k < size_t(common::hand_in_line_count); ++k) {
    doc.lines.item[k] = int16_t(lines_[k].item);
    doc.lines.quantity[k] = float(lines_[k].received);
    doc.lines.amount[k] = lines_[k].unit_cost;
  }
  const std::optional<common::HandInBlock> block = common::find_hand_in_block(rt(), ctx());
  // Without a block the lines cannot be handed over, so the error is raised before the change to
  // the other program.
  if (!block) plat::raise(plat::err::out_of_memory);
  common::write_hand_in(*block, doc);
  chain_to_forms();
}

}  // namespace entry
