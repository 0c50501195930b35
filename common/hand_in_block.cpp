/*
 * Moves documents between typed records and a block of the launcher's shared memory. Writing
 * encodes the header into a byte string, copies it to the start of the block and then fills the
 * line arrays, which hold one field each rather than one record per line; reading goes the other
 * way. A caller first gets the HandInBlock by finding or allocating it. Header positions count
 * from 1, line indexes from 0. The writers store no mark of the document's kind, so the reader
 * called must match the writer used.
 */
#include "common/hand_in_block.h"

#include <algorithm>

#include "common/record_bytes.h"
#include "launcher/shared_memory.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace common {

namespace pos = hand_in_position;

namespace {

// Offsets in a header string (0-based) of the positions above.
constexpr size_t at(int position) { return size_t(position - 1); }

void put_int16(std::vector<uint8_t>& h, int position, int16_t value) { put_word(h, at(position), value); }
void put_mbf4(std::vector<uint8_t>& h, int position, float value) { put_single(h, at(position), value); }
void put_mbf8(std::vector<uint8_t>& h, int position, double value) { put_amount(h, at(position), value); }
void put_text(std::vector<uint8_t>& h, int position, size_t width, std::string_view text) {
  // The qualifier is needed: a plain put_text would find this wrapper again and recurse without
  // end.
  common::put_text(h, at(position), width, text);
}

// Fields read from a header string; one that lies beyond its end reads as
// 0 or empty.
bool inside(std::span<const uint8_t> h, int position, size_t width) {
  // The whole field must fit: four bytes at position 5 need a header of at least 8 bytes, since 4
  // + 4 <= 8; with 7 bytes the number reads as 0.
  return at(position) + width <= h.size();
}
int16_t get_int16(std::span<const uint8_t> h, int position) {
  if (!inside(h, position, 2)) return 0;
  return word_at(h, at(position));
}
float get_mbf4(std::span<const uint8_t> h, int position) {
  if (!inside(h, position, 4)) return 0;
  return single_at(h, at(position));
}
double get_mbf8(std::span<const uint8_t> h, int position) {
  if (!inside(h, position, 8)) return 0;
  return amount_at(h, at(position));
}
// Unlike the numbers, a text cut off by the end of the header is not dropped: the characters that
// are there are returned, so the result may be shorter than width.
std::string get_text(std::span<const uint8_t> h, int position, size_t width) {
  std::string out;
  for (size_t i = at(position); i < h.size() && i < at(position) + width; ++i) out.push_back(char(h[i]));
  return out;
}

// The header starts as zeros with its own length stored inside it. A reader relies on that length
// to know how many bytes belong to the header.
std::vector<uint8_t> header_of_length(size_t length) {
  std::vector<uint8_t> h(length, 0);
  put_int16(h, pos::header_length, int16_t(length));
  return h;
}

// Line indexes run from 0 to hand_in_line_count - 1. Any other index raises an error before an
// address is computed from it, so it cannot reach a neighbouring array.
void check_line(int i) {
  if (i < 0 || i >= hand_in_line_count) plat::raise(plat::err::illegal_function_call);
}

}  // namespace

// Commands other than these three give an empty result, not an error, so the caller must test it
// before use.
std::optional<HandInKind> hand_in_kind(int command_number) {
  switch (command_number) {
    case 11:
      return HandInKind::purchase_order;
    case 12:
      return HandInKind::received_lines;
    case 13:
      return HandInKind::invoice;
    default:
      return std::nullopt;
  }
}

// ---- headers ----

std::vector<uint8_t> encode_hand_in_header(const PurchaseOrderHandIn& doc) {
  std::vector<uint8_t> h = header_of_length(purchase_order_header_length);
  put_int16(h, pos::last_line, doc.last_line);
  put_int16(h, pos::vendor_number, doc.vendor_number);
  put_mbf4(h, pos::order_date, doc.order_date);
  put_text(h, pos::po_number, hand_in_text_width, doc.po_number);
  return h;
}

std::vector<uint8_t> encode_hand_in_header(const ReceivedLinesHandIn& doc) {
  std::vector<uint8_t> h = header_of_length(received_lines_header_length);
  put_int16(h, pos::last_line, doc.last_line);
  return h;
}

std::vector<uint8_t> encode_hand_in_header(const InvoiceHandIn& doc) {
  // An invoice number longer than the header area would run into the item
  // numbers of the lines: it is cut.
  const std::string_view number =
      std::string_view(doc.invoice_number).substr(0, size_t(max_hand_in_invoice_number));
  // The header grows with the invoice number: five characters make it five bytes longer than the
  // base. The number's own length is stored nowhere else, so the header length must be exact.
  std::vector<uint8_t> h = header_of_length(size_t(invoice_header_base_length) + number.size());
  put_int16(h, pos::last_line, doc.last_line);
  put_int16(h, pos::customer_number, doc.customer_number);
  put_mbf4(h, pos::invoice_date, doc.invoice_date);
  put_text(h, pos::customer_po, hand_in_text_width, doc.customer_po);
  put_mbf8(h, pos::sales_tax, doc.sales_tax);
  put_mbf8(h, pos::amount_tendered, doc.amount_tendered);
  put_mbf8(h, pos::discount, doc.discount);
  put_text(h, pos::invoice_number, number.size(), number);
  return h;
}

