// C03STK: the inventory listings, command 25 options 1 to 14 (and 25.99,
// which prints option 1). Items are visited through the item index in
// block 4, along one of the three sort chains of the item file, or along a
// chain from the first key that begins with a search text; each option
// decides which items are printed, in which lines, and with which totals.
// Nothing is written but the record word of index entry 0 (the slot a chain
// walk reads its items through), so the index is marked as not loaded when
// the program ends.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/company_config.h"
#include "common/field_editor.h"
#include "common/item_file.h"
#include "common/item_index.h"
#include "common/module_program.h"
#include "common/report.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"

namespace reports {

// How an option visits the items.
enum class ListingWalk { index, departments, chain, search, entered, locations };
// The lines an option prints per item, and its column headings.
enum class ListingLines { standard, standard_branches, price_list, cost_layers, count_sheet };

struct ListingOption {
  int number = 1;
  std::string_view command_description;
  std::string_view screen_title;  // "I/C - " in front
  ListingWalk walk = ListingWalk::index;
  ListingLines lines = ListingLines::standard;
  common::SortOrder order = common::SortOrder::description;  // chain and search walks
};

// The option of command 25.n; 99 gives option 1. None for other numbers.
std::optional<ListingOption> listing_option(int option_number);

// The run-time's number text without its trailing blank: " 5", "-5".
std::string numeric_text(double value);

// One item as the listings print it.
struct ListedItem {
  std::string number;  // digits, no blank
  common::Item item;
  double on_hand() const { return item.a.quantity_on_hand(); }
  // Cents.
  double extended_cost() const;
  double extended_price() const { return item.a.list_price * on_hand(); }
  // On hand less the quantities at the first `branch_count` branches.
  double central_quantity(int branch_count) const;
  // "12:ABC-100     "
  std::string vendor_text() const;
};

// The run totals of a listing (8-byte reals; amounts in cents).
struct ListingTotals {
  double quantity = 0;
  double cost = 0;
  double price = 0;
};

// Markup in hundredths of a percent: (price - cost) / cost, rounded; 0 when
// the cost is 0.
double markup_hundredths(double total_price, double total_cost);

// The two standard lines of an item (78 columns).
std::array<std::string, 2> standard_item_lines(const ListedItem& item);
// The standard totals: "Total Inventory Summary" and "Total Percent Markup".
std::array<std::string, 2> standard_totals_lines(const ListingTotals& totals);
// The branch-quantity lines of options 10 and 14 (without the blank line
// after them); none when the company has no branches.
std::vector<std::string> branch_quantity_lines(const ListedItem& item, int branch_count);
// Option 6's line.
std::string price_list_line(const ListedItem& item);
// Option 12's seven lines of an item with something on hand.
std::vector<std::string> cost_layer_lines(const ListedItem& item);
std::array<std::string, 2> cost_layer_totals_lines(const ListingTotals& totals);
// Option 13's line of an item at `location` (0 central, else a branch).
std::string count_sheet_line(const ListedItem& item, int location, int branch_count, bool with_quantity);
std::string count_sheet_heading(bool with_quantity);

// The last bookmark row a search looks at, from the status cells.
int search_last_row(double item_index_end, double item_bookmark_base);
// The bookmark row a search in `order` for `text` starts from: the row
// before the first of rows 0 .. last_row whose key, cut to the text's
// length, is not less than the text; -1 when there is no row.
int search_start_row(const common::SortBookmarks& marks, common::SortOrder order, std::string_view text,
                     int last_row);

class InventoryListings : public common::ModuleProgram {
 public:
  InventoryListings();

 protected:
  void main() override;

 private:
  using ItemStep = std::function<bool(common::Report&, const ListedItem&)>;

  void set_up();
  // The system title with the screen id, and the title with the company label.
  void show_title_screen(std::string_view title);
  void show_option_title();
  void operator_keys_on();

  // The dialogues; false when the operator chose no listing.
  bool ask_search_text();
  bool ask_item_numbers();
  bool ask_count_sheet();

  // Prints the option's listing; the dialogue (if any) has been answered.
  void print_listing(common::Report& report);
  void page_heading(common::Report& report);

  // The walks; false once the operator ended the report.
  bool index_walk(common::Report& report, const ItemStep& step);
  bool chain_walk(common::Report& report, common::SortOrder order);
  bool search_walk(common::Report& report);
  // The first record of `order`'s chain whose key begins with the search
  // text; -1 when there is none.
  int find_first_match(common::SortOrder order);

  // Per item.
  bool standard_item(common::Report& report, const ListedItem& item);
  bool print_lines(common::Report& report, const std::vector<std::string>& lines);
  // The totals; they still print after the operator ended an index walk.
  bool totals_line(common::Report& report, const std::string& text);
  bool standard_totals(common::Report& report);
  bool cost_layer_totals(common::Report& report);

  ListedItem item_at_position(int position);
  ListedItem item_at_record(int record);
  int item_slot_count();

  std::optional<common::FieldEditor> editor_;
  ListingOption option_;
  common::IndexBlockRef block_;

  std::string prefix_;
  std::string company_label_;
  std::string company_name_;
  std::string today_;
  std::string printer_id_line_;
  int department_count_ = 0;
  int branch_count_ = 0;
  common::StatusFile status_;
  common::SortBookmarks marks_;

  ListingTotals totals_;
  int department_ = 0;
  int location_ = 0;
  bool with_quantity_ = true;
  bool all_locations_ = false;
  std::string search_text_;
  std::vector<int> entered_positions_;
};

}  // namespace reports
