// The cost-layer arithmetic: sales and returns, receipts, returns to the
// vendor, the shrink valuation and the adjustment lines, by each costing
// method, with the layers running out and the halves of the roundings.
#include "common/cost_layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using common::AdjustmentLines;
using common::CostingMethod;
using common::CostLayers;
using common::LayerOutcome;

// Checks how stock layers, each a quantity with a unit cost, change under sales, receipts, vendor
// returns and adjustments. Most tests run a table of cases: they copy the layers, call one
// operation that changes the copy in place, and compare layers, amounts and outcome. LIFO takes
// units from layer 1 and FIFO from layer 3, while average merges all units into layer 1. A refused
// operation must leave its layers and accounting lines as they were. The last tests repeat this on
// an item, where quantities, costs and sales totals lie in two records.
constexpr CostingMethod lifo = CostingMethod::lifo;
constexpr CostingMethod fifo = CostingMethod::fifo;
constexpr CostingMethod aver = CostingMethod::average;

// Takes quantity and cost in pairs, layer 1 first, while CostLayers keeps all quantities and all
// costs in separate arrays.
CostLayers layers(double q1, double c1, double q2, double c2, double q3, double c3) {
  return CostLayers{{q1, q2, q3}, {c1, c2, c3}};
}

// Turns the layers into text with six decimals, so that a failed comparison shows every quantity
// and cost.
std::string show(const CostLayers& l) {
  std::string s;
  for (size_t i = 0; i < 3; ++i) {
    s += std::to_string(l.qty[i]) + "@" + std::to_string(l.cost[i]) + (i < 2 ? " " : "");
  }
  return s;
}

// ---- sales and customer returns ----

struct SaleCase {
  std::string name;
  CostLayers before;
  double quantity;
  CostingMethod method;
  CostLayers after;
  // In cents; negative for a customer return, which takes cost back out.
  double cost;
  double short_units;
};

// LIFO, 15 units from 10 at 200 and 10 at 150: 2000 + 750 = 2750, and the emptied layer is shifted
// out while the last cost stays at the end. FIFO, 8 units: 6 at 120 and 2 at 110 make 940. Average
// of 1 at 100 and 2 at 130 is 120. Returns go into layer 1 at its cost under every method, and
// halves go up: 100.5 becomes 101, -301.5 becomes -301.
TEST(SellLayers, CostsTheQuantityAndLeavesTheLayersByMethod) {
  const std::vector<SaleCase> cases = {
      {"LIFO takes layer 1, then part of layer 2", layers(10, 200, 10, 150, 0, 90), 15, lifo,
       layers(5, 150, 0, 90, 0, 90), 2750, 0},
      {"LIFO that empties layer 1 exactly shifts once more", layers(10, 200, 10, 150, 3, 90), 10, lifo,
       layers(10, 150, 3, 90, 0, 90), 2000, 0},
      {"LIFO that empties every layer", layers(10, 200, 10, 150, 0, 90), 20, lifo,
       layers(0, 90, 0, 90, 0, 90), 3500, 0},
      {"FIFO that uses up layer 3 exactly shifts down once", layers(4, 100, 5, 110, 6, 120), 6, fifo,
       layers(0, 100, 4, 100, 5, 110), 720, 0},
      {"FIFO across layers 3 and 2", layers(4, 100, 5, 110, 6, 120), 8, fifo, layers(0, 100, 4, 100, 3, 110),
       940, 0},
      {"average merges into layer 1", layers(1, 100, 2, 130, 0, 90), 1, aver, layers(2, 120, 0, 130, 0, 90),
       120, 0},
      {"average half a cent goes up", layers(1, 100, 1, 101, 0, 90), 1, aver, layers(1, 101, 0, 101, 0, 90),
       101, 0},
      {"customer return goes back into layer 1 (LIFO)", layers(3, 50, 4, 60, 0, 70), -2, lifo,
       layers(5, 50, 4, 60, 0, 70), -100, 0},
      {"customer return ignores FIFO", layers(3, 50, 4, 60, 2, 70), -2, fifo, layers(5, 50, 4, 60, 2, 70),
       -100, 0},
      {"customer return ignores average", layers(3, 50, 4, 60, 0, 70), -2, aver, layers(5, 50, 4, 60, 0, 70),
       -100, 0},
      {"return into an empty layer 1 at its kept cost", layers(0, 75, 0, 60, 0, 70), -4, lifo,
       layers(4, 75, 0, 60, 0, 70), -300, 0},
      {"negative half a cent goes up too", layers(0, 100.5, 0, 0, 0, 0), -3, lifo,
       layers(3, 100.5, 0, 0, 0, 0), -301, 0},
      {"nothing sold changes nothing", layers(1, 2, 3, 4, 5, 6), 0, aver, layers(1, 2, 3, 4, 5, 6), 0, 0},
  };
  for (const SaleCase& c : cases) {
    // The operation changes its argument, so it works on a copy and the case stays as written.
    CostLayers l = c.before;
    const common::SaleResult r = common::sell_layers(l, c.quantity, c.method);
    EXPECT_EQ(r.outcome, LayerOutcome::done) << c.name;
    EXPECT_EQ(show(l), show(c.after)) << c.name;
    EXPECT_EQ(r.cost_cents, c.cost) << c.name;
    EXPECT_EQ(r.short_units, c.short_units) << c.name;
  }
}

