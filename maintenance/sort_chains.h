// The vendor, description and category chains: doubly linked lists through
// the item A records in the open item file (slot 3), kept in key order with
// equal keys in the order they were linked, and the bookmarks that let a
// link or unlink start near its place instead of at the chain's head.
//
// Every record reached is checked (an odd record whose pair lies inside the
// file) and every walk is bounded by the number of item slots, so a damaged
// chain stops with damaged_file_error instead of running on.
//
// The A records read are kept, written through to the file, so that moving
// the bookmarks of a full index does not read the same records again at
// every add and delete. While a SortChains lives, A records of its file must
// be written through write_record (or not at all).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/item_file.h"
#include "common/sort_bookmarks.h"
#include "platform/runtime.h"

namespace maintenance {

// What a link or unlink did to one chain, for the bookmark update.
struct ChainChange {
  bool touched = false;
  int first_row_to_shift = 0;
};
using ChainChanges = std::array<ChainChange, common::sort_order_count>;

enum class ChainMove { link, unlink };

class SortChains {
 public:
  SortChains(plat::Runtime& rt, common::SortBookmarks& marks);

  // Links record `record` (its A record already holds its keys) into the
  // chain of `order`, after every record with an equal key.
  ChainChange link(common::SortOrder order, int record);
  // Takes `record` out of the chain of `order`; its own links stay as they
  // were.
  ChainChange unlink(common::SortOrder order, int record);
  // After links or unlinks, with the new last row floor((items - 1) / 32):
  // a new last row takes each chain's tail; the rows of each touched chain
  // from its first row to shift up to the old last row move one record (to
  // the previous record after a link, to the next after an unlink) and take
  // that record's key; then the last row becomes `new_last_row`.
  void update_bookmarks(int new_last_row, ChainMove move, const ChainChanges& changes);

  // The records of a chain from its head (for reports and checks).
  std::vector<int> walk(common::SortOrder order);

  // A records through the kept copies.
  common::ItemRecordBytes read_record(int record);
  void write_record(int record, const common::ItemRecordBytes& bytes);
  // Takes the item file's length again (after records were appended).
  void refresh_file_size();

 private:
  const common::ItemRecordBytes& read(int record);
  std::string key_of(int record, common::SortOrder order);
  void insert_after(common::SortOrder order, int p, int n);
  void insert_before(common::SortOrder order, int r, int n);

  plat::Runtime& rt_;
  common::SortBookmarks& marks_;
  int file_records_ = 0;
  std::vector<std::optional<common::ItemRecordBytes>> kept_;  // by (record - 1) / 2
};

}  // namespace maintenance
