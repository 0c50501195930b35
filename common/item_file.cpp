// Item records: encoding, sort keys and the reads and writes that every
// program touching items uses.
#include "common/item_file.h"

#include <algorithm>

#include "common/packed.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace common {
namespace {

double packed_at(std::span<const uint8_t> b, size_t off, size_t width) {
  return get_packed(b.subspan(off, width));
}
void put_packed_at(std::span<uint8_t> b, size_t off, size_t width, double v) {
  put_packed(b.subspan(off, width), v);
}
void check_length(std::span<const uint8_t> b) {
  // Longer spans pass, and the bytes after the record's 73 are ignored. The decoders and
  // sort_key() call this before their first field read, because the field offsets are not checked
  // one by one.
  if (b.size() < size_t(item_record_length)) damaged_file();
}

// Zero-padded to at least five digits, with a negative number taken as 0: 42 gives "42" and then
// "00042".
std::string five_digits(int n) {
  std::string s = plat::number_digits_single(float(n < 0 ? 0 : n));
  return std::string(s.size() < 5 ? 5 - s.size() : 0, '0') + s;
}

}  // namespace

std::string fixed_width(std::string_view text, size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

std::string make_item_key(int number, std::string_view category) {
  // Dropping the first of the five digits leaves the four the key has room for: 42 becomes
  // "00042", then "0042", and with category "AB" the six-character key "0042AB".
  std::string digits = five_digits(number).substr(1);
  return digits + fixed_width(category, size_t(category_width));
}

ItemRecordBytes encode_item_a(const ItemRecordA& a) {
  namespace o = item_a_offset;
  ItemRecordBytes b{};
  put_word(b, o::primary_vendor, a.primary_vendor);
  put_packed_at(b, o::reorder_point, 3, a.reorder_point);
  b[o::department_tax] = a.department_tax;
  put_packed_at(b, o::reorder_qty, 3, a.reorder_qty);
  put_word(b, o::units_sold_ptd, a.units_sold_ptd);
  put_single(b, o::units_sold_ytd, a.units_sold_ytd);
  put_packed_at(b, o::list_price, 4, a.list_price);
  // The three layers lie at bytes 19, 22 and 25, so the last one ends right where the item key
  // starts at 28.
  for (size_t i = 0; i < 3; ++i) put_packed_at(b, o::layer_qty + 3 * i, 3, a.layer_qty[i]);
  put_text(b, o::item_key, item_key_width, a.item_key);
  put_text(b, o::vendor_ref, vendor_ref_width, a.vendor_ref);
  put_text(b, o::description, description_width, a.description);
  for (int k = 0; k < sort_order_count; ++k) {
    // Each order takes four bytes, next before prev. The category order's pair lies at 69 and 71
    // and ends exactly at the record length of 73.
    put_word(b, o::next_link(SortOrder(k)), a.links[size_t(k)].next);
    put_word(b, o::prev_link(SortOrder(k)), a.links[size_t(k)].prev);
  }
  return b;
}

ItemRecordA decode_item_a(std::span<const uint8_t> b) {
  namespace o = item_a_offset;
  check_length(b);
  ItemRecordA a;
  a.primary_vendor = word_at(b, o::primary_vendor);
  a.reorder_point = packed_at(b, o::reorder_point, 3);
  a.department_tax = b[o::department_tax];
  a.reorder_qty = packed_at(b, o::reorder_qty, 3);
  a.units_sold_ptd = word_at(b, o::units_sold_ptd);
  a.units_sold_ytd = single_at(b, o::units_sold_ytd);
  a.list_price = packed_at(b, o::list_price, 4);
  for (size_t i = 0; i < 3; ++i) a.layer_qty[i] = packed_at(b, o::layer_qty + 3 * i, 3);
  a.item_key = text_at(b, o::item_key, item_key_width);
  a.vendor_ref = text_at(b, o::vendor_ref, vendor_ref_width);
  a.description = text_at(b, o::description, description_width);
  for (int k = 0; k < sort_order_count; ++k) {
    a.links[size_t(k)].next = word_at(b, o::next_link(SortOrder(k)));
    a.links[size_t(k)].prev = word_at(b, o::prev_link(SortOrder(k)));
  }
  return a;
}

ItemRecordBytes encode_item_b(const ItemRecordB& r, int branch_count) {
  namespace o = item_b_offset;
  // Starting from zeros matters here: byte 72 belongs to no field, and the branch quantities past
  // `branch_count` are not written below.
  ItemRecordBytes b{};
  put_packed_at(b, o::layer_cost_1, 4, r.layer_cost[0]);
  put_packed_at(b, o::layer_cost_2, 4, r.layer_cost[1]);
  put_text(b, o::stocking_unit, stocking_unit_width, r.stocking_unit);
  // An eleventh branch would read past the end of `branch_qty` and land on byte 30, where the cost
  // of sales begins.
  const int branches = std::clamp(branch_count, 0, item_branch_count);
  for (int i = 0; i < branches; ++i)
    put_packed_at(b, o::branch_qty + 2 * size_t(i), 2, r.branch_qty[size_t(i)]);
  put_amount(b, o::cost_of_sales_ptd, r.cost_of_sales_ptd);
  put_amount(b, o::cost_of_sales_ytd, r.cost_of_sales_ytd);
  put_amount(b, o::sales_ptd, r.sales_ptd);
  put_amount(b, o::sales_ytd, r.sales_ytd);
  put_packed_at(b, o::qty_on_order, 3, r.qty_on_order);
  put_packed_at(b, o::qty_on_backorder, 3, r.qty_on_backorder);
  // The third layer's cost lies apart from the first two, at the end of the record.
  put_packed_at(b, o::layer_cost_3, 4, r.layer_cost[2]);
  return b;
}

ItemRecordB decode_item_b(std::span<const uint8_t> b) {
  namespace o = item_b_offset;
  check_length(b);
  ItemRecordB r;
  r.layer_cost[0] = packed_at(b, o::layer_cost_1, 4);
  r.layer_cost[1] = packed_at(b, o::layer_cost_2, 4);
  r.stocking_unit = text_at(b, o::stocking_unit, stocking_unit_width);
  // Decoding takes in all ten branches, whatever count the record was written with. Reading an
  // item and writing it back with a smaller `branch_count` therefore zeroes the quantities beyond
  // that count.
  for (size_t i = 0; i < size_t(item_branch_count); ++i)
    r.branch_qty[i] = packed_at(b, o::branch_qty + 2 * i, 2);
  r.cost_of_sales_ptd = amount_at(b, o::cost_of_sales_ptd);
  r.cost_of_sales_ytd = amount_at(b, o::cost_of_sales_ytd);
  r.sales_ptd = amount_at(b, o::sales_ptd);
  r.sales_ytd = amount_at(b, o::sales_ytd);
  r.qty_on_order = packed_at(b, o::qty_on_order, 3);
  r.qty_on_backorder = packed_at(b, o::qty_on_backorder, 3);
  r.layer_cost[2] = packed_at(b, o::layer_cost_3, 4);
  return r;
}

std::string sort_key(std::span<const uint8_t> b, SortOrder o) {
  namespace off = item_a_offset;
  check_length(b);
  switch (o) {
    case SortOrder::vendor:
      // The zero padding makes a plain text comparison follow the vendor number: vendor 9 gives
      // "00009", which sorts before "00042" for vendor 42. The vendor reference then orders the
      // items of one vendor.
      return five_digits(word_at(b, off::primary_vendor)) + text_at(b, off::vendor_ref, vendor_ref_width);
    case SortOrder::description:
      return text_at(b, off::description, description_width);
    case SortOrder::category:
      // Skips the key's four digits, so items of one category have equal sort keys.
      return text_at(b, off::item_key + 4, category_width);
  }
  return {};
}

// Going through the stored form gives the texts the widths they have in the file, so a key built
// from a record in memory compares equal to one built from the file's bytes.
std::string sort_key(const ItemRecordA& a, SortOrder o) { return sort_key(encode_item_a(a), o); }

void open_item_file(plat::Runtime& rt, std::string_view prefix) {
  rt.open(slot::item, company_file(prefix, ".INV"), plat::FileMode::random, item_record_length);
}

// The division drops an incomplete record at the end: 150 bytes count as 2 records.
int item_file_records(plat::Runtime& rt) { return int(rt.lof(slot::item) / item_record_length); }

Item read_item_at(plat::Runtime& rt, int record) {
  // Both halves must be there: with 4 records in the file, 3 is the last number accepted, and 5 is
  // refused just like the even 2.
  if (record < 1 || record % 2 == 0 || record + 1 > item_file_records(rt)) damaged_file();
  Item item;
  item.a = decode_item_a(rt.get(slot::item, record));
  item.b = decode_item_b(rt.get(slot::item, record + 1));
  return item;
}

void write_item_at(plat::Runtime& rt, int record, const Item& item, int branch_count) {
  // The file's length is not checked here, unlike in read_item_at(), so a slot past the present
  // end is accepted. The limit keeps record B's number within a signed 16-bit word: the last slot
  // is 32765 with 32766.
  if (record < 1 || record % 2 == 0 || record >= 32767) damaged_file();
  rt.put(slot::item, record, encode_item_a(item.a));
  rt.put(slot::item, record + 1, encode_item_b(item.b, branch_count));
}

namespace {
int record_of(const plat::Runtime& rt, const IndexBlockRef& block, int position) {
  // Position 0 is the unused entry, and find_item_in_index() returns 0 for an item it did not
  // find, so passing on a failed search ends here. An empty block has capacity 0 and refuses every
  // position.
  if (position < 1 || position >= block.entry_capacity()) damaged_file();
  return read_index_entry(rt, block, position).record;
}
}  // namespace

Item read_item(plat::Runtime& rt, const IndexBlockRef& block, int position) {
  return read_item_at(rt, record_of(rt, block, position));
}

void write_item(plat::Runtime& rt, const IndexBlockRef& block, int position, const Item& item,
                int branch_count) {
  write_item_at(rt, record_of(rt, block, position), item, branch_count);
}

CheckedItem read_item_checked(plat::Runtime& rt, const IndexBlockRef& block, int position) {
  const int record = record_of(rt, block, position);
  // Record B is not read, so it need not exist: with 3 records in the file, 3 passes here but not
  // in read_item_at().
  if (record < 1 || record % 2 == 0 || record > item_file_records(rt)) damaged_file();
  CheckedItem out;
  out.a = decode_item_a(rt.get(slot::item, record));
  // The number comes from the index key, which holds twice the item number, and not from the
  // record's own key: 84 gives "00042".
  out.number_text = five_digits(read_index_entry(rt, block, position).key / 2);
  return out;
}

}  // namespace common
