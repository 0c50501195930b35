// Block 5 of the shared memory (1600 bytes): one document handed from the
// program that entered it to the forms program C03FRM - a purchase order
// (C03POE, command 11), the received lines for price labels (C03RCV,
// command 12) or an invoice (C03SLE, command 13).
//
// Positions are counted from 1 at the block's first byte. Positions 1-2
// hold the header length, the header follows up to position 100, and the
// line areas fill 101-1600:
//   101-200   50 item numbers, 16-bit integers
//   201-400   50 quantities, 4-byte MBF reals
//   401-600   50 shipped quantities, 4-byte MBF reals (invoices)
//   601-1000  50 unit amounts in cents, 8-byte MBF reals
//   1001-1600 50 vendor reference numbers of 12 characters (purchase orders)
// A writer copies whole 50-entry tables into the areas it fills and leaves
// the other areas as an earlier writer left them; nothing clears the block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/context.h"
#include "launcher/launcher_area.h"
#include "launcher/memory_view.h"

namespace common {

inline constexpr int hand_in_block_number = 5;
inline constexpr int hand_in_block_size = 1600;
inline constexpr int hand_in_line_count = 50;
inline constexpr int hand_in_vendor_ref_width = 12;

// Positions (from 1) of the block's fields.
namespace hand_in_position {
inline constexpr int header_length = 1;  // 16-bit integer
inline constexpr int last_line = 3;      // 16-bit integer: lines - 1
// Purchase order (header length 18).
inline constexpr int vendor_number = 5;  // 16-bit integer
inline constexpr int order_date = 7;     // YYMMDD, 4-byte MBF real
inline constexpr int po_number = 11;     // 8 characters
// Invoice (header length 42 + the invoice number's length).
inline constexpr int customer_number = 5;  // 16-bit integer, 0 = cash sale
inline constexpr int invoice_date = 7;     // YYMMDD, 4-byte MBF real
inline constexpr int customer_po = 11;     // 8 characters, blank-padded
inline constexpr int sales_tax = 19;       // cents, 8-byte MBF real
inline constexpr int amount_tendered = 27;
inline constexpr int discount = 35;
inline constexpr int invoice_number = 43;  // to the header's end
inline constexpr int header_end = 100;     // the header area's last position
// Line areas.
inline constexpr int line_item = 101;
inline constexpr int line_quantity = 201;
inline constexpr int line_shipped = 401;
inline constexpr int line_amount = 601;
inline constexpr int line_vendor_ref = 1001;
}  // namespace hand_in_position

inline constexpr int purchase_order_header_length = 18;
inline constexpr int received_lines_header_length = 4;
inline constexpr int invoice_header_base_length = 42;
inline constexpr int hand_in_text_width = 8;  // order number, customer order reference
// The longest invoice number that keeps the header inside positions 1-100.
inline constexpr int max_hand_in_invoice_number = hand_in_position::header_end - invoice_header_base_length;

// The documents' line tables, line 1 at index 0. Each writer fills the
// areas it hands in; a reader gets all 50 entries of each area it reads.
struct HandInLines {
  std::array<int16_t, hand_in_line_count> item{};
  std::array<float, hand_in_line_count> quantity{};
  std::array<float, hand_in_line_count> shipped{};
  std::array<double, hand_in_line_count> amount{};  // cents
  // Written blank-padded (or cut) to 12 characters.
  std::array<std::string, hand_in_line_count> vendor_ref{};
  bool operator==(const HandInLines&) const = default;
};

// C03POE: the ordered items, quantities, unit costs and vendor references.
struct PurchaseOrderHandIn {
  int16_t last_line = 0;
  int16_t vendor_number = 0;
  float order_date = 0;   // YYMMDD
  std::string po_number;  // 8 characters, blank-padded when written
  HandInLines lines;
  bool operator==(const PurchaseOrderHandIn&) const = default;
};

// C03RCV: the received items, quantities received and unit costs.
struct ReceivedLinesHandIn {
  int16_t last_line = 0;
  HandInLines lines;
  bool operator==(const ReceivedLinesHandIn&) const = default;
};

// C03SLE: items, quantities ordered and shipped, unit prices.
struct InvoiceHandIn {
  int16_t last_line = 0;
  int16_t customer_number = 0;  // 0 = cash sale
  float invoice_date = 0;       // YYMMDD
  std::string customer_po;      // 8 characters, blank-padded when written
  double sales_tax = 0;         // cents
  double amount_tendered = 0;   // cents, as held for the invoice (minus what was paid)
  double discount = 0;          // cents, as held (negative)
  std::string invoice_number;   // at most 58 characters; a longer one is cut
  HandInLines lines;
  bool operator==(const InvoiceHandIn&) const = default;
};

// The document a command hands in: 11, 12 and 13; none for any other.
enum class HandInKind { purchase_order, received_lines, invoice };
std::optional<HandInKind> hand_in_kind(int command_number);

// ---- the header as one byte string: its length word, then the fields ----
std::vector<uint8_t> encode_hand_in_header(const PurchaseOrderHandIn& doc);
std::vector<uint8_t> encode_hand_in_header(const ReceivedLinesHandIn& doc);
std::vector<uint8_t> encode_hand_in_header(const InvoiceHandIn& doc);
// From header bytes 1 to header_length. A field that lies beyond the bytes
// given reads as 0 or empty; the invoice number is the bytes from 43 on.
// The lines are left as they are.
void decode_hand_in_header(std::span<const uint8_t> header, PurchaseOrderHandIn& doc);
void decode_hand_in_header(std::span<const uint8_t> header, ReceivedLinesHandIn& doc);
void decode_hand_in_header(std::span<const uint8_t> header, InvoiceHandIn& doc);

class HandInBlock {
 public:
  // `address`: the block's first byte in `segment` (block 5's directory entry).
  HandInBlock(plat::Memory& memory, uint16_t segment, uint16_t address)
      : v_(memory, segment, uint16_t(address - 1)) {}

