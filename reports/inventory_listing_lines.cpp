// C03STK: the option table and the lines the inventory listings print.
#include <cmath>

#include "common/amount.h"
#include "common/report_line.h"
#include "platform/numbers.h"
#include "reports/inventory_listings.h"

namespace reports {
namespace {

using common::ReportLine;

// Standard lines.
constexpr int number_column = 1;
constexpr int description_column = 6;
constexpr int category_column = 22;
constexpr int unit_end_column = 30;
constexpr int backorder_end_column = 30;
constexpr int sold_end_column = 35;
constexpr int reorder_end_column = 41;
constexpr int quantity_end_column = 48;
constexpr int cost_end_column = 63;
constexpr int price_end_column = 78;

// Branch quantities.
constexpr std::string_view branch_lead = "On Hand at Branch Location ==>";
// Three blanks short of the lead text, four slots of 12 start at columns 32, 44, 56 and 68.
constexpr int branch_slots = 4;
constexpr int branch_slot_width = 12;
constexpr int branch_first_column = 32;

// Price list.
constexpr int price_description_column = 8;
constexpr int price_unit_end_column = 36;
constexpr int price_quantity_end_column = 48;
constexpr int price_end = 72;

// Cost layers.
constexpr int layer_number_end_column = 30;
constexpr int layer_quantity_end_column = 40;
constexpr int layer_cost_end_column = 55;
constexpr int layer_amount_end_column = 72;

// Count sheet.
constexpr int sheet_description_column = 9;
constexpr int sheet_vendor_column = 26;
constexpr int sheet_quantity_column = 45;

std::string amount(double cents) { return common::format_amount_fit("", cents); }

std::string digits(double value) { return common::plain_number_text(value); }

// The stocking unit without a trailing blank.
std::string unit_text(const std::string& unit) {
  return !unit.empty() && unit.back() == ' ' ? unit.substr(0, unit.size() - 1) : unit;
}

// The last two characters of a numeric text (" 1", "10").
std::string last_two(const std::string& text) {
  return text.size() <= 2 ? text : text.substr(text.size() - 2);
}

}  // namespace

// Gives the title, menu text, walk and line layout of an option, and for chain and search walks
// the sort order as well. Option 99 gets the row of option 1, and a number without a row gives no
// value, which the caller has to check.
std::optional<ListingOption> listing_option(int n) {
  using W = ListingWalk;
  using L = ListingLines;
  using common::SortOrder;
  // These three titles are each shared by two options: 1 and 10, 3 and 9, 5 and 11.
  static constexpr std::string_view by_item = "Print Inventory By Item Number";
  static constexpr std::string_view by_description = "Print Inventory By Description";
  static constexpr std::string_view by_category = "Print Inventory By Category";
  switch (n == 99 ? 1 : n) {
    case 1:
      return ListingOption{1, by_item, "Print By Item Number", W::index, L::standard};
    case 2:
      return ListingOption{2, "Print Inventory By Department Number", "Print By Department Number",
                           W::departments, L::standard};
    case 3:
      return ListingOption{3,        by_description, "Print By Description",
                           W::chain, L::standard,    SortOrder::description};
    case 4:
      return ListingOption{4,
                           "Print Inventory By Primary Vendor",
                           "Print By Primary Vendor",
                           W::chain,
                           L::standard,
                           SortOrder::vendor};
    case 5:
      return ListingOption{5, by_category, "Print By Category", W::chain, L::standard, SortOrder::category};
    case 6:
      return ListingOption{6, "Print Inventory Price List", "Print Price List", W::index, L::price_list};
    case 7:
      return ListingOption{7, "Print Low Balance Inventory Items", "Print Low Balance Items", W::index,
                           L::standard};
    case 8:
      return ListingOption{8, "Print Backordered Inventory Items", "Print Backordered Items", W::index,
                           L::standard};
    case 9:
      return ListingOption{9,         by_description, "Print By Description ",
                           W::search, L::standard,    SortOrder::description};
    case 10:
      return ListingOption{10, by_item, "Print By Item", W::entered, L::standard_branches};
    case 11:
      return ListingOption{11, by_category, "Print By Category", W::search, L::standard, SortOrder::category};
    case 12:
      return ListingOption{12, "Print Inventory Cost Layers", "Print Cost Layers", W::index, L::cost_layers};
    case 13:
      return ListingOption{13, "Print Inventory Count Sheet", "Print Inventory Count Sheet", W::locations,
                           L::count_sheet};
    case 14:
      return ListingOption{14, "Print Inventory By Branch Location", "Print By Branch Location", W::index,
                           L::standard_branches};
    default:
      return std::nullopt;
  }
}

// Drops one blank at the end but keeps the one that stands before a positive number. Callers count
// on it: "Page" and 3 join to "Page 3", and department_digit reads its digit from a place that
// includes the blank.
std::string numeric_text(double value) {
  std::string text = plat::number_text_double(value);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Adds quantity times cost over the three layers: 10 at 250 and 5 at 300 with an empty third layer
// make 4000.
double ListedItem::extended_cost() const {
  double cost = 0;
  for (size_t k = 0; k < 3; ++k) cost += item.a.layer_qty[k] * item.b.layer_cost[k];
  return cost;
}

// Central stock isn't stored but is what the branches leave of the quantity on hand: 100 on hand
// with 30 and 20 at two branches leaves 50. The result goes below zero if the branches hold more
// than the total. The loop stops at the size of the record's branch table even if the branch count
// is larger.
double ListedItem::central_quantity(int branch_count) const {
  double q = on_hand();
  for (int b = 0; b < branch_count && b < common::item_branch_count; ++b) q -= item.b.branch_qty[size_t(b)];
  return q;
}

std::string ListedItem::vendor_text() const {
  return digits(item.a.primary_vendor) + ":" + item.a.vendor_ref;
}

// Gives the percentage in hundredths so that amount() can print it like cents: a price of 15000 on
// a cost of 10000 gives 5000 and prints as 50.00. A zero cost gives 0 instead of a division by
// zero.
double markup_hundredths(double total_price, double total_cost) {
  if (total_cost == 0) return 0;
  return std::floor((total_price - total_cost) / total_cost * 10000 + 0.5);
}

// The two lines are read in pairs under shared columns: sold in the period over sold in the year,
// reorder point over reorder quantity, on order over on hand, first layer cost over extended cost,
// and list price over extended price.
std::array<std::string, 2> standard_item_lines(const ListedItem& it) {
  const common::ItemRecordA& a = it.item.a;
  const common::ItemRecordB& b = it.item.b;
  ReportLine one;
  one.place_at_column(number_column, it.number);
  one.place_at_column(description_column, a.description);
  one.place_at_column(category_column, a.category());
  one.place_right_aligned(unit_end_column, unit_text(b.stocking_unit));
  one.place_right_aligned(sold_end_column, numeric_text(a.units_sold_ptd));
  one.place_right_aligned(reorder_end_column, numeric_text(a.reorder_point));
  one.place_right_aligned(quantity_end_column, numeric_text(b.qty_on_order));
  one.place_right_aligned(cost_end_column, amount(b.layer_cost[0]));
  one.place_right_aligned(price_end_column, amount(a.list_price));
  ReportLine two;
  two.place_at_column(number_column, digits(a.department()));
  two.place_at_column(description_column, it.vendor_text());
  two.place_right_aligned(backorder_end_column, numeric_text(b.qty_on_backorder));
  two.place_right_aligned(sold_end_column,
                          numeric_text(plat::val(plat::number_text_single(a.units_sold_ytd))));
  two.place_right_aligned(reorder_end_column, numeric_text(a.reorder_qty));
  two.place_right_aligned(quantity_end_column, numeric_text(it.on_hand()));
  two.place_right_aligned(cost_end_column, amount(it.extended_cost()));
  two.place_right_aligned(price_end_column, amount(it.extended_price()));
  return {one.text(), two.text()};
}

std::array<std::string, 2> standard_totals_lines(const ListingTotals& t) {
  ReportLine one;
  one.place_at_column(1, "Total Inventory Summary");
  one.place_right_aligned(quantity_end_column, numeric_text(t.quantity));
  one.place_right_aligned(cost_end_column, amount(t.cost));
  one.place_right_aligned(price_end_column, amount(t.price));
  ReportLine two;
  two.place_at_column(1, "Total Percent Markup");
  // The markup comes from the summed price and cost, so items of high value weigh more than in an
  // average of the single markups.
  two.place_right_aligned(price_end_column, amount(markup_hundredths(t.price, t.cost)));
  return {one.text(), two.text()};
}

// Lists the quantity of each branch and then the central rest, marked C, four to a line. No
// branches give no lines at all.
std::vector<std::string> branch_quantity_lines(const ListedItem& it, int branch_count) {
  std::vector<std::string> out;
  if (branch_count <= 0) return out;
  // With 27 blanks the arrow ends at column 30, right under the arrow of the first line.
  const std::string continuation = std::string(27, ' ') + "==>";
  ReportLine l;
  l.assign(branch_lead);
  int slot = 0;
  const auto put = [&](const std::string& text) {
    // A full line is written only when another text arrives, so no empty continuation line can
    // follow. With four branches the fifth text, the central quantity, opens the second line.
    if (slot == branch_slots) {
      out.push_back(l.text());
      l.assign(continuation);
      slot = 0;
    }
    l.place_at_column(slot * branch_slot_width + branch_first_column, text);
    ++slot;
  };
  for (int b = 1; b <= branch_count && b <= common::item_branch_count; ++b)
    put(last_two(numeric_text(b)) + ":" + numeric_text(it.item.b.branch_qty[size_t(b - 1)]));
  put(" C:" + numeric_text(it.central_quantity(branch_count)));
  // The last line is still in l at this point and always holds at least the central quantity.
  out.push_back(l.text());
  return out;
}

std::string price_list_line(const ListedItem& it) {
  ReportLine l;
  l.place_at_column(number_column, it.number);
  l.place_at_column(price_description_column, it.item.a.description);
  l.place_right_aligned(price_unit_end_column, unit_text(it.item.b.stocking_unit));
  l.place_right_aligned(price_quantity_end_column, numeric_text(it.on_hand()));
  l.place_right_aligned(price_end, amount(it.item.a.list_price));
  return l.text();
}

// Returns six lines: the three layers, a rule, the totals and the same rule again. Layers with a
// zero quantity print too, so the count is the same for each item.
std::vector<std::string> cost_layer_lines(const ListedItem& it) {
  std::vector<std::string> out;
  ReportLine l;
  for (int n = 1; n <= 3; ++n) {
    const double q = it.item.a.layer_qty[size_t(n - 1)];
    const double c = it.item.b.layer_cost[size_t(n - 1)];
    // The line is used again for each layer; without clearing, the item number and description of
    // the first would show on all three.
    l.clear();
    if (n == 1) {
      l.place_at_column(number_column, it.number);
      l.place_at_column(price_description_column, it.item.a.description);
    }
    l.place_right_aligned(layer_number_end_column, numeric_text(n));
    l.place_right_aligned(layer_quantity_end_column, numeric_text(q));
    l.place_right_aligned(layer_cost_end_column, amount(c));
    l.place_right_aligned(layer_amount_end_column, amount(q * c));
    out.push_back(l.text());
  }
  l.clear();
  l.place_right_aligned(layer_quantity_end_column, "-------");
  l.place_right_aligned(layer_amount_end_column, std::string(15, '-'));
  const std::string rule = l.text();
  out.push_back(rule);
  l.clear();
  l.place_right_aligned(layer_quantity_end_column, numeric_text(it.on_hand()));
  l.place_right_aligned(layer_amount_end_column, amount(it.extended_cost()));
  out.push_back(l.text());
  out.push_back(rule);
  return out;
}

// The double rule has the same widths as the single one in cost_layer_lines, 7 and 15, and ends at
// the same columns.
std::array<std::string, 2> cost_layer_totals_lines(const ListingTotals& t) {
  ReportLine one;
  one.place_at_column(1, "Total Inventory Summary");
  one.place_right_aligned(layer_quantity_end_column, numeric_text(t.quantity));
  one.place_right_aligned(layer_amount_end_column, amount(t.cost));
  ReportLine two;
  two.place_right_aligned(layer_quantity_end_column, "=======");
  two.place_right_aligned(layer_amount_end_column, std::string(15, '='));
  return {one.text(), two.text()};
}

// Location 0 is the central location and takes the computed rest; branch numbers start at 1 and
// the table at 0, hence the minus one. The location must lie within the branch table, which is not
// checked here. Without the quantity choice it isn't used.
std::string count_sheet_line(const ListedItem& it, int location, int branch_count, bool with_quantity) {
  ReportLine l;
  l.place_at_column(number_column, " " + it.number);
  l.place_at_column(sheet_description_column, it.item.a.description);
  l.place_at_column(sheet_vendor_column, it.vendor_text());
  if (with_quantity) {
    const double q =
        location == 0 ? it.central_quantity(branch_count) : it.item.b.branch_qty[size_t(location - 1)];
    l.place_at_column(sheet_quantity_column, numeric_text(q));
  }
  return l.text();
}

// The texts are padded to match count_sheet_line: Description starts at column 9, Vendor # at 26
// and On Hand at 45. Without the quantity, Phy Count moves up to column 45.
std::string count_sheet_heading(bool with_quantity) {
  return std::string("Item #  Description      ") + "Vendor #           " +
         (with_quantity ? "On Hand  " : "") + "Phy Count";
}

// Turns the end of the item index into the number of the last bookmark row, counted from 0. Taking
// off 1/16 means that an end exactly on a mark belongs to the row before: a quotient of 5 gives 4
// and 5.5 gives 5. An end equal to the base gives -1, for no rows.
int search_last_row(double item_index_end, double item_bookmark_base) {
  return int(std::floor((item_index_end - item_bookmark_base) / common::bookmark_spacing - 0.0625));
}

// Finds the bookmark row from which a search in sorted order can start without missing a match, or
// -1 if there are no rows. The marks must be in ascending order for the chosen sort, because the
// scan stops at the first key that reaches the text.
int search_start_row(const common::SortBookmarks& marks, common::SortOrder order, std::string_view text,
                     int last_row) {
  const int last = std::min(last_row, marks.last_row());
  if (last < 0) return -1;
  for (int row = 0; row <= last; ++row) {
    // Only as many characters as the search text has are compared, so a longer key that begins
    // with the text counts as equal.
    const std::string key = marks.mark(row, order).key.substr(0, text.size());
    // Steps back one row, since matches may begin between the previous mark and this one. With
    // marks AD, HA and MO a search for HA stops at row 1 and starts from row 0.
    if (key >= text) return row == 0 ? 0 : row - 1;
  }
  // All marks sort before the text, so a match can only lie after the last one: ZZ in the same
  // example starts from row 2.
  return last;
}

}  // namespace reports
