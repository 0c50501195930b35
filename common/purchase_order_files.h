// The open purchase orders of a company: the purchase order file ".PO"
// (14-byte head and line records), the usage bitmap ".PBM" (one bit per
// purchase order record, set = free) and the open purchase order list
// ".POX" (a memory image of (vendor key, head record) entries sorted by
// vendor, entry 0 a placeholder).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status_file.h"
#include "platform/runtime.h"

namespace common {

inline constexpr int po_record_length = 14;
inline constexpr int po_max_records = 4096;  // the records the bitmap covers
inline constexpr int po_number_text_width = 8;

// ---- records of the purchase order file ----
namespace po_head_offset {
inline constexpr size_t po_number = 0;
inline constexpr size_t order_date = 8;
inline constexpr size_t first_line = 12;
}  // namespace po_head_offset
namespace po_line_offset {
inline constexpr size_t item_number = 0;
inline constexpr size_t line_qty = 2;
inline constexpr size_t unit_cost = 4;
inline constexpr size_t next_line = 12;
}  // namespace po_line_offset

struct PurchaseOrderHead {
  std::string po_number;   // MMDDYY + two-digit sequence, 8 characters as stored
  float order_date = 0;    // YYMMDD
  int16_t first_line = 0;  // record of the first line, 0 none
  bool operator==(const PurchaseOrderHead&) const = default;
};

struct PurchaseOrderLine {
  int16_t item_number = 0;  // as entered, not doubled
  int16_t line_qty = 0;     // still to be received
  double unit_cost = 0;     // cents
  int16_t next_line = 0;    // record of the next line, 0 ends the chain
  bool operator==(const PurchaseOrderLine&) const = default;
};

using PoRecordBytes = std::array<uint8_t, po_record_length>;

// Both layouts fill all 14 bytes of a record.
PoRecordBytes encode_po_head(const PurchaseOrderHead& head);
PoRecordBytes encode_po_line(const PurchaseOrderLine& line);
PurchaseOrderHead decode_po_head(std::span<const uint8_t> bytes);
PurchaseOrderLine decode_po_line(std::span<const uint8_t> bytes);

// ".PO" in slot 5. Record numbers outside 1..4096, and reads of a record
// behind the end of the file, are damaged_file_error.
void open_order_file(plat::Runtime& rt, std::string_view prefix);
// Creates (or empties) ".PO"; left closed.
void create_order_file(plat::Runtime& rt, std::string_view prefix);
PurchaseOrderHead read_order_header(plat::Runtime& rt, int record);
void write_order_header(plat::Runtime& rt, int record, const PurchaseOrderHead& head);
PurchaseOrderLine read_order_line(plat::Runtime& rt, int record);
void write_order_line(plat::Runtime& rt, int record, const PurchaseOrderLine& line);

// An order read whole: its head and its lines with their records, in chain
// order. A chain that leaves 1..4096 or runs longer than the file could
// hold (a circle) is damaged_file_error.
struct OrderLineAt {
  int record = 0;
  PurchaseOrderLine line;
};
struct PurchaseOrder {
  PurchaseOrderHead head;
  std::vector<OrderLineAt> lines;
};
PurchaseOrder read_purchase_order(plat::Runtime& rt, int head_record);

// ---- usage bitmap ----
inline constexpr int po_bitmap_record_length = 128;
inline constexpr int po_bitmap_records = 4;
inline constexpr int po_bitmap_slot = 6;  // opened and closed by every access
using PoBitmap = std::array<uint8_t, po_bitmap_record_length>;

// Where the bit of purchase order record n (1..4096) lies: bitmap record
// 1..4, byte 0..127 of it, bit 7..0 (7 the most significant).
struct PoBitPosition {
  int record = 1;
  int byte = 0;
  int bit = 7;
  bool operator==(const PoBitPosition&) const = default;
};
PoBitPosition po_bit_position(int n);
// The purchase order record of a bit.
int po_record_of(int bitmap_record, int byte, int bit);
// The lowest set bit's record in one bitmap record, scanning bytes 0..127
// and bits 7 down to 0; none when every bit is clear.
std::optional<int> first_free_in(int bitmap_record, const PoBitmap& bits);

// `access_bitmap_record`: opens ".PBM" (prefix chosen by the caller) with
// 128-byte records, reads or writes record r and closes it again. A record
// the file does not hold reads as all clear: no free record in it.
PoBitmap read_bitmap_record(plat::Runtime& rt, std::string_view prefix, int r);
void write_bitmap_record(plat::Runtime& rt, std::string_view prefix, int r, const PoBitmap& bits);
// Creates (or empties) ".PBM" with records 1 to 4 all FFh (every record free).
void create_bitmap_file(plat::Runtime& rt, std::string_view prefix);

// The four bitmap records in memory: read with one open of ".PBM", the
// records taken marked there, and the records changed written back with one
// open. A record the file does not hold reads as all clear.
class PoRecordBitmap {
 public:
  static PoRecordBitmap read(plat::Runtime& rt, std::string_view prefix);
  // How many records are free (set bits of records 1 to 4).
  int free_records() const;
  // The lowest free record, marked in use; 0 when none is free.
  int allocate();
  // Marks record n (1..4096) free again.
  void release(int n);
  // Writes the bitmap records `allocate` or `release` changed.
  void write_changed(plat::Runtime& rt, std::string_view prefix) const;

