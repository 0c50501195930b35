// Speed of the item store at 1000 to 7999 items: finding an item in the
// index block, deleting and adding an item (index, chains, bookmarks and the
// ".FKY" file), and writing the bookmarks file. Every operation should stay
// far below 10 ms and grow at most linearly with the number of items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/item_file.h"
#include "common/record_access.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "maintenance/item_maintenance.h"
#include "platform/headless.h"
#include "platform/runtime.h"

namespace {

constexpr std::string_view prefix = "C:I-BENCH";

// A company with `count` items numbered 1.., built directly: records,
// chains, index entries, status cells and bookmarks as the adds would have
// left them. Many items share each key.
struct FilledStore {
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "BENCH"};
  common::IndexBlockRef block{0x2000, 0x0000, 4 * 8001};
  common::StatusFile status = common::new_company_status(860131);
  common::SortBookmarks marks;
  std::vector<common::Item> items;
  std::unique_ptr<maintenance::ItemMaintenance> store;

  static common::Item make(int number, std::mt19937& rng) {
    common::Item it;
    it.a.primary_vendor = int16_t(rng() % 50);
    it.a.item_key = common::make_item_key(number, std::string(2, char('A' + rng() % 10)));
    it.a.vendor_ref = common::fixed_width("REF" + std::to_string(rng() % 5), 12);
    it.a.description = common::fixed_width("Part " + std::to_string(rng() % 200), 15);
    it.a.list_price = 995;
    it.b.stocking_unit = "EA";
    return it;
  }

  explicit FilledStore(int count) {
    std::mt19937 rng(5);
    common::open_item_file(rt, prefix);
    for (int n = 1; n <= count; ++n) items.push_back(make(n, rng));
    for (int k = 0; k < common::sort_order_count; ++k) {
      const auto o = common::SortOrder(k);
      std::vector<std::tuple<std::string, int>> order;
      for (int n = 1; n <= count; ++n) order.emplace_back(common::sort_key(items[size_t(n - 1)].a, o), n);
      std::sort(order.begin(), order.end());
      for (size_t p = 0; p < order.size(); ++p) {
        common::ChainLinks& l = items[size_t(std::get<1>(order[p]) - 1)].a.chain(o);
        l.prev = p ? int16_t(2 * std::get<1>(order[p - 1]) - 1) : -1;
        l.next = p + 1 < order.size() ? int16_t(2 * std::get<1>(order[p + 1]) - 1) : -1;
        if (p % 32 == 0) {
          if (marks.rows.size() <= p / 32) marks.rows.resize(p / 32 + 1);
          marks.rows[p / 32][size_t(k)] = {int16_t(2 * std::get<1>(order[p]) - 1), std::get<0>(order[p])};
        }
      }
      marks.head(o) = int16_t(2 * std::get<1>(order.front()) - 1);
      marks.tail(o) = int16_t(2 * std::get<1>(order.back()) - 1);
    }
    plat::Memory& m = hm.memory();
    for (int n = 1; n <= count; ++n) {
      common::write_item_at(rt, 2 * n - 1, items[size_t(n - 1)], 0);
      m.set_word(plat::linear(block.segment, uint16_t(4 * n)), uint16_t(2 * n));
      m.set_word(plat::linear(block.segment, uint16_t(4 * n + 2)), uint16_t(2 * n - 1));
    }
    status.cell(common::status_cell::item_index_end) = float(count + 1);
    status.cell(common::status_cell::item_records_allocated) = float(2 * count);
    status.cell(common::status_cell::item_lowest_number) = 1;
    status.cell(common::status_cell::item_highest_number) = float(count);
    status.cell(common::status_cell::item_count) = float(count);
    store = std::make_unique<maintenance::ItemMaintenance>(rt, std::string(prefix), block, status, marks, 0);
  }
};

void BM_FindItem(benchmark::State& state) {
  FilledStore s(int(state.range(0)));
  std::mt19937 rng(9);
  for (auto _ : state) benchmark::DoNotOptimize(s.store->find(1 + int(rng() % unsigned(state.range(0)))));
}

// One delete and one add of the same item: the index moves, three unlinks
// and three links with their bookmark updates, and two ".FKY" writes.
void BM_DeleteAndAddItem(benchmark::State& state) {
  FilledStore s(int(state.range(0)));
  std::mt19937 rng(3);
  for (auto _ : state) {
    const int number = 1 + int(rng() % unsigned(state.range(0)));
    const int position = s.store->find(number);
    common::Item it = common::read_item(s.rt, s.block, position);
    s.store->remove(number);
    s.store->add(number, it);
  }
  state.SetLabel("per delete + add");
}

// The worst case: an item whose keys sort before all others in every order
// is added at the three heads and deleted again, so every bookmark row of
// every chain moves twice.
void BM_AddAndDeleteAtTheHeads(benchmark::State& state) {
  const int count = int(state.range(0)) - 1;
  FilledStore s(count);
  common::Item first;
  first.a.item_key = common::make_item_key(9999, "  ");
  for (auto _ : state) {
    s.store->add(9999, first);
    s.store->remove(9999);
  }
  state.SetLabel("per add + delete");
}

// The same add as the first operation of a program run, before any A record
// has been read: every bookmark record comes from the file.
void BM_FirstAddAtTheHeads(benchmark::State& state) {
  const int count = int(state.range(0)) - 1;
  FilledStore s(count);
  common::Item first;
  first.a.item_key = common::make_item_key(9999, "  ");
  for (auto _ : state) {
    state.PauseTiming();
    s.store = std::make_unique<maintenance::ItemMaintenance>(s.rt, std::string(prefix), s.block, s.status,
                                                             s.marks, 0);
    state.ResumeTiming();
    s.store->add(9999, first);
    state.PauseTiming();
    s.store->remove(9999);
    state.ResumeTiming();
  }
}

void BM_WriteBookmarks(benchmark::State& state) {
  FilledStore s(int(state.range(0)));
  for (auto _ : state) common::write_sort_bookmarks(s.rt, prefix, s.marks);
}

BENCHMARK(BM_FindItem)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(7999)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteAndAddItem)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(7999)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddAndDeleteAtTheHeads)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(7999)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstAddAtTheHeads)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(7999)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteBookmarks)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(7999)->Unit(benchmark::kMicrosecond);

}  // namespace
