// Purchase order records, the usage bitmap and the open purchase order list.
#include "common/purchase_order_files.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/memory_image.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace common {
namespace {

// The field readers do not check lengths themselves, so both decoders call this before they touch
// a byte.
void need(std::span<const uint8_t> b, size_t n) {
  if (b.size() < n) damaged_file();
}
// Record numbers start at 1, so 0, which ends a chain or means no line, is refused here too;
// callers test for it first.
void check_po_record(int record) {
  if (record < 1 || record > po_max_records) damaged_file();
}
// A record read must lie inside the purchase order file: a head or line
// link behind its end comes from a damaged list or chain.
void check_po_record_held(plat::Runtime& rt, int record) {
  // The fixed range is tested first, then the real length. The division counts whole records only:
  // a file of 29 bytes holds 29 / 14 = 2, so record 3 is refused.
  check_po_record(record);
  if (record > rt.lof(slot::order) / po_record_length) damaged_file();
}

// 128 x 8 = 1024 purchase order records to one bitmap record, so the four of them cover exactly
// 1..4096.
constexpr int bits_per_bitmap_record = po_bitmap_record_length * 8;

}  // namespace

// ---- records ----

PoRecordBytes encode_po_head(const PurchaseOrderHead& h) {
  using namespace po_head_offset;
  PoRecordBytes b{};
  // A shorter number is padded with spaces to 8 characters and a longer one is cut.
  put_text(b, po_number, size_t(po_number_text_width), h.po_number);
  put_single(b, order_date, h.order_date);
  put_word(b, first_line, h.first_line);
  return b;
}

PoRecordBytes encode_po_line(const PurchaseOrderLine& l) {
  using namespace po_line_offset;
  PoRecordBytes b{};
  put_word(b, item_number, l.item_number);
  put_word(b, line_qty, l.line_qty);
  put_amount(b, unit_cost, l.unit_cost);
  put_word(b, next_line, l.next_line);
  return b;
}

PurchaseOrderHead decode_po_head(std::span<const uint8_t> b) {
  using namespace po_head_offset;
  need(b, size_t(po_record_length));
  PurchaseOrderHead h;
  // The padding is kept, so a number stored with fewer than 8 characters comes back with its
  // trailing spaces.
  h.po_number = text_at(b, po_number, size_t(po_number_text_width));
  h.order_date = single_at(b, order_date);
  h.first_line = word_at(b, first_line);
  return h;
}

PurchaseOrderLine decode_po_line(std::span<const uint8_t> b) {
  using namespace po_line_offset;
  need(b, size_t(po_record_length));
  PurchaseOrderLine l;
  l.item_number = word_at(b, item_number);
  l.line_qty = word_at(b, line_qty);
  l.unit_cost = amount_at(b, unit_cost);
  l.next_line = word_at(b, next_line);
  return l;
}

void open_order_file(plat::Runtime& rt, std::string_view prefix) {
  // The file stays open in its slot, because the head and line routines below work on that slot
  // and do not open it themselves.
  rt.open(slot::order, company_file(prefix, ".PO"), plat::FileMode::random, po_record_length);
}

void create_order_file(plat::Runtime& rt, std::string_view prefix) {
  // Opening for output is what empties an existing file; the random mode used elsewhere would keep
  // its records.
  rt.open(slot::order, company_file(prefix, ".PO"), plat::FileMode::output);
  rt.close(slot::order);
}

PurchaseOrderHead read_order_header(plat::Runtime& rt, int record) {
  check_po_record_held(rt, record);
  return decode_po_head(rt.get(slot::order, record));
}

void write_order_header(plat::Runtime& rt, int record, const PurchaseOrderHead& head) {
  // Only the range is checked here, not the file's length as for a read: a newly allocated record
  // may lie behind the end, and writing it is how the file grows.
  check_po_record(record);
  rt.put(slot::order, record, encode_po_head(head));
}

PurchaseOrderLine read_order_line(plat::Runtime& rt, int record) {
  check_po_record_held(rt, record);
  return decode_po_line(rt.get(slot::order, record));
}

void write_order_line(plat::Runtime& rt, int record, const PurchaseOrderLine& line) {
  check_po_record(record);
  rt.put(slot::order, record, encode_po_line(line));
}

