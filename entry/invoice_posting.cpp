// C03SLE: the totals per account, the acceptance, the backorders recorded
// at acceptance, the posting of an accepted invoice, the daily invoice copy
// and the hand-in to the forms program.
#include <algorithm>
#include <cmath>

#include "common/amount.h"
#include "common/cost_layers.h"
#include "common/hand_in_block.h"
#include "common/journal_file.h"
#include "common/record_access.h"
#include "entry/invoice_entry.h"
#include "launcher/session_block.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace entry {
namespace {

constexpr int first_total_row = 8;
constexpr int last_total_row = 17;
// One column left of the labels, because printed_number starts a positive account with a blank;
// its first digit then stands at column 20, in line with "Net Due".
constexpr int account_column = 19;
constexpr int label_column = 20;
constexpr int amount_column = 43;
constexpr int amount_width = 15;
constexpr int amount_field_length = 10;
constexpr int account_name_width = 17;
// Shares its row with the save and print questions. record_backorders clears the row once it has
// finished.
constexpr int backorder_row = 21;
constexpr int question_row = 21;
constexpr int customer_name_width = 27;

std::string printed_number(double value) {
  return (value < 0 ? "" : " ") + common::plain_number_text(value) + " ";
}

}  // namespace

// ---------------------------------------------------------------------------
// Totals and acceptance

void InvoiceEntry::compute_totals() {
  // totals_ holds the k income accounts at 0 to k-1, the sales tax at k, the amount tendered at
  // k+1 and the discount at k+2. The last two are kept as negative amounts. The rest of the
  // posting code relies on these positions.
  const int k = income_count_;
  totals_.assign(size_t(k + 3), 0.0);
  double tax = 0;
  double gross = 0;
  for (const InvoiceLine& line : lines_) {
    const common::Item item = common::read_item(rt(), item_block_, find_item(line.item_number));
    tax += line.tax;
    // Sales of a department without an income account of its own go to the
    // first account, never onto the sales tax position.
    int position = item.a.department() - 1;
    // Departments count from 1. With three income accounts, department 2 goes to position 1, while
    // department 5 would be position 4 and goes to 0.
    if (position >= k || position < 0) position = 0;
    totals_[size_t(position)] += line_extended_price(line);
    // The same sale without its discount, kept only to find out how much discount was given.
    gross += common::discounted_cents(line.sold, line.list_price, 0);
  }
  double net = 0;
  // Adds up the income positions only; the tax is kept out of the discount.
  for (int p = 0; p < k; ++p) net += totals_[size_t(p)];
  totals_[size_t(k)] = tax;
  // A gross of 100 and a net of 90 give -10. The discount goes to the daily copy and the forms
  // program but is not posted, since the net sales are already reduced by it.
  totals_[size_t(k + 2)] = -(gross - net);
  // Taken from the lines, whose net amounts and taxes are the same ones added up above. Starting
  // again here also drops a tax changed on the totals screen and an amount tendered.
  invoice_total_ = running_total();
  tendered_ = 0;
}

void InvoiceEntry::show_totals() {
  common::Screen& s = screen();
  const int k = income_count_;
  screen().clear_rows(first_total_row, last_total_row);
  // Stops at the tax position. The row after it stays free for the amount tendered, which is why
  // the net due stands two rows below the tax.
  for (int p = 0; p <= k; ++p) {
    const int account = account_list_[size_t(p)];
    std::string name = ledger_name(common::ledger_section::gl_accounts, account);
    if (name.size() > size_t(account_name_width)) name.resize(size_t(account_name_width));
    s.print_at(first_total_row + p, account_column, printed_number(account) + name);
    print_amount(first_total_row + p, amount_column, totals_[size_t(p)], amount_width);
  }
  s.locate_clear_line(first_total_row + k + 2, 0);
  s.print_at(first_total_row + k + 2, label_column, "Net Due");
  print_amount(first_total_row + k + 2, amount_column, invoice_total_ - tendered_, amount_width);
}

