#include "common/cost_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/numbers.h"

namespace common {

namespace {

using Rounding = double (*)(double);
double cut(double x) { return std::floor(x); }
double to_nearest(double x) { return plat::nearest(x); }
double as_is(double x) { return x; }

// Which end of the layers a method takes from: LIFO the newest (layer 1),
// FIFO the oldest (layer 3).
enum class End { newest, oldest };

End end_of(CostingMethod method) { return method == CostingMethod::lifo ? End::newest : End::oldest; }
size_t end_index(End end) { return end == End::newest ? 0 : 2; }

// Layer 1 emptied: the others move up. Layer 3 becomes empty and keeps its
// cost, so layers 2 and 3 then show the same cost.
void shift_up(CostLayers& l) {
  l.qty = {l.qty[1], l.qty[2], 0};
  l.cost = {l.cost[1], l.cost[2], l.cost[2]};
}
// Layer 3 emptied: the others move down; layer 1 keeps its cost.
void shift_down(CostLayers& l) {
  l.qty = {0, l.qty[0], l.qty[1]};
  l.cost = {l.cost[0], l.cost[0], l.cost[1]};
}
void shift(CostLayers& l, End end) {
  if (end == End::newest) {
    shift_up(l);
  } else {
    shift_down(l);
  }
}

bool holds_units(const CostLayers& l) { return l.qty[0] > 0 || l.qty[1] > 0 || l.qty[2] > 0; }

struct TakeOut {
  double value = 0;        // cents, the sum of the pieces
  double short_units = 0;  // units beyond the layers
};

// Takes r units from one end of the layers: whole layers first, each
// emptied layer shifted away, then the rest from the layer that covers it;
// when that leaves the end layer empty it is shifted away too. `piece`
// rounds the value of each piece, `rest` the quantity left in the last
// layer (the three programs' copies differ there only in the rounding).
// The layers can run out before r is reached: the units beyond them are
// valued at the cost of the last layer that gave units (the end layer's
// cost when there was none) and the layers are left empty. Without that
// stop the shifting would go on for ever over empty layers.
TakeOut take_out(CostLayers& l, double r, End end, Rounding piece, Rounding rest) {
  const size_t e = end_index(end);
  TakeOut out;
  double last_cost = l.cost[e];
  while (l.qty[e] < r && holds_units(l)) {
    if (l.qty[e] > 0) last_cost = l.cost[e];
    out.value += piece(l.qty[e] * l.cost[e]);
    r -= l.qty[e];
    shift(l, end);
  }
  if (l.qty[e] >= r) {
    out.value += piece(r * l.cost[e]);
    l.qty[e] = rest(l.qty[e] - r);
    if (l.qty[e] == 0) shift(l, end);
    return out;
  }
  out.short_units = r;
  out.value += piece(r * last_cost);
  l.qty = {0, 0, 0};
  return out;
}

bool fits_quantity(double q) {
  const double n = plat::nearest(q);
  return n >= 0 && n <= max_layer_quantity;
}
bool fits_cost(double c) {
  const double n = plat::nearest(c);
  return n >= 0 && n <= max_layer_cost;
}

// What a receipt would do, worked out before anything changes.
LayerOutcome check_receipt(const CostLayers& l, double q, double u) {
  if (q < 0 || u < 0) return LayerOutcome::negative;
  if (q == 0) return LayerOutcome::done;
  if (std::floor(l.cost[0]) == u)
    return fits_quantity(l.qty[0] + q) ? LayerOutcome::done : LayerOutcome::too_large;
  const double merged = l.qty[2] != 0 ? std::floor(l.qty[1] + l.qty[2]) : l.qty[1];
  if (!fits_quantity(q) || !fits_quantity(merged) || !fits_cost(std::floor(u)))
    return LayerOutcome::too_large;
  return LayerOutcome::done;
}

}  // namespace

bool CostLayers::fits_item_record() const {
  return std::all_of(qty.begin(), qty.end(), fits_quantity) &&
         std::all_of(cost.begin(), cost.end(), fits_cost);
}

CostLayers layers_of(const Item& item) { return CostLayers{item.a.layer_qty, item.b.layer_cost}; }

void store_layers(Item& item, const CostLayers& layers) {
  item.a.layer_qty = layers.qty;
  item.b.layer_cost = layers.cost;
}

// ---- costing method ----

CostingMethod sale_costing_method(int option_bits) {
  if (option_bits & option_bit::costing_average) return CostingMethod::average;
  if (option_bits & option_bit::costing_fifo) return CostingMethod::fifo;
  if (option_bits & option_bit::costing_lifo) return CostingMethod::lifo;
  return CostingMethod::average;
}

std::string_view costing_method_text(CostingMethod method) {
  switch (method) {
    case CostingMethod::lifo:
      return "LIFO";
    case CostingMethod::fifo:
      return "FIFO";
    case CostingMethod::average:
      break;
  }
  return "AVER";
}

std::string sale_costing_method_text(int option_bits) {
  constexpr int any_costing_bit =
      option_bit::costing_lifo | option_bit::costing_fifo | option_bit::costing_average;
  if ((option_bits & any_costing_bit) == 0) return "";
  return std::string(costing_method_text(sale_costing_method(option_bits)));
}

CostingMethod costing_method_from_text(std::string_view text) {
  if (text == "LIFO") return CostingMethod::lifo;
  if (text == "FIFO") return CostingMethod::fifo;
  return CostingMethod::average;
}

int booking_department(int department, int department_count) {
  if (department < 1 || department > department_count || department > cost_department_count) return 1;
  return department;
}

// ---- the layers alone ----

SaleResult sell_layers(CostLayers& l, double q, CostingMethod method) {
  SaleResult result;
  if (q == 0) return result;
  if (q < 0) {
    // A customer return: back into layer 1 at its cost.
    if (!fits_quantity(l.qty[0] - q)) {
      result.outcome = LayerOutcome::too_large;
      return result;
    }
    result.cost_cents = plat::nearest(l.cost[0] * q);
    l.qty[0] -= q;
    return result;
  }
  if (q > l.on_hand()) {
    result.outcome = LayerOutcome::short_of_stock;
    result.short_units = q - l.on_hand();
    return result;
  }
  if (method == CostingMethod::average) {
    const double on_hand = plat::nearest(l.on_hand());
    // The layers merge into layer 1, which holds at most 16,777,215 units
    // where three layers hold up to three times that.
    if (!fits_quantity(on_hand - q)) {
      result.outcome = LayerOutcome::too_large;
      return result;
    }
    const double average = plat::nearest(l.total_value() / on_hand);
    result.cost_cents = plat::nearest(q * average);
    l.cost[0] = average;
    l.qty = {plat::nearest(on_hand - q), 0, 0};
    return result;
  }
  result.cost_cents = take_out(l, q, end_of(method), cut, as_is).value;
  return result;
}

LayerOutcome receive_into_layers(CostLayers& l, double q, double u) {
  const LayerOutcome check = check_receipt(l, q, u);
  if (check != LayerOutcome::done || q == 0) return check;
  if (std::floor(l.cost[0]) == u) {
    l.qty[0] += q;
    return LayerOutcome::done;
  }
  if (l.qty[2] != 0) {
    const double together = l.qty[1] + l.qty[2];
    if (together > 0) l.cost[1] = plat::nearest((l.qty[1] * l.cost[1] + l.qty[2] * l.cost[2]) / together);
    l.qty[1] = std::floor(together);
  }
  l.cost = {std::floor(u), l.cost[0], l.cost[1]};
  l.qty = {q, l.qty[0], l.qty[1]};
  return LayerOutcome::done;
}

RemoveResult remove_from_layers(CostLayers& l, double r, CostingMethod method) {
  RemoveResult result;
  if (r < 0) {
    result.outcome = LayerOutcome::negative;
    return result;
  }
  if (r > l.on_hand()) {
    result.outcome = LayerOutcome::short_of_stock;
    result.short_units = r - l.on_hand();
    return result;
  }
  if (method == CostingMethod::average) {
    const double on_hand = l.on_hand();
    if (!fits_quantity(std::floor(on_hand - r))) {  // more than layer 1 holds
      result.outcome = LayerOutcome::too_large;
      return result;
    }
    const double unit = on_hand == 0 ? 0 : std::floor(l.total_value() / on_hand);
    l.cost[0] = unit;
    l.qty = {std::floor(on_hand - r), 0, 0};
    return result;
  }
  take_out(l, r, end_of(method), as_is, cut);
  return result;
}

double removal_unit_cost(const CostLayers& layers, double r, CostingMethod method) {
  CostLayers l = layers;
  if (method == CostingMethod::average) {
    const double on_hand = l.on_hand();
    return on_hand == 0 ? 0 : std::floor(l.total_value() / on_hand);
  }
  const End end = end_of(method);
  if (r <= 0) return layers.cost[end_index(end)];
  return take_out(l, r, end, cut, as_is).value / r;
}

ShrinkValue value_shrink(const CostLayers& l, double d, CostingMethod method) {
  ShrinkValue v;
  if (method == CostingMethod::average) {
    const double on_hand = l.on_hand();
    // Nothing on hand (a count of 0 against a book of 0): no average, 0.
    v.unit_cost = on_hand == 0 ? 0 : std::floor(l.total_value() / on_hand);
  } else {
    const std::array<size_t, 3> order =
        method == CostingMethod::lifo ? std::array<size_t, 3>{0, 1, 2} : std::array<size_t, 3>{2, 1, 0};
    const size_t first = order[0];
    if (l.qty[first] >= d || d <= 0) {
      v.unit_cost = l.cost[first];
    } else {
      double s = std::floor(l.qty[first] * l.cost[first]);
      double rest = d - l.qty[first];
      for (size_t i = 1; i < order.size() && rest > 0; ++i) {
        const size_t k = order[i];
        if (l.qty[k] >= rest) {
          s += std::floor(rest * l.cost[k]);
          rest = 0;
        } else {
          s += std::floor(l.qty[k] * l.cost[k]);
          rest -= l.qty[k];
        }
      }
      v.unit_cost = std::floor(s / d);
    }
  }
  v.total = -plat::nearest(d * v.unit_cost);
  return v;
}

double overage_total_shown(double d, double u) { return -std::floor(d * u); }

LayerOutcome adjust_layers(CostLayers& l, double book, double actual, double u, int department,
                           CostingMethod method, AdjustmentLines& lines) {
  if (actual < 0) return LayerOutcome::negative;
  const int dep = booking_department(department, cost_department_count);
  const double d = book - actual;
  if (d < 0) {
    const LayerOutcome check = check_receipt(l, -d, u);
    if (check != LayerOutcome::done) return check;
    const double a = plat::nearest(d * u);
    lines[size_t(overage_line(dep))] += a;
    lines[inventory_line] -= a;
    return receive_into_layers(l, -d, u);
  }
  double a = 0;
  if (method == CostingMethod::average) {
    if (!fits_quantity(book - d)) return LayerOutcome::too_large;  // more than layer 1 holds
    const double unit = book == 0 ? 0 : std::floor(l.total_value() / book);
    a = plat::nearest(d * unit);
    l.cost[0] = plat::nearest(unit);
    l.qty = {book - d, 0, 0};
  } else {
    a = take_out(l, d, end_of(method), to_nearest, to_nearest).value;
  }
  lines[size_t(shrink_line(dep))] += a;
  lines[inventory_line] -= a;
  return LayerOutcome::done;
}

// ---- an item ----

SaleResult sell_from_layers(Item& item, double q, int department, CostingMethod method,
                            DepartmentCosts& accumulators) {
  CostLayers l = layers_of(item);
  SaleResult result = sell_layers(l, q, method);
  if (result.outcome != LayerOutcome::done || q == 0) return result;
  store_layers(item, l);

  const double units = plat::nearest(double(item.a.units_sold_ptd) + q);
  const double kept = std::clamp(units, double(INT16_MIN), double(INT16_MAX));
  result.units_sold_capped = kept != units;
  item.a.units_sold_ptd = int16_t(kept);
  item.a.units_sold_ytd = float(double(item.a.units_sold_ytd) + q);

  item.b.cost_of_sales_ptd += result.cost_cents;
  item.b.cost_of_sales_ytd += result.cost_cents;
  accumulators[size_t(booking_department(department, cost_department_count) - 1)] += result.cost_cents;
  return result;
}

LayerOutcome receive_into_layers(Item& item, double q, double u) {
  CostLayers l = layers_of(item);
  const LayerOutcome outcome = receive_into_layers(l, q, u);
  if (outcome == LayerOutcome::done) store_layers(item, l);
  return outcome;
}

RemoveResult remove_from_layers(Item& item, double r, CostingMethod method) {
  CostLayers l = layers_of(item);
  const RemoveResult result = remove_from_layers(l, r, method);
  if (result.outcome == LayerOutcome::done) store_layers(item, l);
  return result;
}

LayerOutcome adjust_layers(Item& item, double book, double actual, double u, int department,
                           CostingMethod method, AdjustmentLines& lines) {
  CostLayers l = layers_of(item);
  const LayerOutcome outcome = adjust_layers(l, book, actual, u, department, method, lines);
  if (outcome == LayerOutcome::done) store_layers(item, l);
  return outcome;
}

}  // namespace common
