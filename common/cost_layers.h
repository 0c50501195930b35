// The cost layers of an item: three quantities, each with the unit cost in
// cents at which it came in, layer 1 the newest. Selling, returning,
// receiving and counting stock change the layers; what leaves stock is
// costed from them by the company's costing method.
//
// The arithmetic works on a small value (CostLayers) and is the same for
// every program that carries it: the invoice program (sales and customer
// returns), the receiving program (receipts and returns to the vendor) and
// the journal entry program (adjustments and the initial inventory). The
// Item overloads read the layers out of the item records, run the same
// arithmetic and put them back; the caller writes the item.
//
// Rounding is plat::nearest (halves up) wherever the amounts are taken to
// the nearest cent, and floor where an operation cuts, each as noted.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/item_file.h"

namespace common {

// The largest values the item record holds: layer quantities are 3-byte
// packed numbers, layer costs 4-byte packed numbers (cents).
inline constexpr double max_layer_quantity = 16777215;
inline constexpr double max_layer_cost = 4294967295.0;
inline constexpr int cost_layer_count = 3;

struct CostLayers {
  std::array<double, cost_layer_count> qty{};   // layer 1 (newest) first
  std::array<double, cost_layer_count> cost{};  // unit cost in cents, same order

  double on_hand() const { return qty[0] + qty[1] + qty[2]; }
  // q1 x c1 + q2 x c2 + q3 x c3, in cents.
  double total_value() const { return qty[0] * cost[0] + qty[1] * cost[1] + qty[2] * cost[2]; }
  // Every quantity and cost is a whole number the item record can hold.
  bool fits_item_record() const;
  bool operator==(const CostLayers&) const = default;
};

CostLayers layers_of(const Item& item);
void store_layers(Item& item, const CostLayers& layers);

// ---- costing method ----

// The receiving and journal entry programs: 128 average, else 2 LIFO, else
// FIFO (common::costing_method in company_config.h). The invoice program
// tests the bits the other way round: 2 LIFO, then 64 FIFO, then 128
// average, each later test winning; with none of the three bits it keeps
// an empty method text, which it sells at average cost.
CostingMethod sale_costing_method(int option_bits);
// The method text as the programs keep it: "LIFO", "FIFO", "AVER".
std::string_view costing_method_text(CostingMethod method);
// The invoice program's text: "" when no costing bit is set.
std::string sale_costing_method_text(int option_bits);
// "LIFO" and "FIFO" are theirs; any other text (also the empty one) sells
// at average cost.
CostingMethod costing_method_from_text(std::string_view text);

// The department an item's cost is booked to: its department (bits 0-6 of
// department_tax), or department 1 when that is above `department_count`.
// Department 0, and anything beyond the ten accumulators, count as 1 too.
int booking_department(int department, int department_count);

// ---- results ----

enum class LayerOutcome {
  done,
  // A quantity or unit cost below 0 where the operation takes none: nothing
  // changed.
  negative,
  // The result would not fit the item record (a layer quantity above
  // 16,777,215 or a unit cost above 4,294,967,295 cents): nothing changed.
  too_large,
  // More units asked than the layers hold: nothing changed. A unit that is
  // not in the layers has no cost to take out, so the operations never
  // take one; the entry screens keep their quantities within the stock.
  short_of_stock,
};

struct SaleResult {
  LayerOutcome outcome = LayerOutcome::done;
  double cost_cents = 0;   // negative for a customer return
  double short_units = 0;  // with short_of_stock: units asked beyond the layers
  // units_sold_ptd would have passed its 16-bit range and stopped at the end.
  bool units_sold_capped = false;
};

struct RemoveResult {
  LayerOutcome outcome = LayerOutcome::done;
  double short_units = 0;  // with short_of_stock: units asked beyond the layers
};

// ---- operations on the layers alone ----

// The layer arithmetic of a sale (q > 0) or a customer return (q < 0) and
// its cost in cents; 0 changes nothing.
//  - LIFO takes from layer 1 down, FIFO from layer 3 up, each piece costed
//    floor(q x c); a layer emptied moves the others into its place.
//  - Average: the layers merge into layer 1 at the average cost to the
//    nearest cent; the cost is nearest(q x average). Units left beyond what
//    layer 1 holds are refused (too_large).
//  - A return puts the units back into layer 1 at layer 1's cost, whatever
//    the method; the cost is nearest(c1 x q).
// A sale of more units than the layers hold is refused (short_of_stock).
SaleResult sell_layers(CostLayers& layers, double quantity, CostingMethod method);

// A receipt of q units at unit cost u cents. At layer 1's cost (cut to
// whole cents) the units join layer 1; otherwise the oldest two layers merge
// when layer 3 holds units (cost to the nearest cent) and the units become a
// new layer 1 at u cut to whole cents. q = 0 changes nothing.
LayerOutcome receive_into_layers(CostLayers& layers, double quantity, double unit_cost);

// A return to the vendor: r units out by the method, no cost booked.
// LIFO/FIFO as the sale; average merges into layer 1 at the average cut
// to whole cents (0 when nothing is on hand), refused (too_large) when what
// is left is more than layer 1 holds. r = 0 only tidies the layers (an
// empty end layer shifted away, or the merge). More units than the layers
// hold are refused (short_of_stock).
RemoveResult remove_from_layers(CostLayers& layers, double quantity, CostingMethod method);

// Unit cost of r units taken out the method's way, layer by layer at the
// layers' costs (no rounding of the quotient); the average cut to whole
// cents for average. The receiving program shows it for a return.
double removal_unit_cost(const CostLayers& layers, double quantity, CostingMethod method);

// The valuation of a shortage of d units on the adjustment screen.
struct ShrinkValue {
  double unit_cost = 0;  // cents
  double total = 0;      // shown: minus nearest(d x unit cost)
};
// Average: floor(total value / on hand), 0 with nothing on hand. LIFO (FIFO):
// layer 1's (3's) cost when it covers d; else the value of d units layer by
// layer, each piece cut to whole cents, divided by d and cut.
ShrinkValue value_shrink(const CostLayers& layers, double shortage, CostingMethod method);
// The total the adjustment screen shows for an overage of -d units at u
// (d < 0): minus floor(d x u). The posted amounts use nearest.
double overage_total_shown(double difference, double unit_cost);

// The adjustment entry's 21 amounts: line 0 the inventory account, line k
// (1..10) the shrink account of department k, line 10 + k the overage
// account of department k. Amounts in cents, debits positive.
inline constexpr int adjustment_line_count = 21;
using AdjustmentLines = std::array<double, adjustment_line_count>;
inline constexpr int inventory_line = 0;
constexpr int shrink_line(int department) { return department; }
constexpr int overage_line(int department) { return 10 + department; }

// An accepted adjustment or initial-inventory line: d = book - actual.
//  - d >= 0 (shrink): the units come out by the method, each amount taken to
//    the nearest cent and booked to the department's shrink line (+) and
//    the inventory line (-); d = 0 only tidies the layers.
//  - d < 0 (overage): nearest(d x u) to the overage line (+, a negative
//    amount) and the inventory line (-), then -d units received at u.
// `department` is the booking department (booking_department). A negative
// actual quantity or unit cost, or a receipt that would not fit the item
// record, changes neither the layers nor the amounts.
LayerOutcome adjust_layers(CostLayers& layers, double book_quantity, double actual_quantity, double unit_cost,
                           int department, CostingMethod method, AdjustmentLines& lines);

// ---- operations on an item ----

// The sale or return on the item's layers, and its bookings: the quantity
// is added to units_sold_ptd (kept within its 16-bit range) and
// units_sold_ytd, and the cost to cost_of_sales_ptd, cost_of_sales_ytd and
// the accumulator of `department` (booking_department). A return that
// would not fit the item record, or a sale beyond the layers, changes
// nothing.
SaleResult sell_from_layers(Item& item, double quantity, int department, CostingMethod method,
                            DepartmentCosts& accumulators);
LayerOutcome receive_into_layers(Item& item, double quantity, double unit_cost);
RemoveResult remove_from_layers(Item& item, double quantity, CostingMethod method);
LayerOutcome adjust_layers(Item& item, double book_quantity, double actual_quantity, double unit_cost,
                           int department, CostingMethod method, AdjustmentLines& lines);

}  // namespace common
