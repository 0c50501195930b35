// C03POE: the purchase order entry program of command 11 "Enter Purchase
// Orders". Each order gets a date and a number, then either lines typed for
// one vendor (option 1) or the items of a low-balance scan (option 2), which
// are kept in a pending list by vendor and taken one vendor at a time. An
// accepted order goes into the open purchase order list and the ".PO" file,
// raises the items' quantities on order and can be handed to C03FRM for
// printing; C03FRM starts this program again afterwards.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/item_file.h"
#include "common/low_balance_block.h"
#include "common/purchase_order_files.h"
#include "entry/entry_program.h"

namespace entry {

inline constexpr int po_line_capacity = 50;
inline constexpr double po_line_quantity_limit = 32500;
inline constexpr double po_on_order_limit = 65000;
inline constexpr double po_unit_cost_limit = 999999999;  // cents

// The quantity the scan suggests: MAX(reorder point - available - on order,
// reorder quantity), available being on hand less backorders.
double suggested_order_quantity(const common::Item& item);
// Whether the low-balance scan offers the item: reorder point >= available
// + quantity on order.
bool item_is_low(const common::Item& item);
// Puts (vendor, item) before the first entry of a greater vendor key.
void add_pending_item(std::vector<common::LowBalanceEntry>& list, common::LowBalanceEntry entry);

class PurchaseOrderEntry : public EntryProgram {
 public:
  PurchaseOrderEntry();

 protected:
  void start() override;
  // One order: date and number, option, vendor, lines, recording.
  void run_document() override;
  // The day of the order date is checked against its month.
  std::string_view date_refusal(int which, int value) const override;
  // The pending list never outlives the command.
  void before_leaving() override;

 private:
  struct OrderLine {
    int item = 0;
    double quantity = 0;
    double unit_cost = 0;  // cents
    std::string vendor_ref;
  };
  enum class HeadEnd { option_menu, pending_vendor };
  enum class LinesEnd { finished, to_options };
  enum class OptionEnd { by_hand, pending_vendor, back };

  void test_data_disk();
  HeadEnd take_head();
  OptionEnd option_menu();
  bool take_vendor(int default_vendor, bool warn_not_primary);  // false: back
  OptionEnd low_balance_scan();
  bool take_pending_vendor();  // false when the list is empty
  LinesEnd take_lines(std::vector<int> preset_items);
  bool take_one_line(int n, int preset_item);  // false: a function key or backspace at an empty item
  // F3: the entries from a chosen one on; 0 to go on entering, or the exit
  // of F1 or F2 typed during the review.
  int review();
  void retype_line(OrderLine& line);
  // The unit cost field showing `shown`: false after backspace, else the
  // cost accepted in `cost` (Enter keeps the one shown).
  bool take_unit_cost(double shown, double& cost);
  bool end_of_entry();  // true: record
  void record_order();
  // An item of the order with its quantity on order raised.
  struct ItemChange {
    int position = 0;
    common::Item after;
  };
  std::vector<ItemChange> items_on_order();
  void write_order(float order_date, const std::vector<ItemChange>& items, common::PoRecordBitmap bitmap);
  bool ask_print_order();  // true on "Y"
  void hand_in_order(float order_date);
  void draw_frame(const std::string& screen_id);
  void draw_line_form(int n);

  common::OpenPoList open_list_;
  common::PoNumberCount po_numbers_;  // the completed and open orders' numbers

  std::string po_number_;
  int vendor_ = 0;
  bool by_hand_ = true;
  std::vector<OrderLine> lines_;
  double total_ = 0;
};

}  // namespace entry