// Follows the links from the head through each line's next_line until 0. Each record is checked
// against the file before it is read, so a negative or too large link raises the damaged file
// error. In a circle the links never reach 0, and the walk stops once 4095 lines are held.
PurchaseOrder read_purchase_order(plat::Runtime& rt, int head_record) {
  PurchaseOrder o;
  o.head = read_order_header(rt, head_record);
  for (int r = o.head.first_line; r != 0;) {
    // No order holds more lines than the file has records besides its head.
    if (int(o.lines.size()) >= po_max_records - 1) damaged_file();
    // The record number is kept beside the line, because the line itself stores only its
    // successor's record.
    OrderLineAt at{r, read_order_line(rt, r)};
    r = at.line.next_line;
    o.lines.push_back(at);
  }
  return o;
}

// ---- usage bitmap ----

PoBitPosition po_bit_position(int n) {
  // Numbers are 1-based but bits are counted from 0, hence i. For n = 1034, i is 1033: bitmap
  // record 1033 / 1024 + 1 = 2, byte 9 / 8 = 1, bit 7 - 1 = 6.
  check_po_record(n);
  const int i = n - 1;
  return PoBitPosition{i / bits_per_bitmap_record + 1, (i % bits_per_bitmap_record) / 8, 7 - i % 8};
}

int po_record_of(int bitmap_record, int byte, int bit) {
  // The exact inverse of po_bit_position: record 2, byte 1, bit 6 gives 1024 + 8 + 2 = 1034. The
  // two must be changed together.
  return (bitmap_record - 1) * bits_per_bitmap_record + byte * 8 + (8 - bit);
}

std::optional<int> first_free_in(int bitmap_record, const PoBitmap& bits) {
  for (int b = 0; b < po_bitmap_record_length; ++b) {
    // A zero byte has no free record, so its eight bits are passed over at once.
    if (bits[size_t(b)] == 0) continue;
    // Bit 7 stands for the lowest record number of its byte, so the scan runs downwards. With 30h
    // in byte 2 of record 1, bit 5 is met first and gives 16 + 3 = 19.
    for (int k = 7; k >= 0; --k)
      if (bits[size_t(b)] & (1u << k)) return po_record_of(bitmap_record, b, k);
  }
  return std::nullopt;
}

PoBitmap read_bitmap_record(plat::Runtime& rt, std::string_view prefix, int r) {
  if (r < 1 || r > po_bitmap_records) damaged_file();
  rt.open(po_bitmap_slot, company_file(prefix, ".PBM"), plat::FileMode::random, po_bitmap_record_length);
  return closing_on_error(rt, po_bitmap_slot, [&] {
    PoBitmap bits{};
    // A record behind the end of the file reads as zeros: nothing free there.
    const std::vector<uint8_t> b = rt.get(po_bitmap_slot, r);
    // If fewer bytes come back, the rest of the bitmap stays zero and so counts as in use.
    std::copy_n(b.begin(), std::min(b.size(), bits.size()), bits.begin());
    rt.close(po_bitmap_slot);
    return bits;
  });
}

void write_bitmap_record(plat::Runtime& rt, std::string_view prefix, int r, const PoBitmap& bits) {
  if (r < 1 || r > po_bitmap_records) damaged_file();
  rt.open(po_bitmap_slot, company_file(prefix, ".PBM"), plat::FileMode::random, po_bitmap_record_length);
  closing_on_error(rt, po_bitmap_slot, [&] {
    // The whole 128-byte record is replaced, so a caller changing one bit must have read the
    // record first.
    rt.put(po_bitmap_slot, r, bits);
    rt.close(po_bitmap_slot);
  });
}

void create_bitmap_file(plat::Runtime& rt, std::string_view prefix) {
  // Empties any old bitmap; the loop below then opens the file again for each record it writes.
  rt.open(po_bitmap_slot, company_file(prefix, ".PBM"), plat::FileMode::output);
  rt.close(po_bitmap_slot);
  PoBitmap all_free{};
  all_free.fill(0xFF);
  for (int r = 1; r <= po_bitmap_records; ++r) write_bitmap_record(rt, prefix, r, all_free);
}

// One open serves all four records. The change flags start out false, so a bitmap that is only
// read is not written back.
PoRecordBitmap PoRecordBitmap::read(plat::Runtime& rt, std::string_view prefix) {
  PoRecordBitmap m;
  rt.open(po_bitmap_slot, company_file(prefix, ".PBM"), plat::FileMode::random, po_bitmap_record_length);
  closing_on_error(rt, po_bitmap_slot, [&] {
    // A record behind the end of the file reads as zeros: nothing free there.
    for (int r = 1; r <= po_bitmap_records; ++r) rt.get(po_bitmap_slot, r, m.records_[size_t(r - 1)]);
    rt.close(po_bitmap_slot);
  });
  return m;
}

