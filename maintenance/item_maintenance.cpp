// The item add, delete and change of Edit Accounts.
#include "maintenance/item_maintenance.h"

#include <algorithm>
#include <utility>

#include "common/record_access.h"

namespace maintenance {

using common::SortOrder;
namespace cell = common::status_cell;

namespace {
// The default argument is evaluated at the call, so the error carries the place of the failed
// check, not this line.
[[noreturn]] void broken_invariant(std::source_location at = std::source_location::current()) {
  plat::raise(plat::err::illegal_function_call, at);
}
}  // namespace

ItemMaintenance::ItemMaintenance(plat::Runtime& rt, std::string prefix, const common::IndexBlockRef& block,
                                 common::StatusFile& status, common::SortBookmarks& marks, int branch_count)
    : rt_(rt),
      prefix_(std::move(prefix)),
      index_(rt, block),
      status_(status),
      marks_(marks),
      branch_count_(branch_count),
      chains_(rt, marks) {}

// Record A has an odd number and B the even one after it; 32767 is refused because B would then be
// 32768. A goes through chains_ so that its kept copy matches the file; a direct put would leave
// later links working on old bytes.
void ItemMaintenance::write_item_records(int record, const common::Item& item) {
  if (record < 1 || record % 2 == 0 || record >= 32767) common::damaged_file();
  chains_.write_record(record, common::encode_item_a(item.a));
  rt_.put(common::slot::item, record + 1, common::encode_item_b(item.b, branch_count_));
}

ItemCells ItemMaintenance::cells() {
  return checked_item_cells(status_, index_, common::item_file_records(rt_));
}

// Reads the cell without the checks of cells(): a value below 1 or not a number gives 0, and the
// cap keeps the search inside the block.
int ItemMaintenance::find(int number) const {
  const float end = status_.cell(cell::item_index_end);
  if (!(end >= 1)) return 0;
  return index_.find(number, int(std::min(end, float(index_.entry_capacity()))));
}

// Call it after the index is edited: keys ascend, so entries 1 and `items` hold the extremes.
void ItemMaintenance::set_partition_cells(int items) {
  status_.cell(cell::item_lowest_number) = items > 0 ? float(index_.key(1) / 2) : 0.0f;
  status_.cell(cell::item_highest_number) = items > 0 ? float(index_.key(items) / 2) : 0.0f;
  status_.cell(cell::item_count) = float(items);
}

void ItemMaintenance::write_bookmarks() { common::write_sort_bookmarks(rt_, prefix_, marks_); }

ItemAddResult ItemMaintenance::add(int number, common::Item item) {
  if (number < 1 || number > 9999) broken_invariant();
  ItemCells c = cells();
  if (c.index_end >= c.capacity) return ItemAddResult::limit_exceeded;
  const int key = 2 * number;

  // A freed slot is reused only while the free area holds two entries or
  // more; otherwise a new pair is appended to the item file.
  int record = 0;
  // With cell 17 at 10 and index_end 4, 5 - 4 leaves 1 and entry 4's record is reused; with
  // index_end 5 the result is 0, so the cell becomes 12 and the new record is 11.
  if (c.records_allocated / 2 - c.index_end <= 0) {
    c.records_allocated += 2;
    record = c.records_allocated - 1;
    status_.cell(cell::item_records_allocated) = float(c.records_allocated);
    index_.set(c.index_end, key, record);
  } else {
    record = index_.record(c.index_end);
    if (record < 1 || record % 2 == 0 || record >= c.records_allocated) common::damaged_file();
  }

  for (common::ChainLinks& l : item.a.links) l = {};
  write_item_records(record, item);

  // Stays at the end when no key is greater. With keys 20, 40, 60 and number 25, key 50 stops at
  // entry 3 and 60 moves up.
  int p = c.index_end;
  for (int i = 1; i < c.index_end; ++i) {
    const int k = index_.key(i);
    if (k == key) broken_invariant();
    if (k > key) {
      p = i;
      break;
    }
  }
  index_.insert_at(p, c.index_end, key, record);
  ++c.index_end;
  status_.cell(cell::item_index_end) = float(c.index_end);
  set_partition_cells(c.index_end - 1);
  index_changed_ = true;

  // link() reads the sort key from the item's record, so the records must be written before this.
  ChainChanges changes{};
  for (int k = 0; k < common::sort_order_count; ++k) changes[size_t(k)] = chains_.link(SortOrder(k), record);
  chains_.update_bookmarks(common::bookmark_row_of(c.item_count() - 1), ChainMove::link, changes);
  write_bookmarks();
  return ItemAddResult::added;
}

void ItemMaintenance::remove(int number) {
  ItemCells c = cells();
  const int p = index_.find(number, c.index_end);
  if (p == 0) broken_invariant();
  const int record = index_.record(p);

  ChainChanges changes{};
  for (int k = 0; k < common::sort_order_count; ++k)
    changes[size_t(k)] = chains_.unlink(SortOrder(k), record);

  index_.remove_at(p, c.index_end);
  // The freed record goes just past the shortened index, where add() takes one for reuse. Removing
  // entry 2 with index_end 6 moves entries 3 to 5 down, puts the record in entry 5 and lowers
  // index_end to 5.
  index_.set(c.index_end - 1, 0, record);
  index_.set(0, 0, 0);
  --c.index_end;
  set_partition_cells(c.index_end - 1);
  status_.cell(cell::item_index_end) = float(c.index_end);
  index_changed_ = true;

  chains_.update_bookmarks(common::bookmark_row_of(c.item_count() - 1), ChainMove::unlink, changes);
  write_bookmarks();
}

void ItemMaintenance::change(int position, const common::Item& updated) {
  const ItemCells c = cells();
  if (position < 1 || position >= c.index_end) broken_invariant();
  const int record = index_.record(position);
  common::Item old;
  old.a = common::decode_item_a(chains_.read_record(record));
  old.b = common::decode_item_b(rt_.get(common::slot::item, record + 1));

  common::Item item = updated;
  // The write replaces the whole of record A, and unlink() below still needs the old links to
  // reach the neighbours.
  item.a.links = old.a.links;
  write_item_records(record, item);

  ChainChanges changed{};
  for (int k = 0; k < common::sort_order_count; ++k)
    changed[size_t(k)].touched =
        common::sort_key(old.a, SortOrder(k)) != common::sort_key(item.a, SortOrder(k));
  if (!changed[0].touched && !changed[1].touched && !changed[2].touched) return;

  ChainChanges changes{};
  for (int k = 0; k < common::sort_order_count; ++k)
    if (changed[size_t(k)].touched) changes[size_t(k)] = chains_.unlink(SortOrder(k), record);
  // The touched chains are one item short here, hence count - 2, and their bookmarks must be
  // settled before link() searches them. A last row dropped now is added again by the second
  // update, filled from each chain's tail.
  chains_.update_bookmarks(common::bookmark_row_of(c.item_count() - 2), ChainMove::unlink, changes);
  for (int k = 0; k < common::sort_order_count; ++k)
    if (changed[size_t(k)].touched) changes[size_t(k)] = chains_.link(SortOrder(k), record);
  chains_.update_bookmarks(common::bookmark_row_of(c.item_count() - 1), ChainMove::link, changes);
  write_bookmarks();
}

void ItemMaintenance::write_index_image() { write_item_index_image(rt_, prefix_, index_, status_); }

}  // namespace maintenance
