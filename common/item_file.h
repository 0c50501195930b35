// The item file ".INV": two 73-byte records per item slot, record A at an
// odd number r and record B at r + 1. Quantities and prices are packed
// numbers (most significant byte first), amounts 8-byte MBF reals in cents.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/item_index.h"
#include "platform/runtime.h"

namespace common {

inline constexpr int item_record_length = 73;
inline constexpr int item_branch_count = 10;

// The three sort orders that link the items through their A records.
enum class SortOrder { vendor = 0, description = 1, category = 2 };
inline constexpr int sort_order_count = 3;

// Byte offsets of record A.
namespace item_a_offset {
inline constexpr size_t primary_vendor = 0;
inline constexpr size_t reorder_point = 2;  // packed 3
inline constexpr size_t department_tax = 5;
inline constexpr size_t reorder_qty = 6;  // packed 3
inline constexpr size_t units_sold_ptd = 9;
inline constexpr size_t units_sold_ytd = 11;  // MBF single
inline constexpr size_t list_price = 15;      // packed 4
inline constexpr size_t layer_qty = 19;       // three packed 3
inline constexpr size_t item_key = 28;        // 4 digits + 2-character category
inline constexpr size_t vendor_ref = 34;
inline constexpr size_t description = 46;
inline constexpr size_t links = 61;  // next, prev for vendor, description, category
// Offset of the next (prev) link of an order.
constexpr size_t next_link(SortOrder o) { return links + 4 * size_t(o); }
constexpr size_t prev_link(SortOrder o) { return links + 4 * size_t(o) + 2; }
}  // namespace item_a_offset

// Byte offsets of record B.
namespace item_b_offset {
inline constexpr size_t layer_cost_1 = 0;  // packed 4
inline constexpr size_t layer_cost_2 = 4;
inline constexpr size_t stocking_unit = 8;
inline constexpr size_t branch_qty = 10;  // ten packed 2
inline constexpr size_t cost_of_sales_ptd = 30;
inline constexpr size_t cost_of_sales_ytd = 38;
inline constexpr size_t sales_ptd = 46;
inline constexpr size_t sales_ytd = 54;
inline constexpr size_t qty_on_order = 62;      // packed 3
inline constexpr size_t qty_on_backorder = 65;  // packed 3
inline constexpr size_t layer_cost_3 = 68;      // packed 4
}  // namespace item_b_offset

inline constexpr int item_key_width = 6;
inline constexpr int vendor_ref_width = 12;
inline constexpr int description_width = 15;
inline constexpr int category_width = 2;
inline constexpr int stocking_unit_width = 2;

struct ChainLinks {
  int16_t next = -1;  // record A of the next item, -1 at the end
  int16_t prev = -1;
  bool operator==(const ChainLinks&) const = default;
};

struct ItemRecordA {
  int16_t primary_vendor = 0;
  double reorder_point = 0;
  uint8_t department_tax = 1;  // bits 0-6 department 1..10; bit 7 not taxable
  double reorder_qty = 0;
  int16_t units_sold_ptd = 0;
  float units_sold_ytd = 0;
  double list_price = 0;              // cents
  std::array<double, 3> layer_qty{};  // newest first
  // Texts exactly as stored: blank-padded to their widths.
  std::string item_key = "0000  ";
  std::string vendor_ref = std::string(vendor_ref_width, ' ');
  std::string description = std::string(description_width, ' ');
  std::array<ChainLinks, sort_order_count> links{};

  int department() const { return department_tax & 0x7F; }
  bool taxable() const { return (department_tax & 0x80) == 0; }
  std::string category() const { return item_key.substr(4, 2); }
  double quantity_on_hand() const { return layer_qty[0] + layer_qty[1] + layer_qty[2]; }
  ChainLinks& chain(SortOrder o) { return links[size_t(o)]; }
  const ChainLinks& chain(SortOrder o) const { return links[size_t(o)]; }
  bool operator==(const ItemRecordA&) const = default;
};

struct ItemRecordB {
  std::array<double, 3> layer_cost{};  // cents, layer 1 newest
  std::string stocking_unit = "  ";
  std::array<double, item_branch_count> branch_qty{};
  double cost_of_sales_ptd = 0;
  double cost_of_sales_ytd = 0;
  double sales_ptd = 0;
  double sales_ytd = 0;
  double qty_on_order = 0;
  double qty_on_backorder = 0;
  bool operator==(const ItemRecordB&) const = default;
};

struct Item {
  ItemRecordA a;
  ItemRecordB b;
  bool operator==(const Item&) const = default;
};

using ItemRecordBytes = std::array<uint8_t, item_record_length>;

// The item key of a number and a category: "0042" + "AB".
std::string make_item_key(int number, std::string_view category);
// A text cut or blank-padded to `width`.
std::string fixed_width(std::string_view text, size_t width);

ItemRecordBytes encode_item_a(const ItemRecordA& a);
ItemRecordA decode_item_a(std::span<const uint8_t> bytes);
// Only the first `branch_count` branch quantities are written; the rest of
// the 20 bytes are 0.
ItemRecordBytes encode_item_b(const ItemRecordB& b, int branch_count);
ItemRecordB decode_item_b(std::span<const uint8_t> bytes);

// The sort key of an order: vendor = the vendor number as 5 digits and the
// vendor reference, description = the description, category = the category.
std::string sort_key(const ItemRecordA& a, SortOrder o);
std::string sort_key(std::span<const uint8_t> a_bytes, SortOrder o);

// ---- the file in slot 3 ----
void open_item_file(plat::Runtime& rt, std::string_view prefix);
// Records in the open item file (from its length).
int item_file_records(plat::Runtime& rt);
// Item slot at record A `record`: an odd record whose B record lies inside
// the file, else damaged_file_error.
Item read_item_at(plat::Runtime& rt, int record);
void write_item_at(plat::Runtime& rt, int record, const Item& item, int branch_count);
// Through entry `position` of the item index in block 4.
Item read_item(plat::Runtime& rt, const IndexBlockRef& block, int position);
void write_item(plat::Runtime& rt, const IndexBlockRef& block, int position, const Item& item,
                int branch_count);

// The inventory listings' read: record A alone, and the item number as text
// through the mask "00000".
struct CheckedItem {
  ItemRecordA a;
  std::string number_text;
};
CheckedItem read_item_checked(plat::Runtime& rt, const IndexBlockRef& block, int position);

}  // namespace common