void decode_hand_in_header(std::span<const uint8_t> h, PurchaseOrderHandIn& doc) {
  doc.last_line = get_int16(h, pos::last_line);
  doc.vendor_number = get_int16(h, pos::vendor_number);
  doc.order_date = get_mbf4(h, pos::order_date);
  doc.po_number = get_text(h, pos::po_number, hand_in_text_width);
}

void decode_hand_in_header(std::span<const uint8_t> h, ReceivedLinesHandIn& doc) {
  doc.last_line = get_int16(h, pos::last_line);
}

void decode_hand_in_header(std::span<const uint8_t> h, InvoiceHandIn& doc) {
  doc.last_line = get_int16(h, pos::last_line);
  doc.customer_number = get_int16(h, pos::customer_number);
  doc.invoice_date = get_mbf4(h, pos::invoice_date);
  doc.customer_po = get_text(h, pos::customer_po, hand_in_text_width);
  doc.sales_tax = get_mbf8(h, pos::sales_tax);
  doc.amount_tendered = get_mbf8(h, pos::amount_tendered);
  doc.discount = get_mbf8(h, pos::discount);
  // The width is only an upper bound here: get_text stops at the end of the header, which is where
  // the number ends.
  doc.invoice_number = get_text(h, pos::invoice_number, h.size());
}

// ---- the block ----

std::vector<uint8_t> HandInBlock::header() const {
  // The stored length is not relied on as it stands. At least 2 bytes are taken, and at most the
  // header area, so that a wrong length cannot pull line data into the header. A stored 0 gives a
  // 2-byte header, and the fields beyond it decode as 0 or empty.
  const int length = std::clamp<int>(header_length(), 2, pos::header_end);
  std::vector<uint8_t> h(size_t(length), 0);
  for (int p = 1; p <= length; ++p) h[at(p)] = v_.byte(p);
  return h;
}

// Bytes beyond the header area are dropped, which keeps the line arrays intact. After a shorter
// header the rest of the area keeps its former bytes; the stored length keeps readers away from
// them.
void HandInBlock::store_header(std::span<const uint8_t> header) const {
  const size_t length = std::min(header.size(), size_t(pos::header_end));
  for (size_t i = 0; i < length; ++i) v_.set_byte(int(i) + 1, header[i]);
}

int16_t HandInBlock::line_item(int i) const {
  check_line(i);
  return int16_t(v_.word(pos::line_item + 2 * i));
}
void HandInBlock::set_line_item(int i, int16_t item) const {
  check_line(i);
  v_.set_word(pos::line_item + 2 * i, uint16_t(item));
}

namespace {
std::array<uint8_t, 4> read4(const launcher::MemoryView& v, int p) {
  return {v.byte(p), v.byte(p + 1), v.byte(p + 2), v.byte(p + 3)};
}
// N follows from the converted number, 4 bytes for a quantity and 8 for an amount, so the count
// written always matches the format.
template <size_t N>
void write_bytes(const launcher::MemoryView& v, int p, const std::array<uint8_t, N>& b) {
  for (size_t k = 0; k < N; ++k) v.set_byte(p + int(k), b[k]);
}
}  // namespace

float HandInBlock::line_quantity(int i) const {
  check_line(i);
  return plat::mbf4_to_float(read4(v_, pos::line_quantity + 4 * i));
}
void HandInBlock::set_line_quantity(int i, float quantity) const {
  check_line(i);
  write_bytes(v_, pos::line_quantity + 4 * i, plat::float_to_mbf4(quantity));
}
// Shipped quantities have an array of their own, with the same 4-byte spacing as the ordinary
// quantities.
float HandInBlock::line_shipped(int i) const {
  check_line(i);
  return plat::mbf4_to_float(read4(v_, pos::line_shipped + 4 * i));
}
void HandInBlock::set_line_shipped(int i, float quantity) const {
  check_line(i);
  write_bytes(v_, pos::line_shipped + 4 * i, plat::float_to_mbf4(quantity));
}
double HandInBlock::line_amount(int i) const {
  check_line(i);
  std::array<uint8_t, 8> b{};
  for (int k = 0; k < 8; ++k) b[size_t(k)] = v_.byte(pos::line_amount + 8 * i + k);
  return plat::mbf8_to_double(b);
}
void HandInBlock::set_line_amount(int i, double cents) const {
  check_line(i);
  write_bytes(v_, pos::line_amount + 8 * i, plat::double_to_mbf8(cents));
}
std::string HandInBlock::line_vendor_ref(int i) const {
  check_line(i);
  return v_.text(pos::line_vendor_ref + hand_in_vendor_ref_width * i, hand_in_vendor_ref_width);
}
void HandInBlock::set_line_vendor_ref(int i, std::string_view ref) const {
  check_line(i);
  v_.set_text(pos::line_vendor_ref + hand_in_vendor_ref_width * i, hand_in_vendor_ref_width, ref);
}