  uint16_t address() const { return uint16_t(v_.base() + 1); }
  // The byte at position p (1..1600).
  uint8_t byte(int p) const { return v_.byte(p); }
  void set_byte(int p, uint8_t value) const { v_.set_byte(p, value); }

  int16_t header_length() const { return int16_t(v_.word(hand_in_position::header_length)); }
  int16_t last_line() const { return int16_t(v_.word(hand_in_position::last_line)); }
  // Header bytes 1 to header_length, never beyond position 100 (and at
  // least the length word itself).
  std::vector<uint8_t> header() const;
  // Stores a header string from position 1; bytes beyond position 100 are
  // not stored, so a header never reaches into the line areas.
  void store_header(std::span<const uint8_t> header) const;

  // Entry i (0..49; line 1 is entry 0) of each line area. Any other i is
  // error 5.
  int16_t line_item(int i) const;
  void set_line_item(int i, int16_t item) const;
  float line_quantity(int i) const;
  void set_line_quantity(int i, float quantity) const;
  float line_shipped(int i) const;
  void set_line_shipped(int i, float quantity) const;
  double line_amount(int i) const;
  void set_line_amount(int i, double cents) const;
  std::string line_vendor_ref(int i) const;
  // Blank-padded or cut to 12 characters.
  void set_line_vendor_ref(int i, std::string_view ref) const;

  // Whole areas, all 50 entries.
  void store_items(const HandInLines& lines) const;
  void store_quantities(const HandInLines& lines) const;
  void store_shipped(const HandInLines& lines) const;
  void store_amounts(const HandInLines& lines) const;
  void store_vendor_refs(const HandInLines& lines) const;
  // The areas the forms program reads: items, quantities, amounts and
  // vendor references always, shipped quantities for an invoice.
  HandInLines lines(bool with_shipped) const;

 private:
  launcher::MemoryView v_;
};

// The writers: the header from position 1, then the writer's line areas.
void write_hand_in(const HandInBlock& block, const PurchaseOrderHandIn& doc);
void write_hand_in(const HandInBlock& block, const ReceivedLinesHandIn& doc);
void write_hand_in(const HandInBlock& block, const InvoiceHandIn& doc);
// The forms program's reads.
PurchaseOrderHandIn read_purchase_order_hand_in(const HandInBlock& block);
ReceivedLinesHandIn read_received_lines_hand_in(const HandInBlock& block);
InvoiceHandIn read_invoice_hand_in(const HandInBlock& block);

// Block 5 through the block directory; none while the directory holds
// fewer than five blocks.
std::optional<HandInBlock> find_hand_in_block(const launcher::LauncherArea& area);
std::optional<HandInBlock> find_hand_in_block(plat::Runtime& rt, const SharedContext& ctx);
// Asks for block 5 of 1600 bytes the entry programs' way: made only when
// the directory holds fewer than five blocks, so an existing block keeps
// its place and contents. With fewer than four blocks the new block would
// not be block 5 but would take the index block's number: then nothing is
// made and none comes back.
std::optional<HandInBlock> allocate_hand_in_block(const launcher::LauncherArea& area);
std::optional<HandInBlock> allocate_hand_in_block(plat::Runtime& rt, const SharedContext& ctx);

}  // namespace common
