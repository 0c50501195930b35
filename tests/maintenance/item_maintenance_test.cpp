// Adding, deleting and changing items: the index in block 4 with its free
// slots, the status cells, the three sort chains and the bookmarks, against a
// reference model over random sequences, and the edge cases one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "common/sort_bookmarks.h"
#include "item_store_fixture.h"

namespace {

using namespace testing_files;
using common::SortOrder;

// The model: each item's keys and, per order, when it was last linked; a
// chain is the items sorted by key, equal keys in linking order.
struct ModelItem {
  common::Item item;
  std::array<long, 3> linked{};
};

struct ItemModelTest : ItemStore {
  std::map<int, ModelItem> model;
  long clock = 0;
  std::mt19937 rng{20240611};

  int pick(int n) { return int(rng() % unsigned(n)); }
  common::Item random_item(int number) {
    static constexpr const char* descriptions[] = {"Bolt", "Nut", "Washer", "Bolt \"x\", y", ""};
    static constexpr const char* refs[] = {"A-1", "B-2"};
    static constexpr const char* categories[] = {"AA", "BB", "  "};
    return item(number, pick(3) * 7, refs[pick(2)], descriptions[pick(5)], categories[pick(3)]);
  }
  std::vector<int> expected_chain(SortOrder o) {
    std::vector<std::tuple<std::string, long, int>> rows;
    for (auto& [number, m] : model)
      rows.emplace_back(common::sort_key(m.item.a, o), m.linked[size_t(o)], number);
    std::sort(rows.begin(), rows.end());
    std::vector<int> out;
    for (auto& r : rows) out.push_back(std::get<2>(r));
    return out;
  }
  // The structure, the index and chains against the model, and the stored
  // fields of `number` (every item when 0).
  void check_against_model(int number) {
    check_structure();
    if (HasFatalFailure()) return;
    std::vector<int> numbers;
    for (auto& [n, m] : model) numbers.push_back(n);
    maintenance::ItemIndexBlock ix = index();
    for (size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(ix.key(int(i) + 1), 2 * numbers[i]);
    std::map<int, int> number_of;  // record -> item number
    for (size_t i = 0; i < numbers.size(); ++i) number_of[ix.record(int(i) + 1)] = numbers[i];
    for (int k = 0; k < 3; ++k) {
      std::vector<int> got;
      for (int r : chains[size_t(k)]) got.push_back(number_of.at(r));
      ASSERT_EQ(got, expected_chain(SortOrder(k))) << "order " << k;
    }
    for (auto& [n, m] : model) {
      if (number != 0 && n != number) continue;
      common::Item stored = common::read_item(rt, block, items.find(n));
      m.item.a.links = stored.a.links;
      ASSERT_EQ(stored, m.item) << n;
    }
  }

  int do_add() {
    int number = 1 + pick(400);
    while (model.count(number)) number = 1 + pick(400);
    ModelItem m{random_item(number), {}};
    m.linked.fill(++clock);
    add(m.item);
    model[number] = m;
    return number;
  }
  // Deletes a random item, often a chain's head, tail or bookmarked record.
  int do_delete() {
    int record = 0;
    const auto o = SortOrder(pick(3));
    switch (pick(4)) {
      case 0:
        record = marks.head(o);
        break;
      case 1:
        record = marks.tail(o);
        break;
      case 2:
        record = marks.mark(pick(marks.last_row() + 1), o).record;
        break;
      default: {
        auto it = model.begin();
        std::advance(it, pick(int(model.size())));
        record = record_of(it->first);
      }
    }
    const int number =
        std::stoi(common::decode_item_a(rt.get(common::slot::item, record)).item_key.substr(0, 4));
    items.remove(number);
    model.erase(number);
    return -1;
  }
  int do_change() {
    auto it = model.begin();
    std::advance(it, pick(int(model.size())));
    ModelItem& m = it->second;
    const common::Item fresh = random_item(it->first);
    common::Item updated = m.item;
    updated.b.qty_on_order = pick(1000);
    if (pick(2)) updated.a.description = fresh.a.description;
    if (pick(2)) updated.a.item_key = fresh.a.item_key;
    if (pick(3) == 0) {
      updated.a.primary_vendor = fresh.a.primary_vendor;
      updated.a.vendor_ref = fresh.a.vendor_ref;
    }
    ++clock;
    for (int k = 0; k < 3; ++k) {
      if (common::sort_key(updated.a, SortOrder(k)) != common::sort_key(m.item.a, SortOrder(k)))
        m.linked[size_t(k)] = clock;
    }
    items.change(items.find(it->first), updated);
    m.item = updated;
    return it->first;
  }
};

TEST_F(ItemModelTest, RandomAddChangeDeleteKeepsIndexChainsAndBookmarksInStep) {
  size_t most = 0;
  for (int step = 0; step < 1200; ++step) {
    SCOPED_TRACE(step);
    const int roll = pick(100);
    const int grow = model.size() < 100 ? 65 : 40;
    int touched = 0;
    if (model.empty() || roll < grow)
      touched = do_add();
    else if (roll < grow + 25)
      touched = do_delete();
    else
      touched = do_change();
    most = std::max(most, model.size());
    check_against_model(touched);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(most, 64u);
  check_against_model(0);
  // Down to nothing again: every chain and the bookmarks empty.
  while (!model.empty()) {
    do_delete();
    check_against_model(-1);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(text(".FKY"), lines({" 6 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 "}));
}

TEST_F(ItemStore, OneFreeSlotIsNotReusedTwoAre) {
  for (int n : {1, 2, 3}) add(simple(n));
  EXPECT_EQ(record_of(2), 3);
  items.remove(2);
  add(simple(4));  // a single free slot stays: a new pair is appended
  EXPECT_EQ(record_of(4), 7);
  EXPECT_EQ(cell(17), 8);
  items.remove(1);  // record 1
  items.remove(3);  // record 5, freed last
  add(simple(5));
  EXPECT_EQ(record_of(5), 5);
  EXPECT_EQ(cell(17), 8);
  check_structure();
}

TEST_F(ItemStore, DeletingTheOnlyItemEmptiesCellsEntryZeroAndChains) {
  add(simple(42, "Only"));
  EXPECT_EQ(cell(20), 42);
  EXPECT_EQ(cell(21), 42);
  EXPECT_EQ(cell(22), 1);
  index().set(0, 0x1234, 0x5678);  // entry 0 is written as (0, 0)
  items.remove(42);
  EXPECT_EQ(cell(16), 1);
  for (int c : {20, 21, 22}) EXPECT_EQ(cell(c), 0);
  EXPECT_EQ(index().key(0), 0);
  EXPECT_EQ(index().record(0), 0);
  EXPECT_EQ(marks, common::SortBookmarks{});
  EXPECT_EQ(text(".FKY"), lines({" 6 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 "}));
  // The records stay in the file; the slot is free for the next add but one.
  EXPECT_EQ(index().record(1), 1);
  EXPECT_TRUE(items.index_changed());
}

TEST_F(ItemStore, TheEightThousandthItemIsRefusedAndNothingIsWritten) {
  status.cell(16) = 8000;
  status.cell(17) = 15998;
  rt.put(common::slot::item, 15998, Bytes(73, 0));
  const Bytes before = file(".INV");
  const common::StatusFile status_before = status;
  EXPECT_EQ(items.add(9000, simple(9000)), maintenance::ItemAddResult::limit_exceeded);
  EXPECT_EQ(maintenance::item_limit_message, "Item Limit Exceeded");
  EXPECT_EQ(file(".INV"), before);
  for (int c = 1; c <= 22; ++c) EXPECT_EQ(status.cell(c), status_before.cell(c));
  EXPECT_FALSE(exists(".FKY"));
  EXPECT_FALSE(items.index_changed());
}

TEST_F(ItemStore, TheThirtyThirdItemMakesBookmarkRowOne) {
  for (int n = 1; n <= 32; ++n) add(simple(n, "D" + std::to_string(100 + n)));
  EXPECT_EQ(marks.last_row(), 0);
  add(simple(33, "D999"));
  ASSERT_EQ(marks.last_row(), 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(marks.mark(1, SortOrder(k)).record, marks.tail(SortOrder(k)));
  EXPECT_EQ(marks.mark(1, SortOrder::description).key, common::fixed_width("D999", 15));
  check_structure();
  items.remove(33);
  EXPECT_EQ(marks.last_row(), 0);
  check_structure();
}

TEST_F(ItemStore, EqualDescriptionsLinkInOrderAndSurviveDeletesAroundABookmark) {
  // 40 items of one description: row 1 points into the run of equal keys.
  for (int n = 1; n <= 40; ++n) add(simple(n, "Same, \"key\""));
  std::vector<int> expect;
  for (int n = 1; n <= 40; ++n) expect.push_back(record_of(n));
  EXPECT_EQ(chain(SortOrder::description), expect);
  const int bookmarked = marks.mark(1, SortOrder::description).record;
  EXPECT_EQ(bookmarked, record_of(33));
  items.remove(33);
  items.remove(32);
  items.remove(1);
  check_structure();
  EXPECT_EQ(marks.mark(1, SortOrder::description).record, record_of(36));
  // The description with a quote and a comma came back whole from ".FKY".
  EXPECT_EQ(common::read_sort_bookmarks(rt, prefix).mark(0, SortOrder::description).key, "Same, \"key\"    ");
}

TEST_F(ItemStore, AChangeMovesTheItemOnlyInTheChangedChain) {
  for (int n = 1; n <= 5; ++n) add(item(n, n, "R", "Desc " + std::to_string(n), "C" + std::to_string(n % 2)));
  const std::vector<int> vendor = chain(SortOrder::vendor), category = chain(SortOrder::category);
  const Bytes before = rt.get(common::slot::item, record_of(3));
  common::Item it = common::read_item(rt, block, items.find(3));
  it.a.description = common::fixed_width("AAA first", 15);
  items.change(items.find(3), it);
  EXPECT_EQ(chain(SortOrder::description).front(), record_of(3));
  EXPECT_EQ(chain(SortOrder::vendor), vendor);
  EXPECT_EQ(chain(SortOrder::category), category);
  const Bytes after = rt.get(common::slot::item, record_of(3));
  // Vendor and category links of the changed record are untouched.
  using namespace common::item_a_offset;
  for (auto o : {SortOrder::vendor, SortOrder::category})
    EXPECT_TRUE(std::equal(before.begin() + long(next_link(o)), before.begin() + long(next_link(o)) + 4,
                           after.begin() + long(next_link(o))));
  check_structure();
}

TEST(Bookmarks, RowsOfNegativePositionsRoundDown) {
  const std::pair<int, int> cases[] = {{0, 0}, {31, 0}, {32, 1}, {63, 1}, {-1, -1}, {-32, -1}, {-33, -2}};
  for (auto [position, row] : cases) EXPECT_EQ(common::bookmark_row_of(position), row) << position;
}

TEST_F(ItemStore, DamagedCellsChainsAndBookmarksAreRefused) {
  for (int n = 1; n <= 3; ++n) add(simple(n));
  // A cell 16 beyond the capacity and a cell 17 beyond the item file.
  status.cell(16) = 9000;
  EXPECT_EQ(trap([&] { items.add(10, simple(10)); }), common::damaged_file_error);
  status.cell(16) = 4;
  status.cell(17) = 40;
  EXPECT_EQ(trap([&] { items.add(10, simple(10)); }), common::damaged_file_error);
  status.cell(17) = 6;
  // A chain that runs in a circle: the walk stops.
  const int last = marks.tail(SortOrder::vendor);
  Bytes b = rt.get(common::slot::item, last);
  const size_t at = common::item_a_offset::next_link(SortOrder::vendor);
  b[at] = uint8_t(marks.head(SortOrder::vendor));
  b[at + 1] = 0;
  rt.put(common::slot::item, last, b);
  EXPECT_EQ(trap([&] { chain(SortOrder::vendor); }), common::damaged_file_error);
  // A bookmark file naming a record outside the item file.
  std::string fky = text(".FKY");
  put_text(".FKY", lines({" 6 ", " 501 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", " 0 ", " 501 ", "\"x\"", " 1 ",
                          "\"y\"", " 1 ", "\"z\""}));
  marks = common::read_sort_bookmarks(rt, prefix);
  EXPECT_EQ(trap([&] { chain(SortOrder::vendor); }), common::damaged_file_error);
  // A bookmark file with more rows than the largest index.
  put_text(".FKY", lines({" 6 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", "-1 ", " 250 "}));
  EXPECT_EQ(trap([&] { common::read_sort_bookmarks(rt, prefix); }), common::damaged_file_error);
}

TEST_F(ItemStore, IndexImageHoldsTheEntriesUpToHalfTheRecordsAllocated) {
  maintenance::write_new_item_index_image(rt, prefix);
  EXPECT_EQ(file(".XX"), (Bytes{0xFD, 0x05, 0x06, 0x00, 0x00, 0x04, 0x00, 0, 0, 0, 0}));
  for (int n : {5, 9}) add(simple(n));
  items.write_index_image();
  const Bytes xx = file(".XX");
  ASSERT_EQ(xx.size(), 7u + 2 * 4 + 4);  // length word 2 x cell 17 + 4
  EXPECT_EQ(xx[5], 12);
  EXPECT_EQ(Bytes(xx.begin() + 7, xx.end()), (Bytes{0, 0, 0, 0, 10, 0, 1, 0, 18, 0, 3, 0}));
}

}  // namespace
