// The sort bookmarks file ".FKY": the ends of the vendor, description and
// category chains and, every 32 chain positions, a bookmark row holding the
// record and key found at that position of each chain.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/item_file.h"
#include "platform/runtime.h"

namespace common {

inline constexpr int bookmark_spacing = 32;
// Rows for the largest index (7999 items: rows 0 to 249).
inline constexpr int bookmark_max_rows = 250;
inline constexpr int chain_end_count = 6;

struct Bookmark {
  int16_t record = -1;  // record A
  std::string key;      // that record's sort key of the row's order
  bool operator==(const Bookmark&) const = default;
};
using BookmarkRow = std::array<Bookmark, common::sort_order_count>;

struct SortBookmarks {
  // Heads of the vendor, description and category chains, then their tails;
  // -1 for an empty chain.
  std::array<int16_t, chain_end_count> chain_end{-1, -1, -1, -1, -1, -1};
  // Rows 0 .. last row; empty when there is none (last row -1).
  std::vector<BookmarkRow> rows;

  int last_row() const { return int(rows.size()) - 1; }
  int16_t& head(common::SortOrder o) { return chain_end[size_t(o)]; }
  int16_t head(common::SortOrder o) const { return chain_end[size_t(o)]; }
  int16_t& tail(common::SortOrder o) { return chain_end[size_t(o) + 3]; }
  int16_t tail(common::SortOrder o) const { return chain_end[size_t(o) + 3]; }
  Bookmark& mark(int row, common::SortOrder o) { return rows.at(size_t(row))[size_t(o)]; }
  const Bookmark& mark(int row, common::SortOrder o) const { return rows.at(size_t(row))[size_t(o)]; }
  bool operator==(const SortBookmarks&) const = default;
};

// The bookmark row of chain position `position`, rounded down (floor) also
// for negative positions: row_of(-1) is -1.
constexpr int bookmark_row_of(int position) {
  return position >= 0 ? position / bookmark_spacing
                       : -((-position + bookmark_spacing - 1) / bookmark_spacing);
}

// The file text: 6, the six chain ends, the last row, then per row and order
// the record and the key between double quotes, one per line.
void write_sort_bookmarks(plat::Runtime& rt, std::string_view prefix, const SortBookmarks& marks);
// Reads the file in slot 1. A count other than 6, a last row beyond the
// largest index, a file that ends early or a number beyond 16 bits is
// damaged_file_error; a key loses one double quote at each
// end when both are there.
SortBookmarks read_sort_bookmarks(plat::Runtime& rt, std::string_view prefix);

}  // namespace common
