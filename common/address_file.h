// The address file ".ADD": 90-byte records, record 1 a header with the
// highest record ever allocated and the head of a free list, records 2 and up
// three 30-character address lines. Records 6 and 7 are never allocated.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace common {

inline constexpr int address_record_length = 90;
inline constexpr int address_line_width = 30;

struct AddressHeader {
  int16_t last_allocated = 1;
  int16_t free_head = 0;  // 0: the free list is empty
};

struct AddressRecord {
  // Blank-padded to 30 as stored. While a record is on the free list the
  // first 2 bytes of line 1 hold the next free record.
  std::array<std::string, 3> lines{};
};

using AddressRecordBytes = std::array<uint8_t, address_record_length>;

AddressRecordBytes encode_address_record(const AddressRecord& record);
AddressRecord decode_address_record(std::span<const uint8_t> bytes);

// ---- the file in slot 4 ----
void open_address_file(plat::Runtime& rt, std::string_view prefix);
void close_address_file(plat::Runtime& rt);
// Creates the file of a new company: the header 1, 0 alone.
void create_address_file(plat::Runtime& rt, std::string_view prefix);

AddressHeader read_address_header(plat::Runtime& rt);
// The record for a new address: the head of the free list, else the next
// record after the highest allocated (5 is followed by 8). The header is
// written back. A free list that leaves the allocated records or runs in a
// circle, or a highest record of 6 or 7, is damaged_file_error.
int allocate_address_record(plat::Runtime& rt);
// Puts record r at the head of the free list. A record that was never
// allocated, or is already free, is left alone: freeing it twice would close
// the list into a circle.
void free_address_record(plat::Runtime& rt, int record);
// The three lines of record r; empty lines when r cannot be read (0, or a
// record past the end of the file).
AddressRecord read_address_record(plat::Runtime& rt, int record);
void write_address_record(plat::Runtime& rt, int record, const AddressRecord& value);

}  // namespace common