InvoiceEntry::Flow InvoiceEntry::take_totals() {
  const int k = income_count_;
  // The rows follow the number of income accounts: with two of them the tax is on row 10, the
  // amount tendered on 11, the net due on 12 and the question on 13.
  const int tax_row = first_total_row + k;
  const int tendered_row = tax_row + 1;
  const int net_row = tax_row + 2;
  const int ok_row = tax_row + 3;
  common::Screen& s = screen();
  const auto show_net = [&](double net) { print_amount(net_row, amount_column, net, amount_width); };
  enum class Step { compute, tax, tendered, accept };
  Step step = Step::compute;
  for (;;) {
    switch (step) {
      case Step::compute:
        compute_totals();
        show_totals();
        step = Step::tax;
        break;
      case Step::tax: {
        const int exit = editor().input_number_field(
            common::Field{tax_row, amount_column, common::FieldType::number, amount_field_length,
                          amount_field_text(totals_[size_t(k)])});
        if (exit == common::field_exit::back) {
          screen().clear_rows(first_total_row, last_total_row);
          return Flow::back;
        }
        if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) break;
        const double tax =
            exit == common::field_exit::empty_enter ? totals_[size_t(k)] : editor().field_value();
        // The total moves by the difference, so this must come before the old tax is overwritten.
        // A total of 108 with the tax changed from 8 to 5 becomes 105.
        invoice_total_ += tax - totals_[size_t(k)];
        totals_[size_t(k)] = tax;
        std::string name = ledger_name(common::ledger_section::gl_accounts, account_list_[size_t(k)]);
        if (name.size() > size_t(account_name_width)) name.resize(size_t(account_name_width));
        s.locate_clear_line(tax_row, 0);
        s.print_at(tax_row, account_column, printed_number(account_list_[size_t(k)]) + name);
        print_amount(tax_row, amount_column, tax, amount_width);
        show_net(invoice_total_);
        // A cash sale is paid in full: the whole total counts as tendered, nothing is left due,
        // and the tendered question is skipped.
        if (customer_ == 0) {
          totals_[size_t(k + 1)] = -invoice_total_;
          show_net(0);
          step = Step::accept;
        } else {
          step = Step::tendered;
        }
        break;
      }
      case Step::tendered: {
        s.locate_clear_line(tendered_row, 0);
        s.print_at(tendered_row, account_column,
                   printed_number(config_.number(cfg::cash_account)) + "AMOUNT TENDERED");
        const int exit =
            editor().input_number_field(common::Field{tendered_row, amount_column, common::FieldType::number,
                                                      amount_field_length, amount_field_text(tendered_)});
        if (exit == common::field_exit::back) {
          s.locate_clear_line(tendered_row, 0);
          step = Step::tax;
          break;
        }
        if (exit != common::field_exit::accepted && exit != common::field_exit::empty_enter) break;
        // Enter keeps the earlier amount, which is zero the first time.
        if (exit == common::field_exit::accepted) tendered_ = editor().field_value();
        // Stored negative, the sign with which post_invoice writes it to the receivable account.
        totals_[size_t(k + 1)] = -tendered_;
        print_amount(tendered_row, amount_column, tendered_, amount_width);
        show_net(invoice_total_ - tendered_);
        step = Step::accept;
        break;
      }
      case Step::accept: {
        s.locate_clear_line(ok_row, 0);
        s.print_at(ok_row, label_column, "All OK? (Y/N) ");
        const int exit = editor().input_yes_no_field(
            common::Field{ok_row, label_column + 14, common::FieldType::yes_no, 1, ""});
        const bool answered = exit == common::field_exit::accepted;
        if (answered && editor().field_text() == "Y") {
          // An account the invoice would post to that the ledger does not
          // hold: nothing is written, and the invoice goes.
          const int missing = missing_account();
          // Checked before go_on is returned, so a wrong account setting is found before the
          // posting starts.
          if (missing == 0) return Flow::go_on;
          // missing_account reports account number 0 as -1, which is shown here as 0.
          s.show_error_message("Account " + common::plain_number_text(std::max(missing, 0)) +
                               " Not In Ledger");
          return Flow::restart;
        }
        // Only N and back lead to an earlier step; any other exit asks again.
        if (exit != common::field_exit::back && !(answered && editor().field_text() == "N")) break;
        // A cash sale has no tendered step to return to, so its totals are computed afresh and a
        // tax changed by hand is lost. A customer's invoice keeps its tax and goes back to the
        // amount tendered.
        step = customer_ == 0 ? Step::compute : Step::tendered;
        if (customer_ != 0) show_net(invoice_total_);
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Accounts the invoice posts to

int InvoiceEntry::missing_account() {
  // Gathers the accounts the posting will use, then looks up each one. The conditions here have to
  // follow those of post_invoice, or an account could be posted to without having been checked.
  // Returns 0 when none is missing.
  const int k = income_count_;
  std::vector<int> accounts;
  // post_invoice writes no journal line for a zero total, so that account need not exist.
  for (int p = 0; p <= k; ++p)
    if (totals_[size_t(p)] != 0) accounts.push_back(account_list_[size_t(p)]);
  // The debit side the posting takes from the entry: the receivable account
  // for a customer (and the cash account for what was tendered), the cash
  // account for a cash sale.
  const bool any_entry = !accounts.empty() || totals_[size_t(k + 1)] != 0;
  if (customer_ != 0 && any_entry) accounts.push_back(account_list_[size_t(k + 1)]);
  if ((customer_ == 0 && any_entry) || (customer_ != 0 && totals_[size_t(k + 1)] != 0))
    accounts.push_back(int(config_.number(cfg::cash_account)));
  // The cost-of-sales accounts the accumulated cost of the lines goes to.
  const int department_count = int(config_.number(cfg::department_count));
  for (const InvoiceLine& line : lines_) {
    // A line that sells nothing adds no cost, so its cost-of-sales account is not needed.
    if (line.sold == 0) continue;
    const common::Item item = common::read_item(rt(), item_block_, find_item(line.item_number));
    const int d = common::booking_department(item.a.department(), department_count);
    const int account = int(config_.number(cfg::department_cost_of_sales_account(d)));
    // A department with no cost-of-sales account set is passed over here, unlike the accounts
    // above, where zero counts as missing.
    if (account != 0) accounts.push_back(account);
  }
  // Returns the first account that fails. Zero would read as "none missing", so it is returned as
  // -1.
  for (const int account : accounts)
    if (account <= 0 || common::find_account(ledger_index_, status_.section_start,
                                             common::ledger_section::gl_accounts, account) == 0)
      return account == 0 ? -1 : account;
  return 0;
}

// ---------------------------------------------------------------------------
// Backorders recorded at acceptance

void InvoiceEntry::record_backorders() {
  // Reset before either early return, so that post_invoice, which adds these figures to the items,
  // finds zeros when no backorder is made.
  recorded_.assign(lines_.size(), 0.0);
  if (std::none_of(lines_.begin(), lines_.end(), [](const InvoiceLine& l) { return l.ordered > l.sold; }))
    return;
  if (!ask_yes_no(backorder_row, label_column, "Backorder low balance items? (Y/N) ")) return;
  // The list keys are twice the number, and post_invoice halves the item key again. A four-digit
  // customer number gives at most 19998, which fits in 16 bits.
  const auto customer_key = int16_t(2 * customer_);
  for (size_t i = 0; i < lines_.size(); ++i) {
    const InvoiceLine& line = lines_[i];
    if (line.ordered <= line.sold) continue;
    const double shortfall = line.ordered - line.sold;
    // Leaves the loop, not the method: entries added before the list was full still count, and
    // backordered_ has to be set for them.
    if (invoice_backorders_.count() >= common::backorder_capacity) {
      screen().show_error_message("Backorder Limit Exceeded");
      break;
    }
    const auto item_key = int16_t(2 * line.item_number);
    const int found = invoice_backorders_.find(customer_key, item_key);
    if (found != 0) {
      // An owed quantity stays within what the list's 16-bit entry holds.
      common::BackorderEntry& e = invoice_backorders_.entry(found);
      const double owed = std::min(double(e.backorder_quantity) + shortfall, backorder_quantity_cap);
      // Holds what was really added, which is less than the shortfall once the cap applies, so the
      // item's backorder quantity grows by the same amount as the list. With 5 owed and 4 short
      // this is 4. It must be worked out before the entry is overwritten.
      recorded_[i] = std::max(0.0, owed - e.backorder_quantity);
      e.backorder_quantity = int16_t(owed);
    } else {
      recorded_[i] = std::min(shortfall, backorder_quantity_cap);
      invoice_backorders_.insert(common::BackorderEntry{customer_key, item_key, int16_t(recorded_[i])});
    }
  }
  // Tells post_invoice to write the list; up to then the new entries exist in memory only.
  backordered_ = true;
  screen().locate_clear_line(backorder_row, 0);
}

// ---------------------------------------------------------------------------
// Posting
//
// Everything an accepted invoice changes is worked out in memory first:
// the items (layers, sales, branch quantity, quantity on backorder), the
// department accumulators, the backorder list, the journal entries and the
// status cells; an item that cannot give what its line sells stops the
// posting before anything is written. Then it is written in the caller's
// write group, the journal records first and the status file last.

bool InvoiceEntry::post_invoice() {
  // Returns false when a line's item is not found or cannot cover the sale. The changes lie in
  // local copies at that point, so leaving drops them.
  screen().show_one_moment(ctx().message_row);
  const int k = income_count_;
  const int department_count = int(config_.number(cfg::department_count));
  // The cost accumulator file stays open from the read of the department
  // accumulators to their write.
  common::open_cost_file(rt(), prefix_);
  common::DepartmentCosts costs = common::read_department_costs(rt());
  // Closes the cost file before the message, so a refusal after the open above should go through
  // here and not through a plain return.
  const auto refuse = [&](std::string_view message) {
    rt().close(common::slot::address);
    screen().show_error_message(message);
    return false;
  };

  struct ItemChange {
    int position = 0;
    common::Item after;
  };
  std::vector<ItemChange> items;
  items.reserve(lines_.size() + collected_.size());  // the pointers below stay valid
  // Gives each item one pending copy. An item that is both delivered from a backorder and sold on
  // a line gets both changes; a second read from the file would lose the first one. Each call adds
  // at most one entry, which the reserve above covers.
  const auto item_change = [&](int number) -> ItemChange* {
    const int position = find_item(number);
    if (position == 0) return nullptr;
    for (ItemChange& c : items)
      if (c.position == position) return &c;
    items.push_back(ItemChange{position, common::read_item(rt(), item_block_, position)});
    return &items.back();
  };
  // The backorders this invoice delivers no longer count as owed.
  for (const common::BackorderEntry& e : collected_) {
    // An item that can no longer be found is passed over here, while a line with such an item
    // refuses the whole posting. The quantity does not drop below zero.
    if (ItemChange* c = item_change(e.item_key / 2))
      c->after.b.qty_on_backorder = std::max(0.0, c->after.b.qty_on_backorder - e.backorder_quantity);
  }
  for (size_t i = 0; i < lines_.size(); ++i) {
    const InvoiceLine& line = lines_[i];
    ItemChange* c = item_change(line.item_number);
    if (c == nullptr) return refuse("Invalid Item Number");
    common::Item& item = c->after;
    // Takes the units from the layers of the pending copy and adds their cost to costs, both still
    // in memory. A line that comes up short therefore leaves the files as they were, even if
    // earlier lines went through.
    const common::SaleResult sale = common::sell_from_layers(
        item, line.sold, common::booking_department(item.a.department(), department_count), costing_, costs);
    if (sale.outcome != common::LayerOutcome::done) return refuse("Insufficient Inventory");
    if (branch_count_ > 0) {
      double& quantity = item.b.branch_qty[size_t(branch_ - 1)];
      // Held at zero from below. A negative quantity sold raises the branch stock.
      quantity = std::max(0.0, quantity - line.sold);
    }
    // The size test covers the case where recorded_ holds no entry for the line.
    if (i < recorded_.size()) item.b.qty_on_backorder += recorded_[i];
    const double net = net_unit_price(line);
    item.b.sales_ptd += line.sold * net;
    item.b.sales_ytd += line.sold * net;
  }

  const std::string date = date_text();
  common::JournalEntryBuffer sales;
  sales.kind = common::JournalKind::invoice_register;
  sales.date = common::journal_date(date);
  sales.reference = invoice_text_;
  // Writes the income accounts and the tax with reversed sign and leaves out zero totals. The
  // debit side is not listed here.
  for (int p = 0; p <= k; ++p)
    if (totals_[size_t(p)] != 0)
      sales.lines.push_back(common::JournalLine{int16_t(account_list_[size_t(p)]), int16_t(customer_),
                                                -totals_[size_t(p)], 0, 0});
  common::JournalEntryBuffer receipt;
  // Only a customer's payment gets an entry of its own; for a cash sale the amount tendered is not
  // written as a receipt.
  if (customer_ != 0 && totals_[size_t(k + 1)] != 0) {
    receipt.kind = common::JournalKind::cash_receipts;
    receipt.date = sales.date;
    receipt.reference = invoice_text_;
    // The amount is already negative in totals_, so unlike the sales lines it is not reversed.
    receipt.lines.push_back(common::JournalLine{int16_t(account_list_[size_t(k + 1)]), int16_t(customer_),
                                                totals_[size_t(k + 1)], 0, 0});
    std::string text = customer_name_;
    text.resize(size_t(customer_name_width), ' ');
    receipt.text = text;
  }
  const bool backorders_changed = !collected_.empty() || backordered_;

  if (!sales.lines.empty() || !receipt.lines.empty()) {
    // A journal that does not open raises its error here, ahead of the item, cost, backorder and
    // status writes.
    if (common::open_journal_file(rt(), prefix_) != 0) plat::raise(plat::err::file_not_found);
    bool written = !sales.lines.empty() && common::write_journal_entry(rt(), sales, status_);
    // The call stands before "|| written" on purpose: the other way round, a written sales entry
    // would cause the receipt to be skipped.
    if (!receipt.lines.empty()) written = common::write_journal_entry(rt(), receipt, status_) || written;
    rt().close(common::slot::sequential);
    if (written) status_.cell(cell::journal_state) = 1;
  }
  for (const ItemChange& c : items) common::write_item(rt(), item_block_, c.position, c.after, branch_count_);
  rt().close(common::slot::item);
  // Opened again at once, because line entry and compute_totals read items without opening the
  // file themselves.
  common::open_item_file(rt(), prefix_);
  common::write_department_costs(rt(), costs);
  rt().close(common::slot::address);
  if (backorders_changed) {
    common::write_backorder_list(rt(), prefix_, invoice_backorders_);
    // The count in the status file has to match the list just written, so the two are changed
    // together.
    status_.cell(cell::backorder_count) = float(invoice_backorders_.count());
  }
  status_.cell(cell::last_invoice_number) = float(invoice_value_);
  // Comes after all the cells are set; a cell changed below this line would not be written by this
  // posting.
  common::write_status_file(rt(), prefix_, status_);
  // The working list becomes the current one only now, so a refused posting leaves backorders_ as
  // it was.
  backorders_ = invoice_backorders_;
  return true;
}

// ---------------------------------------------------------------------------
// Daily invoice and printing

void InvoiceEntry::ask_save() {
  // Roughly centres the 25-character question: a screen 80 wide gives column 27.
  const int column = ctx().screen_width / 2 - 13;
  const int k = income_count_;
  screen().locate_clear_line(ctx().message_row, 0);
  if (ask_yes_no(question_row, column, "Save this invoice? (Y/N) ")) {
    common::DailyInvoiceRecord record;
    record.invoice_number = invoice_text_;
    record.date = session().today_date();
    record.customer_number = customer_;
    record.customer_po = order_reference_;
    for (const InvoiceLine& line : lines_)
      record.lines.push_back(
          common::DailyInvoiceLine{double(line.item_number), line.ordered, line.sold, line.list_price});
    // The tendered amount and the discount keep the negative sign they have in totals_, in this
    // record and in the hand-in alike.
    record.sales_tax = totals_[size_t(k)];
    record.amount_tendered = totals_[size_t(k + 1)];
    record.discount = totals_[size_t(k + 2)];
    save_daily_invoice(record);
  }
}

void InvoiceEntry::ask_print() {
  const int column = ctx().screen_width / 2 - 13;
  // With destination 0 the question is not asked at all.
  if (session().print_destination() == 0) return;
  if (ask_yes_no(question_row, column, "Print this invoice? (Y/N) ")) hand_in_and_print();
}

void InvoiceEntry::save_daily_invoice(const common::DailyInvoiceRecord& record) {
  // The old count goes to the append, and the cell is raised only afterwards, so the status file
  // does not count a record before it has been appended.
  const int count = int(status_.cell(cell::daily_invoice_count));
  common::append_daily_invoice(rt(), prefix_, record, count);
  status_.cell(cell::daily_invoice_count) = float(count + 1);
  common::write_status_file(rt(), prefix_, status_);
}

void InvoiceEntry::hand_in_and_print() {
  const int k = income_count_;
  common::InvoiceHandIn doc;
  // The index of the last line, not the number of lines: three lines give 2.
  doc.last_line = int16_t(lines_.size() - 1);
  doc.customer_number = int16_t(customer_);
  doc.invoice_date = common::journal_date(date_text());
  doc.customer_po = order_reference_;
  doc.sales_tax = totals_[size_t(k)];
  doc.amount_tendered = totals_[size_t(k + 1)];
  doc.discount = totals_[size_t(k + 2)];
  doc.invoice_number = invoice_text_;
  for (size_t i = 0; i < lines_.size(); ++i) {
    doc.lines.item[i] = int16_t(lines_[i].item_number);
    doc.lines.quantity[i] = float(lines_[i].ordered);
    doc.lines.shipped[i] = float(lines_[i].sold);
    // The list price of one unit, before discount; the discount is handed over as one sum for the
    // invoice.
    doc.lines.amount[i] = lines_[i].list_price;
  }
  const std::optional<common::HandInBlock> block = common::find_hand_in_block(rt(), ctx());
  if (!block) plat::raise(plat::err::out_of_memory);
  common::write_hand_in(*block, doc);
  // Must come last, since the forms program takes the invoice from the block filled above.
  chain_to_forms();
}

}  // namespace entry
