// C03RCV: the merchandise received program of command 12 "Enter Merchandise
// Purchased". One vendor invoice at a time: merchandise received from a
// vendor or returned to it, freely (option 1, "Non PO") or against one of
// the vendor's open purchase orders (option 2). An accepted receipt changes
// the items' cost layers, list prices, branch quantities and quantities on
// order, settles the purchase order and appends one journal entry of kind 4
// ("MP"); the received lines can be handed to C03FRM for price labels, which
// starts this program again afterwards.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/cost_layers.h"
#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/prompt_accounts.h"
#include "common/purchase_order_files.h"
#include "entry/entry_program.h"

namespace entry {

inline constexpr int receipt_line_capacity = 50;
inline constexpr double receipt_amount_limit = 999999999;  // cents, unit cost and list price
inline constexpr double receipt_branch_limit = 32500;
inline constexpr int purchase_prompt_count = 10;
// Amounts on this program's screens: up to 999,999,999.99 in 15 characters.
inline constexpr double receipt_screen_amount_limit = 99999999999.0;
inline constexpr int receipt_amount_width = 15;

// ---- the receipt's arithmetic, apart from the screens ----

// The due date as typed: "" gives "NONE"; "NONE" and "ASAP" stay; otherwise
// a whole date (whole_date); the text to show ("MM/DD/YY", "NONE",
// "ASAP"), or none when refused.
std::optional<std::string> checked_due_date(std::string_view typed);
// The due date as the journal keeps it: "NONE" is "00/00/00".
std::string stored_due_date(std::string_view shown);

// (list price / unit cost x 100) - 100 to two places; 0 at a unit cost of 0.
double markup_percent(double list_price_cents, double unit_cost_cents);
// The list price of a markup of p percent on the unit cost, in whole cents.
double marked_up_price(double unit_cost_cents, double percent);

// The value, in cents, of the r units a return to the vendor takes out of
// the layers: layer by layer at the layers' costs, or r times the average
// cut to whole cents for average costing.
double returned_value(const common::CostLayers& layers, double units, common::CostingMethod method);

// What the receipt does to one purchase order line: `remaining` is the
// line's quantity still open, `received` and `cancelled` those of its
// entry (0 for entries never reached).
struct OrderLineSettlement {
  bool finished = false;      // received + cancelled >= remaining
  int16_t new_remaining = 0;  // when not finished
  double on_order_drop = 0;   // what leaves the item's quantity on order
};
OrderLineSettlement settle_order_line(double remaining, double received, double cancelled);

// The chain of an order after the finished lines have left it: the head's
// first line and each kept line's next line, in the old order.
struct OrderRelink {
  int16_t first_line = 0;
  std::vector<std::pair<int, int16_t>> next_of;  // (record, next record) of each kept line
};
OrderRelink relink_order(const std::vector<int>& line_records, const std::vector<bool>& finished);

class MerchandiseReceived : public EntryProgram {
 public:
  MerchandiseReceived();

 protected:
  void start() override;
  // One receipt: date, option, vendor or open order, lines, distribution,
  // due date, posting and the price labels.
  void run_document() override;

 private:
  struct ReceiptLine {
    int item = 0;
    int position = 0;  // in the item index
    double received = 0;
    double cancelled = 0;
    double unit_cost = 0;   // cents; for a return the value per unit taken out
    double extended = 0;    // cents: floor(received x cost), or minus the value returned
    double list_price = 0;  // cents
    std::array<double, common::item_branch_count> distribution{};
  };
  struct OpenOrder {
    int list_position = 0;
    int vendor = 0;
    common::PurchaseOrder order;
  };
  struct Distribution {
    int account = 0;
    std::string name;
    double amount = 0;
  };
  enum class Flow { go_on, back, restart, to_options };

  // ---- one receipt ----
  bool take_date();   // false: backspace from the month (the screen is redrawn)
  int take_option();  // 1 or 2; 0 after backspace
  Flow take_vendor();
  Flow take_open_order();
  Flow take_invoice_number();