// A set bit means free, so the count of set bits is the answer; a new bitmap gives 4096.
int PoRecordBitmap::free_records() const {
  int free = 0;
  for (const PoBitmap& bits : records_)
    for (uint8_t byte : bits) free += std::popcount(byte);
  return free;
}

// Takes the record in memory only; the file learns of it through write_changed. Bitmap records are
// tried in ascending order, so the lowest number wins, and 0 can mean full because no record has
// that number.
int PoRecordBitmap::allocate() {
  for (int r = 1; r <= po_bitmap_records; ++r) {
    PoBitmap& bits = records_[size_t(r - 1)];
    const std::optional<int> n = first_free_in(r, bits);
    if (!n) continue;
    const PoBitPosition p = po_bit_position(*n);
    // Clears the one bit found set and leaves the other seven of its byte alone.
    bits[size_t(p.byte)] = uint8_t(bits[size_t(p.byte)] & ~(1u << p.bit));
    changed_[size_t(r - 1)] = true;
    return *n;
  }
  return 0;
}

// Releasing a record that is already free leaves its bit set but still flags the bitmap record for
// writing. A number outside 1..4096 raises the damaged file error before anything changes.
void PoRecordBitmap::release(int n) {
  const PoBitPosition p = po_bit_position(n);
  PoBitmap& bits = records_[size_t(p.record - 1)];
  bits[size_t(p.byte)] = uint8_t(bits[size_t(p.byte)] | (1u << p.bit));
  changed_[size_t(p.record - 1)] = true;
}

void PoRecordBitmap::write_changed(plat::Runtime& rt, std::string_view prefix) const {
  // With nothing changed the file is not even opened. The flags are not reset afterwards, so a
  // second call writes the same records again.
  if (std::find(changed_.begin(), changed_.end(), true) == changed_.end()) return;
  rt.open(po_bitmap_slot, company_file(prefix, ".PBM"), plat::FileMode::random, po_bitmap_record_length);
  closing_on_error(rt, po_bitmap_slot, [&] {
    for (int r = 1; r <= po_bitmap_records; ++r)
      if (changed_[size_t(r - 1)]) rt.put(po_bitmap_slot, r, records_[size_t(r - 1)]);
    rt.close(po_bitmap_slot);
  });
}

// When no record is free, allocate changes nothing, so nothing is written and 0 is returned.
// Otherwise the bit is written as in use before the caller gets the number.
int allocate_po_record(plat::Runtime& rt, std::string_view prefix) {
  PoRecordBitmap bitmap = PoRecordBitmap::read(rt, prefix);
  const int n = bitmap.allocate();
  bitmap.write_changed(rt, prefix);
  return n;
}

int free_po_records(plat::Runtime& rt, std::string_view prefix) {
  return PoRecordBitmap::read(rt, prefix).free_records();
}

void release_po_record(plat::Runtime& rt, std::string_view prefix, int n) {
  const PoBitPosition p = po_bit_position(n);
  // Only the bitmap record holding this bit is read and rewritten; the other three are not
  // touched.
  PoBitmap bits = read_bitmap_record(rt, prefix, p.record);
  bits[size_t(p.byte)] = uint8_t(bits[size_t(p.byte)] | (1u << p.bit));
  write_bitmap_record(rt, prefix, p.record, bits);
}

// ---- open purchase order list ----

int find_open_po_slot(const OpenPoList& list, int16_t vendor_key) {
  // The search starts behind the placeholder and passes equal keys, so a vendor's new order goes
  // after its earlier ones. With keys 4, 8, 8, 12 in entries 1 to 4, key 8 gets slot 4 and key 20
  // gets slot 5, the count.
  for (int i = 1; i < list.count(); ++i)
    if (list.entries[size_t(i)].vendor_key > vendor_key) return i;
  return list.count();
}

void insert_open_po(OpenPoList& list, int slot, const OpenPoEntry& entry) {
  // A slot equal to the count is allowed and appends; slot 0 is refused so that the placeholder
  // stays first.
  if (!list.has_room() || slot < 1 || slot > list.count()) plat::raise(plat::err::illegal_function_call);
  list.entries.insert(list.entries.begin() + slot, entry);
}

void remove_open_po(OpenPoList& list, int position) {
  // Unlike an insertion, the position must be below the count, as an entry has to be there; the
  // placeholder cannot be removed.
  if (position < 1 || position >= list.count()) plat::raise(plat::err::illegal_function_call);
  list.entries.erase(list.entries.begin() + position);
}