// A sale or a return to the vendor of more units than the layers hold is
// refused whole: no unit leaves that the layers do not hold, and no cost is
// booked for it. (2 in the layers and 5 asked; 3 from empty average layers.)
TEST(SellLayers, NeverTakesMoreThanTheLayersHold) {
  struct Case {
    std::string name;
    CostLayers before;
    double quantity;
    CostingMethod method;
  };
  // The cases cover a partly filled stack, units spread over the end layers and empty layers, so
  // the check has to use the total on hand and not one layer.
  const std::vector<Case> cases = {
      {"LIFO, 5 of 2", layers(2, 100, 0, 90, 0, 80), 5, lifo},
      {"FIFO, 5 of 2 across layers", layers(1, 100, 0, 90, 1, 80), 5, fifo},
      {"average from empty layers", layers(0, 80, 0, 70, 0, 60), 3, aver},
      {"average, one more than on hand", layers(2, 100, 2, 200, 0, 90), 5, aver},
      {"LIFO from empty layers", layers(0, 200, 0, 150, 0, 90), 1, lifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CostLayers l = c.before;
    const common::SaleResult sale = common::sell_layers(l, c.quantity, c.method);
    EXPECT_EQ(sale.outcome, LayerOutcome::short_of_stock);
    EXPECT_EQ(sale.cost_cents, 0);
    // The shortage is what was asked less what is on hand: 5 of 2 gives 3.
    EXPECT_EQ(sale.short_units, c.quantity - c.before.on_hand());
    EXPECT_EQ(show(l), show(c.before));
    // Works on the same layers because the refused sale has just been shown to leave them alone.
    // Vendor returns must follow the same rule.
    const common::RemoveResult removal = common::remove_from_layers(l, c.quantity, c.method);
    EXPECT_EQ(removal.outcome, LayerOutcome::short_of_stock);
    EXPECT_EQ(show(l), show(c.before));
  }
  // On the item, nothing of the sale is booked either.
  common::Item item;
  common::store_layers(item, layers(2, 100, 0, 0, 0, 0));
  const common::Item before = item;
  common::DepartmentCosts costs{};
  // The item's period totals and the department's cost must stay put as well, which comparing the
  // whole item and all accumulators covers.
  EXPECT_EQ(common::sell_from_layers(item, 5, 1, lifo, costs).outcome, LayerOutcome::short_of_stock);
  EXPECT_EQ(item, before);
  EXPECT_EQ(costs, common::DepartmentCosts{});
  // Exactly what the layers hold is still sold.
  EXPECT_EQ(common::sell_from_layers(item, 2, 1, lifo, costs).cost_cents, 200);
}

TEST(SellLayers, AReturnThatWouldOverflowLayerOneChangesNothing) {
  // One unit below the limit: a return of two would go past it, and a return of one fills it
  // exactly.
  CostLayers l = layers(common::max_layer_quantity - 1, 100, 0, 0, 0, 0);
  const CostLayers before = l;
  const common::SaleResult r = common::sell_layers(l, -2, lifo);
  EXPECT_EQ(r.outcome, LayerOutcome::too_large);
  EXPECT_EQ(r.cost_cents, 0);
  EXPECT_EQ(l, before);
  EXPECT_EQ(common::sell_layers(l, -1, lifo).outcome, LayerOutcome::done);
  EXPECT_EQ(l.qty[0], common::max_layer_quantity);
}

// Three full layers hold three times what layer 1 can: an average sale,
// return to the vendor or shrink that would merge more than that into
// layer 1 is refused and changes nothing, where the merged layer would
// stop the item's write. Within layer 1's room the merge goes on.
TEST(AverageCosting, AMergeBeyondLayerOneIsRefused) {
  // The largest quantity one layer of the item record can hold.
  const double full = common::max_layer_quantity;
  const CostLayers before = layers(full, 100, full, 100, full, 100);
  CostLayers l = before;
  AdjustmentLines lines{};
  // Seven units less than three full layers is still far more than layer 1 can take in a merge.
  EXPECT_EQ(common::sell_layers(l, 7, aver).outcome, LayerOutcome::too_large);
  EXPECT_EQ(common::remove_from_layers(l, 7, aver).outcome, LayerOutcome::too_large);
  // The shrink is given as book and actual quantity, so the same seven units are missing here.
  EXPECT_EQ(common::adjust_layers(l, before.on_hand(), before.on_hand() - 7, 100, 1, aver, lines),
            LayerOutcome::too_large);
  EXPECT_EQ(l, before);
  // No amount may be booked for a refused shrink.
  EXPECT_EQ(lines, AdjustmentLines{});

  const double leave_full = 2 * full;  // what is left is exactly layer 1's room
  const common::SaleResult sale = common::sell_layers(l, leave_full, aver);
  // Selling two full layers leaves exactly one, which is the most that layer 1 accepts.
  EXPECT_EQ(sale.outcome, LayerOutcome::done);
  EXPECT_EQ(l, layers(full, 100, 0, 100, 0, 100));
  EXPECT_TRUE(l.fits_item_record());
  l = before;
  EXPECT_EQ(common::remove_from_layers(l, leave_full, aver).outcome, LayerOutcome::done);
  EXPECT_TRUE(l.fits_item_record());
  l = before;
  // The actual quantity is one full layer, so the shrink succeeds at the same limit.
  EXPECT_EQ(common::adjust_layers(l, before.on_hand(), full, 100, 1, aver, lines), LayerOutcome::done);
  EXPECT_TRUE(l.fits_item_record());
}

// ---- receipts ----

struct ReceiveCase {
  std::string name;
  CostLayers before;
  double quantity;
  double unit_cost;
  CostLayers after;
};

// A receipt at layer 1's cost joins it, even when that layer is empty. Any other cost starts a new
// layer 1 and pushes the rest down. If all three hold units, layers 2 and 3 merge first: 3 at 110
// and 5 at 120 make 930 / 8 = 116.25, stored as 116, and 203 / 2 = 101.5 goes up to 102. The new
// layer's own cost is cut, 99.6 to 99.
TEST(ReceiveIntoLayers, JoinsLayerOneOrPushesANewLayer) {
  const std::vector<ReceiveCase> cases = {
      {"at layer 1's cost, layer 1 empty: joins, no shift", layers(0, 95, 4, 90, 0, 80), 5, 95,
       layers(5, 95, 4, 90, 0, 80)},
      {"at layer 1's cost: joins", layers(3, 95, 4, 90, 1, 80), 5, 95, layers(8, 95, 4, 90, 1, 80)},
      {"new cost, all three hold units: 2 and 3 merge first", layers(2, 100, 3, 110, 5, 120), 4, 130,
       layers(4, 130, 2, 100, 8, 116)},
      {"merge cost half a cent goes up", layers(1, 100, 1, 101, 1, 102), 1, 90,
       layers(1, 90, 1, 100, 2, 102)},
      {"new cost, layer 3 empty: no merge, the empty layer drops", layers(2, 100, 3, 110, 0, 120), 4, 130,
       layers(4, 130, 2, 100, 3, 110)},
      {"a fraction of a cent is cut for the new layer", layers(2, 100, 0, 0, 0, 0), 3, 99.6,
       layers(3, 99, 2, 100, 0, 0)},
      {"nothing received changes nothing", layers(2, 100, 3, 110, 5, 120), 0, 130,
       layers(2, 100, 3, 110, 5, 120)},
  };
  for (const ReceiveCase& c : cases) {
    // A fresh copy for each case, since the receipt shifts the layers in place.
    CostLayers l = c.before;
    EXPECT_EQ(common::receive_into_layers(l, c.quantity, c.unit_cost), LayerOutcome::done) << c.name;
    EXPECT_EQ(show(l), show(c.after)) << c.name;
  }
}

TEST(ReceiveIntoLayers, RefusesWhatTheItemRecordCannotHoldAndNegativeInput) {
  struct Refusal {
    std::string name;
    CostLayers before;
    double quantity;
    double unit_cost;
    LayerOutcome outcome;
  };
  // The limit is tested in three places: joining layer 1, starting a new layer, and merging layers
  // 2 and 3, where max + 5 doesn't fit although the receipt is only 1.
  const double max_q = common::max_layer_quantity;
  const std::vector<Refusal> cases = {
      {"joining layer 1 beyond 3 bytes", layers(max_q - 5, 100, 0, 0, 0, 0), 10, 100,
       LayerOutcome::too_large},
      {"a new layer beyond 3 bytes", layers(1, 100, 0, 0, 0, 0), max_q + 1, 90, LayerOutcome::too_large},
      {"merged layers beyond 3 bytes", layers(1, 100, max_q, 110, 5, 120), 1, 90, LayerOutcome::too_large},
      {"a unit cost beyond 4 bytes", layers(1, 100, 0, 0, 0, 0), 1, common::max_layer_cost + 1,
       LayerOutcome::too_large},
      {"negative quantity", layers(1, 100, 0, 0, 0, 0), -1, 100, LayerOutcome::negative},
      {"negative unit cost", layers(1, 100, 0, 0, 0, 0), 1, -5, LayerOutcome::negative},
  };
  for (const Refusal& c : cases) {
    CostLayers l = c.before;
    EXPECT_EQ(common::receive_into_layers(l, c.quantity, c.unit_cost), c.outcome) << c.name;
    // The limits must be checked before anything moves, or a refusal would leave the layers half
    // shifted.
    EXPECT_EQ(l, c.before) << c.name;
  }
  CostLayers full = layers(max_q - 5, 100, 0, 0, 0, 0);
  // Five more units fill layer 1 exactly to its limit, which is still accepted.
  EXPECT_EQ(common::receive_into_layers(full, 5, 100), LayerOutcome::done);
  EXPECT_TRUE(full.fits_item_record());
}

// ---- returns to the vendor ----

struct RemoveCase {
  std::string name;
  CostLayers before;
  double quantity;
  CostingMethod method;
  CostLayers after;
  double short_units;
};

TEST(RemoveFromLayers, TakesUnitsOutWithoutBookingCost) {
  const std::vector<RemoveCase> cases = {
      {"LIFO", layers(10, 200, 10, 150, 0, 90), 15, lifo, layers(5, 150, 0, 90, 0, 90), 0},
      {"FIFO", layers(4, 100, 5, 110, 6, 120), 8, fifo, layers(0, 100, 4, 100, 3, 110), 0},
      {"average cuts the average", layers(1, 100, 1, 101, 0, 90), 1, aver, layers(1, 100, 0, 101, 0, 90), 0},
      {"average of nothing on hand is 0", layers(0, 100, 0, 101, 0, 90), 0, aver, layers(0, 0, 0, 101, 0, 90),
       0},
      {"nothing taken only shifts an empty end layer away", layers(0, 50, 3, 60, 0, 70), 0, lifo,
       layers(3, 60, 0, 70, 0, 70), 0},
  };
  for (const RemoveCase& c : cases) {
    CostLayers l = c.before;
    const common::RemoveResult r = common::remove_from_layers(l, c.quantity, c.method);
    EXPECT_EQ(r.outcome, LayerOutcome::done) << c.name;
    EXPECT_EQ(show(l), show(c.after)) << c.name;
    EXPECT_EQ(r.short_units, c.short_units) << c.name;
  }
  CostLayers l = layers(1, 100, 0, 0, 0, 0);
  // A negative quantity is a customer return in a sale but has no meaning here, so it is refused.
  EXPECT_EQ(common::remove_from_layers(l, -1, lifo).outcome, LayerOutcome::negative);
  EXPECT_EQ(l, layers(1, 100, 0, 0, 0, 0));
}

TEST(RemovalUnitCost, IsTheValueOfTheUnitsTakenPerUnit) {
  const CostLayers l = layers(3, 100, 5, 90, 2, 80);
  // Two units at 100 more than layer 1 holds are valued at 90: 480 / 5 = 96. The layers are const,
  // so this only computes and takes nothing out.
  EXPECT_EQ(common::removal_unit_cost(l, 5, lifo), (300 + 180) / 5.0);
  EXPECT_EQ(common::removal_unit_cost(l, 4, fifo), (160 + 180) / 4.0);
  // Layer 1 covers both units, so its cost comes back unchanged.
  EXPECT_EQ(common::removal_unit_cost(l, 2, lifo), 100);
  EXPECT_EQ(common::removal_unit_cost(l, 1, aver), 91);  // floor(910 / 10)
  // With no units there is nothing to divide by, and the cost of the layer FIFO would take from
  // next, layer 3, is given.
  EXPECT_EQ(common::removal_unit_cost(l, 0, fifo), 80);
}

// ---- adjustments ----

TEST(ValueShrink, ValuesTheShortageByMethod) {
  // A shortage with the unit cost and total expected for it. The total is negative because it
  // takes value out of the inventory.
  struct Case {
    std::string name;
    CostLayers l;
    double shortage;
    CostingMethod method;
    double unit;
    double total;
  };
  // The unit cost is cut to whole cents and the total is built from that cut cost. FIFO, 7 units:
  // 5 at 80 and 2 at 90 make 580, 580 / 7 is cut to 82, and 82 * 7 gives 574, not 580.
  const std::vector<Case> cases = {
      {"LIFO, layer 1 covers it", layers(6, 100, 4, 90, 0, 0), 3, lifo, 100, -300},
      {"LIFO across layers", layers(2, 100, 4, 90, 5, 80), 5, lifo, 94, -470},
      {"LIFO the unit cost is cut", layers(1, 100, 2, 91, 0, 0), 2, lifo, 95, -190},
      {"FIFO from layer 3", layers(2, 100, 4, 90, 5, 80), 7, fifo, 82, -574},
      {"FIFO, layer 3 covers it", layers(2, 100, 4, 90, 5, 80), 5, fifo, 80, -400},
      {"average is cut", layers(1, 100, 2, 131, 0, 0), 1, aver, 120, -120},
      {"average with nothing on hand is 0", layers(0, 100, 0, 131, 0, 0), 0, aver, 0, 0},
      {"no shortage shows layer 1's cost", layers(0, 75, 0, 0, 0, 0), 0, lifo, 75, 0},
  };
  for (const Case& c : cases) {
    // Only values the shortage and changes no layer; the change itself is made by adjust_layers.
    const common::ShrinkValue v = common::value_shrink(c.l, c.shortage, c.method);
    EXPECT_EQ(v.unit_cost, c.unit) << c.name;
    EXPECT_EQ(v.total, c.total) << c.name;
  }
  // An overage comes in as a negative shortage, and its total is shown as a positive amount.
  EXPECT_EQ(common::overage_total_shown(-2, 95), 190);
  // -37.5 goes down to -38, so 38 is shown, while adjust_layers books 37 for the same three units
  // at 12.5.
  EXPECT_EQ(common::overage_total_shown(-3, 12.5), 38);  // minus floor(-37.5)
}

struct AdjustCase {
  std::string name;
  CostLayers before;
  // The quantity on the books; the difference from the actual one decides between shrink and
  // overage.
  double book;
  double actual;
  // Matters only for an overage, since a shrink takes its value from the layers; the shrink cases
  // pass 0.
  double unit_cost;
  CostingMethod method;
  CostLayers after;
  double inventory;
  double shrink;   // line of department 2
  double overage;  // line of department 2
};

// A shrink books the value that leaves the layers: FIFO, 7 units, gives 5 * 80 + 2 * 90 = 580,
// with no cutting of a unit cost. An overage enters like a receipt, so 12.5 makes a layer at 12
// while the amount, 37.5 with the half going up for the negative side, is booked as 37. An
// unchanged quantity books nothing but still tidies or merges the layers.
TEST(AdjustLayers, ChangesTheLayersAndBooksBothSides) {
  const std::vector<AdjustCase> cases = {
      {"LIFO shrink of 3", layers(6, 100, 4, 90, 0, 0), 10, 7, 0, lifo, layers(3, 100, 4, 90, 0, 0), -300,
       300, 0},
      {"LIFO shrink across layers", layers(2, 100, 4, 90, 5, 80), 11, 6, 0, lifo, layers(1, 90, 5, 80, 0, 80),
       -470, 470, 0},
      {"FIFO shrink", layers(2, 100, 4, 90, 5, 80), 11, 4, 0, fifo, layers(0, 100, 2, 100, 2, 90), -580, 580,
       0},
      {"average shrink at the cut average", layers(1, 100, 2, 131, 0, 0), 3, 1, 0, aver,
       layers(1, 120, 0, 131, 0, 0), -240, 240, 0},
      {"overage of 2 at 95: a new layer", layers(10, 100, 0, 0, 0, 0), 10, 12, 95, lifo,
       layers(2, 95, 10, 100, 0, 0), 190, 0, -190},
      {"overage at layer 1's cost joins it", layers(10, 95, 0, 0, 0, 0), 10, 12, 95, fifo,
       layers(12, 95, 0, 0, 0, 0), 190, 0, -190},
      {"initial inventory of 50 at 120", layers(0, 0, 0, 0, 0, 0), 0, 50, 120, aver,
       layers(50, 120, 0, 0, 0, 0), 6000, 0, -6000},
      {"overage amount half a cent goes up", layers(0, 0, 0, 0, 0, 0), 0, 3, 12.5, lifo,
       layers(3, 12, 0, 0, 0, 0), 37, 0, -37},
      {"unchanged quantity only tidies (LIFO)", layers(0, 50, 3, 60, 0, 70), 3, 3, 0, lifo,
       layers(3, 60, 0, 70, 0, 70), 0, 0, 0},
      {"unchanged quantity merges at the cut average", layers(1, 100, 1, 101, 0, 0), 2, 2, 0, aver,
       layers(2, 100, 0, 101, 0, 0), 0, 0, 0},
  };
  for (const AdjustCase& c : cases) {
    CostLayers l = c.before;
    AdjustmentLines lines{};
    // Department 2 is used so that its lines differ from those of department 1, where bookings
    // outside the range go.
    EXPECT_EQ(common::adjust_layers(l, c.book, c.actual, c.unit_cost, 2, c.method, lines), LayerOutcome::done)
        << c.name;
    EXPECT_EQ(show(l), show(c.after)) << c.name;
    EXPECT_EQ(lines[common::inventory_line], c.inventory) << c.name;
    EXPECT_EQ(lines[common::shrink_line(2)], c.shrink) << c.name;
    EXPECT_EQ(lines[common::overage_line(2)], c.overage) << c.name;
    // Inventory against shrink or overage: over all lines the amounts must cancel, which also
    // catches an amount booked to a wrong department.
    double sum = 0;
    for (double a : lines) sum += a;
    EXPECT_EQ(sum, 0) << c.name << ": the entry balances";
  }
}

TEST(AdjustLayers, AmountsAddUpOverLinesAndDepartmentsOutsideTheRangeBookToOne) {
  // One set of lines serves both calls, because amounts are added to what is already there.
  AdjustmentLines lines{};
  CostLayers a = layers(6, 100, 0, 0, 0, 0);
  CostLayers b = layers(6, 100, 0, 0, 0, 0);
  // Department 0 is out of range and books to 1: one unit short at 100 gives inventory -100 and
  // shrink 100.
  EXPECT_EQ(common::adjust_layers(a, 6, 5, 0, 0, lifo, lines), LayerOutcome::done);
  // Department 11 also books to 1: two units over at 90 give inventory 180 and overage -180, so
  // inventory ends at 80.
  EXPECT_EQ(common::adjust_layers(b, 6, 8, 90, 11, lifo, lines), LayerOutcome::done);
  EXPECT_EQ(lines[common::shrink_line(1)], 100);
  EXPECT_EQ(lines[common::overage_line(1)], -180);
  EXPECT_EQ(lines[common::inventory_line], 80);
  EXPECT_EQ(lines[0] + lines[1] + lines[11], 0);
}

TEST(AdjustLayers, RefusalsChangeNeitherLayersNorLines) {
  // Layer 1 is full, so an overage of one at the same cost would have to join it and doesn't fit.
  const CostLayers before = layers(common::max_layer_quantity, 100, 0, 0, 0, 0);
  CostLayers l = before;
  AdjustmentLines lines{};
  EXPECT_EQ(common::adjust_layers(l, before.on_hand(), before.on_hand() + 1, 100, 1, lifo, lines),
            LayerOutcome::too_large);
  // A negative actual quantity and, on the next line, a negative unit cost are refused as such.
  EXPECT_EQ(common::adjust_layers(l, before.on_hand(), -1, 100, 1, lifo, lines), LayerOutcome::negative);
  EXPECT_EQ(common::adjust_layers(l, 0, 1, -100, 1, lifo, lines), LayerOutcome::negative);
  EXPECT_EQ(l, before);
  EXPECT_EQ(lines, AdjustmentLines{});
}

// ---- the item ----

class ItemSale : public ::testing::Test {
 protected:
  // Sets up the stock of the first LIFO case above, with quantities in one record and costs in the
  // other, and with totals that aren't zero so that adding can be told from overwriting.
  ItemSale() {
    item.a.layer_qty = {10, 10, 0};
    item.b.layer_cost = {200, 150, 90};
    item.a.department_tax = 0x80 | 7;  // department 7, not taxable
    item.a.units_sold_ptd = 4;
    item.a.units_sold_ytd = 40;
    item.b.cost_of_sales_ptd = 1000;
    item.b.cost_of_sales_ytd = 5000;
  }
  common::Item item;
  // Starts at zero for every test; department n is element n - 1.
  common::DepartmentCosts accumulators{};
};

TEST_F(ItemSale, BooksTheCostToTheItemAndTheDepartment) {
  // With eight departments configured, department 7 is in range and stays 7.
  const int department = common::booking_department(item.a.department(), 8);
  const common::SaleResult r = common::sell_from_layers(item, 15, department, lifo, accumulators);
  EXPECT_EQ(r.cost_cents, 2750);
  // Layer 1 was used up and layer 2 has moved up with five units left, so its cost of 150 must
  // have moved in the other record too.
  EXPECT_EQ(item.a.layer_qty, (std::array<double, 3>{5, 0, 0}));
  EXPECT_EQ(item.b.layer_cost[0], 150);
  EXPECT_EQ(item.a.units_sold_ptd, 19);
  EXPECT_EQ(item.a.units_sold_ytd, 55.0f);
  // 1000 + 2750. The units go from 4 to 19 and from 40 to 55 in the same call.
  EXPECT_EQ(item.b.cost_of_sales_ptd, 3750);
  EXPECT_EQ(item.b.cost_of_sales_ytd, 7750);
  EXPECT_EQ(accumulators[6], 2750);

  // A return under a configuration of fewer departments books to 1.
  const int few = common::booking_department(item.a.department(), 5);
  EXPECT_EQ(few, 1);
  // Two units come back at layer 1's cost of 150, whatever the method, so cost and units sold go
  // down again: 3750 - 300 = 3450.
  EXPECT_EQ(common::sell_from_layers(item, -2, few, aver, accumulators).cost_cents, -300);
  EXPECT_EQ(item.a.layer_qty[0], 7);
  EXPECT_EQ(item.a.units_sold_ptd, 17);
  EXPECT_EQ(item.a.units_sold_ytd, 53.0f);
  EXPECT_EQ(item.b.cost_of_sales_ptd, 3450);
  EXPECT_EQ(accumulators[0], -300);
  // The return went to department 1, so the amount of department 7 must not have moved.
  EXPECT_EQ(accumulators[6], 2750);
}

TEST_F(ItemSale, UnitsSoldThisPeriodStayInTheirSixteenBits) {
  // Ten more would be 32770, past the 16-bit limit, so the count stops at 32767 and the result
  // says so.
  item.a.units_sold_ptd = 32760;
  common::SaleResult r = common::sell_from_layers(item, 10, 1, lifo, accumulators);
  EXPECT_TRUE(r.units_sold_capped);
  EXPECT_EQ(item.a.units_sold_ptd, 32767);
  // The yearly count has room and takes the full ten units, 40 + 10.
  EXPECT_EQ(item.a.units_sold_ytd, 50.0f);
  // The same at the lower end: -32770 stops at -32768.
  item.a.units_sold_ptd = -32760;
  r = common::sell_from_layers(item, -10, 1, lifo, accumulators);
  EXPECT_TRUE(r.units_sold_capped);
  EXPECT_EQ(item.a.units_sold_ptd, -32768);
}

TEST_F(ItemSale, NothingSoldAndARefusedReturnLeaveTheItemAlone) {
  const common::Item before = item;
  // A sale of nothing returns no cost and must leave the totals alone.
  EXPECT_EQ(common::sell_from_layers(item, 0, 1, fifo, accumulators).cost_cents, 0);
  // With layer 1 full, a return of one unit can't be stored; the item is compared whole to show
  // that neither record was touched.
  item.a.layer_qty[0] = common::max_layer_quantity;
  const common::Item full = item;
  EXPECT_EQ(common::sell_from_layers(item, -1, 1, fifo, accumulators).outcome, LayerOutcome::too_large);
  EXPECT_EQ(item, full);
  EXPECT_EQ(accumulators, common::DepartmentCosts{});
  EXPECT_EQ(before.a.units_sold_ptd, item.a.units_sold_ptd);
}

// Runs the operations in sequence on one item, so each expected state is the start of the next
// step.
TEST(ItemLayers, ReceiptRemovalAndAdjustmentWorkOnTheRecords) {
  common::Item item;
  item.a.layer_qty = {2, 3, 0};
  item.b.layer_cost = {100, 110, 0};
  // The cost is new and layer 3 is empty, so nothing merges: 4 at 130 goes on top and the others
  // move down.
  EXPECT_EQ(common::receive_into_layers(item, 4, 130), LayerOutcome::done);
  EXPECT_EQ(common::layers_of(item), layers(4, 130, 2, 100, 3, 110));
  // Takes all 4 from layer 1 and 1 of the 2 below, then the layers move up.
  EXPECT_EQ(common::remove_from_layers(item, 5, lifo).short_units, 0);
  EXPECT_EQ(common::layers_of(item), layers(1, 100, 3, 110, 0, 110));
  AdjustmentLines lines{};
  // The empty layer 3 is shifted out first, then two units at 110 are taken, which books 220 as
  // shrink.
  EXPECT_EQ(common::adjust_layers(item, 4, 2, 0, 3, fifo, lines), LayerOutcome::done);
  EXPECT_EQ(common::layers_of(item), layers(0, 100, 1, 100, 1, 110));
  EXPECT_EQ(lines[common::shrink_line(3)], 220);
  EXPECT_EQ(common::receive_into_layers(item, -1, 100), LayerOutcome::negative);
  // A refused receipt must not write changed layers back to the item.
  EXPECT_EQ(common::layers_of(item), layers(0, 100, 1, 100, 1, 110));
}

// ---- costing method ----

TEST(CostingMethod, EachProgramReadsTheOptionBitsItsOwnWay) {
  struct Case {
    int bits;
    CostingMethod sale;
    std::string sale_text;
    // The same bits can give a different method here than for a sale.
    CostingMethod stock;  // receiving and journal entry
  };
  // 2 is LIFO, 64 FIFO and 128 average, and 128 wins for both readers. With 2 and 64 together a
  // sale uses FIFO but the stock programs LIFO. With none of the three set a sale uses average and
  // the stock programs FIFO; other bits have no effect.
  const std::vector<Case> cases = {
      {2, lifo, "LIFO", lifo},        {64, fifo, "FIFO", fifo},
      {128, aver, "AVER", aver},      {0, aver, "", fifo},
      {2 + 64, fifo, "FIFO", lifo},   {2 + 128, aver, "AVER", aver},
      {64 + 128, aver, "AVER", aver}, {4 + 8 + 32, aver, "", fifo},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::sale_costing_method(c.bits), c.sale) << c.bits;
    EXPECT_EQ(common::sale_costing_method_text(c.bits), c.sale_text) << c.bits;
    // The empty text must lead back to average, so passing the method on as text doesn't change
    // it.
    EXPECT_EQ(common::costing_method_from_text(c.sale_text), c.sale) << c.bits;
    EXPECT_EQ(common::costing_method(c.bits), c.stock) << c.bits;
  }
  EXPECT_EQ(common::costing_method_text(aver), "AVER");
}

// A department beyond the configured count, or 0, falls back to 1, so that the index into the
// accumulators stays in range.
TEST(BookingDepartment, OutsideOneToTheCountIsOne) {
  EXPECT_EQ(common::booking_department(3, 5), 3);
  EXPECT_EQ(common::booking_department(5, 5), 5);
  EXPECT_EQ(common::booking_department(6, 5), 1);
  EXPECT_EQ(common::booking_department(0, 5), 1);
  EXPECT_EQ(common::booking_department(11, 12), 1);  // beyond the ten accumulators
  EXPECT_EQ(common::booking_department(127, 10), 1);
}

}  // namespace