 private:
  std::array<PoBitmap, po_bitmap_records> records_{};
  std::array<bool, po_bitmap_records> changed_{};
};

// The lowest free record, marked in use; 0 when none is free.
int allocate_po_record(plat::Runtime& rt, std::string_view prefix);
// How many records the bitmap holds free (set bits of records 1 to 4).
int free_po_records(plat::Runtime& rt, std::string_view prefix);
// Marks record n (1..4096) free again.
void release_po_record(plat::Runtime& rt, std::string_view prefix, int n);

// ---- open purchase order list ----
inline constexpr int open_po_entry_size = 4;
inline constexpr int open_po_max_orders = 500;
inline constexpr int open_po_max_count = open_po_max_orders + 1;  // entry 0 included

struct OpenPoEntry {
  int16_t vendor_key = 0;   // vendor number x 2
  int16_t head_record = 0;  // the order's head in ".PO"
  bool operator==(const OpenPoEntry&) const = default;
};

// The list table: entries 0 .. count - 1; count is status cell 12.
struct OpenPoList {
  std::vector<OpenPoEntry> entries{OpenPoEntry{}};

  int count() const { return int(entries.size()); }
  // Another order may be added (fewer than 500 open).
  bool has_room() const { return count() < open_po_max_count; }
};

// The slot of a new order of this vendor: the first entry 1.. whose vendor
// key is greater, else count (the order goes last).
int find_open_po_slot(const OpenPoList& list, int16_t vendor_key);
// Moves entries slot .. count - 1 up and puts the order at the slot; the
// list must have room (else error 5).
void insert_open_po(OpenPoList& list, int slot, const OpenPoEntry& entry);
// Removes the order at `position` (1 .. count - 1).
void remove_open_po(OpenPoList& list, int position);

std::vector<uint8_t> open_po_list_bytes(const OpenPoList& list);
// Takes the image data of `count` entries. A count outside 1..501, data
// shorter than 4 x count, or an order whose head record lies outside
// 1..4096 is damaged_file_error.
OpenPoList open_po_list_from_bytes(std::span<const uint8_t> data, int count);

// ".POX" in slot 1; the count comes from status cell 12.
OpenPoList load_open_order_list(plat::Runtime& rt, std::string_view prefix, const StatusFile& status);
// Writes the image and sets cell 12 in `status`; the caller writes the status
// file right after.
void write_open_order_list(plat::Runtime& rt, std::string_view prefix, const OpenPoList& list,
                           StatusFile& status);

// ---- purchase order numbers ----
// The numbers in the heads of the listed orders (".PO" open in slot 5).
std::vector<std::string> open_order_numbers(plat::Runtime& rt, const OpenPoList& list);
// MMDDYY of the order date + two digits: 1 + the numbers beginning with that
// MMDDYY among the completed orders and the open heads, modulo 100.
std::string next_po_number(std::string_view mmddyy, const std::vector<std::string>& completed,
                           const std::vector<std::string>& open_heads);

// The same rule on numbers counted once by their MMDDYY: a program reads the
// completed orders and the open heads when it starts, adds every order it
// writes, and proposes the next number without reading the files again.
class PoNumberCount {
 public:
  void add(std::string_view po_number);  // shorter than 6 characters: not counted
  std::string next(std::string_view mmddyy) const;

 private:
  std::map<std::string, int, std::less<>> by_day_;
};

}  // namespace common