std::vector<uint8_t> open_po_list_bytes(const OpenPoList& list) {
  std::vector<uint8_t> out;
  out.reserve(size_t(open_po_entry_size * list.count()));
  // The placeholder is written too, so the image matches the count: two orders make 3 entries or
  // 12 bytes.
  for (const OpenPoEntry& e : list.entries) {
    for (int16_t w : {e.vendor_key, e.head_record}) append_word(out, w);
  }
  return out;
}

OpenPoList open_po_list_from_bytes(std::span<const uint8_t> data, int count) {
  // The count is tested before it is multiplied or used as a limit. Data beyond the counted
  // entries is ignored.
  if (count < 1 || count > open_po_max_count || data.size() < size_t(open_po_entry_size * count))
    damaged_file();
  OpenPoList list;
  // A new list already holds a placeholder; without this the image's own entry 0 would become a
  // second one and shift every order.
  list.entries.clear();
  for (int i = 0; i < count; ++i) {
    const size_t at = size_t(open_po_entry_size * i);
    const OpenPoEntry e{word_at(data, at), word_at(data, at + 2)};
    // Entry 0 is exempt, since a placeholder's head record of 0 would fail the check.
    if (i > 0) check_po_record(e.head_record);
    list.entries.push_back(e);
  }
  return list;
}

OpenPoList load_open_order_list(plat::Runtime& rt, std::string_view prefix, const StatusFile& status) {
  const float c = status.cell(status_cell::open_po_list_length);
  // The cell is a float, so a fraction such as 2.5 is refused before the cast could cut it to 2.
  // The negated range test also refuses a NaN, for which every comparison is false.
  if (!(c >= 1 && c <= float(open_po_max_count)) || c != std::floor(c)) damaged_file();
  const std::vector<uint8_t> data = read_memory_image(rt, slot::sequential, company_file(prefix, ".POX"),
                                                      open_po_entry_size * open_po_max_count);
  return open_po_list_from_bytes(data, int(c));
}

void write_open_order_list(plat::Runtime& rt, std::string_view prefix, const OpenPoList& list,
                           StatusFile& status) {
  // The image goes first: if writing it raises an error, the cell in memory keeps its old count.
  write_memory_image(rt, slot::sequential, company_file(prefix, ".POX"), open_po_list_bytes(list));
  status.cell(status_cell::open_po_list_length) = float(list.count());
}

// ---- purchase order numbers ----

std::vector<std::string> open_order_numbers(plat::Runtime& rt, const OpenPoList& list) {
  std::vector<std::string> out;
  out.reserve(size_t(list.count()));
  // The file's length is taken once: nothing writes it while the heads are read.
  const int64_t held = rt.lof(slot::order) / po_record_length;
  // Starts behind the placeholder, so list entry i ends up at index i - 1 of the result.
  for (int i = 1; i < list.count(); ++i) {
    const int record = list.entries[size_t(i)].head_record;
    check_po_record(record);
    if (record > held) damaged_file();
    PoRecordBytes bytes;
    rt.get(slot::order, record, bytes);
    out.push_back(decode_po_head(bytes).po_number);
  }
  return out;
}

std::string next_po_number(std::string_view mmddyy, const std::vector<std::string>& completed,
                           const std::vector<std::string>& open_heads) {
  // Completed and open orders are counted together: two completed and one open for the day make
  // the next sequence 04.
  PoNumberCount count;
  for (const auto* numbers : {&completed, &open_heads})
    for (const std::string& n : *numbers) count.add(n);
  return count.next(mmddyy);
}

void PoNumberCount::add(std::string_view po_number) {
  if (po_number.size() < 6) return;
  const std::string_view day = po_number.substr(0, 6);
  // The lookup works on the view itself; a string is built only for the first number of a day.
  if (const auto it = by_day_.find(day); it != by_day_.end())
    ++it->second;
  else
    by_day_.emplace(std::string(day), 1);
}

std::string PoNumberCount::next(std::string_view mmddyy) const {
  const std::string_view day = mmddyy.substr(0, std::min<size_t>(6, mmddyy.size()));
  const auto it = by_day_.find(day);
  // The sequence is the count plus one, not the highest number plus one. With 98 counted it is 99,
  // with 99 counted it wraps to 00.
  const int seq = (1 + (it == by_day_.end() ? 0 : it->second)) % 100;
  std::string out(day);
  // Both digits are always written, so sequence 4 becomes "04" and the number keeps its 8
  // characters for a six-character day.
  out += char('0' + seq / 10);
  out += char('0' + seq % 10);
  return out;
}

}  // namespace common