// This and the other store functions write every line of the block, not just those up to
// last_line, so no entry of an earlier document survives in an array that is written.
void HandInBlock::store_items(const HandInLines& lines) const {
  for (int i = 0; i < hand_in_line_count; ++i) set_line_item(i, lines.item[size_t(i)]);
}
void HandInBlock::store_quantities(const HandInLines& lines) const {
  for (int i = 0; i < hand_in_line_count; ++i) set_line_quantity(i, lines.quantity[size_t(i)]);
}
void HandInBlock::store_shipped(const HandInLines& lines) const {
  for (int i = 0; i < hand_in_line_count; ++i) set_line_shipped(i, lines.shipped[size_t(i)]);
}
void HandInBlock::store_amounts(const HandInLines& lines) const {
  for (int i = 0; i < hand_in_line_count; ++i) set_line_amount(i, lines.amount[size_t(i)]);
}
void HandInBlock::store_vendor_refs(const HandInLines& lines) const {
  for (int i = 0; i < hand_in_line_count; ++i) set_line_vendor_ref(i, lines.vendor_ref[size_t(i)]);
}

// All lines are read whatever last_line says; the caller uses last_line to tell which count.
// Without with_shipped, the shipped quantities stay as HandInLines initialises them.
HandInLines HandInBlock::lines(bool with_shipped) const {
  HandInLines out;
  for (int i = 0; i < hand_in_line_count; ++i) {
    const size_t k = size_t(i);
    out.item[k] = line_item(i);
    out.quantity[k] = line_quantity(i);
    if (with_shipped) out.shipped[k] = line_shipped(i);
    out.amount[k] = line_amount(i);
    out.vendor_ref[k] = line_vendor_ref(i);
  }
  return out;
}

// ---- documents ----

void write_hand_in(const HandInBlock& block, const PurchaseOrderHandIn& doc) {
  // Shipped quantities are not part of a purchase order: their array is left untouched, and the
  // matching reader passes false to lines().
  block.store_header(encode_hand_in_header(doc));
  block.store_items(doc.lines);
  block.store_quantities(doc.lines);
  block.store_amounts(doc.lines);
  block.store_vendor_refs(doc.lines);
}

void write_hand_in(const HandInBlock& block, const ReceivedLinesHandIn& doc) {
  // Neither shipped quantities nor vendor references are written, so those arrays keep what the
  // block held before.
  block.store_header(encode_hand_in_header(doc));
  block.store_items(doc.lines);
  block.store_quantities(doc.lines);
  block.store_amounts(doc.lines);
}

void write_hand_in(const HandInBlock& block, const InvoiceHandIn& doc) {
  block.store_header(encode_hand_in_header(doc));
  block.store_items(doc.lines);
  block.store_quantities(doc.lines);
  // The invoice is the one document that stores shipped quantities, beside the ordinary ones. Its
  // reader must therefore pass true to lines().
  block.store_shipped(doc.lines);
  block.store_amounts(doc.lines);
}

PurchaseOrderHandIn read_purchase_order_hand_in(const HandInBlock& block) {
  PurchaseOrderHandIn doc;
  // The temporary header bytes live until this call returns, which is enough because decoding
  // copies each field into doc.
  decode_hand_in_header(block.header(), doc);
  doc.lines = block.lines(false);
  return doc;
}

ReceivedLinesHandIn read_received_lines_hand_in(const HandInBlock& block) {
  ReceivedLinesHandIn doc;
  decode_hand_in_header(block.header(), doc);
  doc.lines = block.lines(false);
  return doc;
}

InvoiceHandIn read_invoice_hand_in(const HandInBlock& block) {
  InvoiceHandIn doc;
  decode_hand_in_header(block.header(), doc);
  doc.lines = block.lines(true);
  return doc;
}

// ---- finding the block ----

std::optional<HandInBlock> find_hand_in_block(const launcher::LauncherArea& area) {
  const launcher::SharedMemory shared(area);
  // Blocks are looked up by number, so a count below this one means the block has not been
  // allocated. The caller gets an empty result instead of a bad address.
  if (shared.block_count() < hand_in_block_number) return std::nullopt;
  return HandInBlock(area.memory(), area.segment(), shared.block_address(hand_in_block_number));
}

std::optional<HandInBlock> find_hand_in_block(plat::Runtime& rt, const SharedContext& ctx) {
  return find_hand_in_block(shared_area(rt, ctx));
}

std::optional<HandInBlock> allocate_hand_in_block(const launcher::LauncherArea& area) {
  launcher::SharedMemory shared(area);
  // The blocks before this one must already exist, because this function does not create them. If
  // they are missing, nothing is allocated and the result is empty.
  if (shared.block_count() < hand_in_block_number - 1) return std::nullopt;
  shared.allocate_block(hand_in_block_number, hand_in_block_size);
  // The lookup reads the block count and address again after the allocation, so the result is also
  // empty if the count still falls short.
  return find_hand_in_block(area);
}

std::optional<HandInBlock> allocate_hand_in_block(plat::Runtime& rt, const SharedContext& ctx) {
  return allocate_hand_in_block(shared_area(rt, ctx));
}

}  // namespace common