  // ---- lines ----
  Flow take_lines();
  // One entry form from the item on; `reviewing` opens at the markup (or
  // the distribution) of an existing entry.
  enum class LineEnd { stored, end_key, flush_key, review_key, back_first };
  LineEnd take_line(int n, bool reviewing);
  // The steps of an entry form, one field each; `done` when the line ends
  // otherwise than stored.
  enum class LineStep { item, received, cancelled, cost, list, markup, distribution, store, done };
  // An entry form under way.
  struct LineDraft {
    int n = 0;
    bool reviewing = false;
    int count = 0;  // the entries shown as "N OF count"
    ReceiptLine line{};
    common::Item item{};
    double on_order = 0;
    double received_default = 0;
    double earlier_total = 0;  // the other lines' extended costs
    LineEnd end = LineEnd::stored;
  };
  LineStep take_order_line_item(LineDraft& d);
  LineStep take_line_item(LineDraft& d);
  LineStep item_taken(LineDraft& d);
  LineStep take_received(LineDraft& d);
  LineStep take_cancelled(LineDraft& d);
  LineStep take_unit_cost(LineDraft& d);
  LineStep take_list_price(LineDraft& d);
  LineStep take_markup(LineDraft& d);
  LineStep take_line_distribution(LineDraft& d);
  static LineStep line_end(LineDraft& d, LineEnd end);
  void load_line_item(LineDraft& d, int position);
  void show_line_total(const LineDraft& d);
  void show_figures(const LineDraft& d);
  void show_quantities(const ReceiptLine& line);
  void clear_field(int label);
  Flow flush_question();  // restart on "Y", go_on otherwise
  LineEnd review_lines();
  Flow end_of_entry();
  // The branch distribution of `line`; false after backspace at location 1.
  bool take_distribution(ReceiptLine& line, const common::Item& item, int n);
  double branch_quantity_before(int item, int location, int n) const;

  // ---- after the lines ----
  Flow take_distribution_amounts();
  Flow take_due_date();
  // Checks the whole receipt and writes it; false when a check refused it
  // (a message was shown and nothing was written).
  bool post_receipt();
  // What an accepted receipt writes, worked out before the writes.
  struct ReceiptWrites {
    std::map<int, common::Item> items;  // by index position, as they will be written
    std::vector<OrderLineSettlement> settled;
    std::vector<int> line_records;
    std::vector<bool> finished;
    OrderRelink relink;
    bool order_done = false;
    common::JournalEntryBuffer entry;
  };
  bool refuse_receipt(std::string_view message);  // false, the message shown
  common::Item& receipt_item(std::map<int, common::Item>& items, int position);
  std::string_view receipt_items(std::map<int, common::Item>& items);
  void settle_order(ReceiptWrites& w);
  common::JournalEntryBuffer receipt_journal_entry() const;
  void write_receipt(const ReceiptWrites& w);
  void write_order_settlement(const ReceiptWrites& w);
  void ask_price_labels();

  // ---- screen pieces ----
  void draw_frame();
  void draw_line_form(int n, int count, bool reviewing);
  void show_line(const ReceiptLine& line, const common::Item& item, double on_order);
  int row_of(int label) const;  // screen row of a line-form label
  std::string account_name(int account);
  double total() const;
  bool is_order_line(int n) const { return option_ == 2 && n < int(order_.order.lines.size()); }

  common::PromptAccounts prompts_;
  common::OpenPoList open_list_;
  common::CostingMethod costing_ = common::CostingMethod::fifo;
  std::vector<int> distribution_accounts_;  // row 0 the inventory account

  // The receipt being entered.
  int option_ = 0;
  int vendor_ = 0;
  OpenOrder order_;
  std::string invoice_number_;
  std::vector<ReceiptLine> lines_;
  std::vector<Distribution> distribution_;
  std::string due_date_;
  int next_entry_ = 0;  // the entry a review moves on to
};

}  // namespace entry
