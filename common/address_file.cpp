// Allocation, freeing and reading of address records.
#include "common/address_file.h"

#include <algorithm>
#include <vector>

#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace common {
namespace {

constexpr int header_record = 1;

int16_t first_word(std::span<const uint8_t> b) { return word_at(b, 0); }

bool allocatable(int record, int last_allocated) {
  return record >= 2 && record <= last_allocated && record != 6 && record != 7;
}

// The header is written from the record buffer: its bytes behind the two
// words are whatever the last record read left there.
void write_header(plat::Runtime& rt, std::vector<uint8_t> buffer, const AddressHeader& h) {
  buffer.resize(size_t(address_record_length), 0);
  put_word(buffer, 0, h.last_allocated);
  put_word(buffer, 2, h.free_head);
  rt.put(slot::address, header_record, buffer);
}

AddressHeader decode_header(std::span<const uint8_t> b) {
  AddressHeader h;
  h.last_allocated = first_word(b);
  h.free_head = word_at(b, 2);
  return h;
}

// Walks the free list; true when `record` is on it. A list that leaves the
// allocated records or is longer than their number is damaged.
bool on_free_list(plat::Runtime& rt, const AddressHeader& h, int record) {
  int steps = 0;
  for (int r = h.free_head; r != 0; r = first_word(rt.get(slot::address, r))) {
    if (!allocatable(r, h.last_allocated) || ++steps > h.last_allocated) damaged_file();
    if (r == record) return true;
  }
  return false;
}

}  // namespace

AddressRecordBytes encode_address_record(const AddressRecord& record) {
  AddressRecordBytes b{};
  for (size_t l = 0; l < 3; ++l)
    put_text(b, l * size_t(address_line_width), size_t(address_line_width), record.lines[l]);
  return b;
}

AddressRecord decode_address_record(std::span<const uint8_t> bytes) {
  AddressRecord r;
  if (bytes.size() < size_t(address_record_length)) damaged_file();
  for (size_t l = 0; l < 3; ++l)
    r.lines[l] = text_at(bytes, l * size_t(address_line_width), size_t(address_line_width));
  return r;
}

void open_address_file(plat::Runtime& rt, std::string_view prefix) {
  rt.open(slot::address, company_file(prefix, ".ADD"), plat::FileMode::random, address_record_length);
}

void close_address_file(plat::Runtime& rt) { rt.close(slot::address); }

void create_address_file(plat::Runtime& rt, std::string_view prefix) {
  rt.open(slot::address, company_file(prefix, ".ADD"), plat::FileMode::output);
  rt.close(slot::address);
  open_address_file(rt, prefix);
  write_header(rt, {}, AddressHeader{});
  rt.close(slot::address);
}

AddressHeader read_address_header(plat::Runtime& rt) {
  return decode_header(rt.get(slot::address, header_record));
}

int allocate_address_record(plat::Runtime& rt) {
  std::vector<uint8_t> buffer = rt.get(slot::address, header_record);
  AddressHeader h = decode_header(buffer);
  int record = 0;
  if (h.free_head == 0) {
    // 5 is followed by 8: a header stopping at 6 or 7 was never written,
    // and going on from it would hand out record 7.
    if (h.last_allocated < 1 || h.last_allocated >= 32767 || h.last_allocated == 6 || h.last_allocated == 7)
      damaged_file();
    record = h.last_allocated + 1;
    if (record == 6) record = 8;
    h.last_allocated = int16_t(record);
  } else {
    // The list must end inside the allocated records before it is taken from.
    on_free_list(rt, h, -1);
    record = h.free_head;
    buffer = rt.get(slot::address, record);
    h.free_head = first_word(buffer);
  }
  write_header(rt, std::move(buffer), h);
  return record;
}

void free_address_record(plat::Runtime& rt, int record) {
  const AddressHeader h = read_address_header(rt);
  if (!allocatable(record, h.last_allocated) || on_free_list(rt, h, record)) return;
  std::vector<uint8_t> buffer = rt.get(slot::address, record);
  put_word(buffer, 0, h.free_head);
  rt.put(slot::address, record, buffer);
  write_header(rt, std::move(buffer), AddressHeader{h.last_allocated, int16_t(record)});
}

AddressRecord read_address_record(plat::Runtime& rt, int record) {
  AddressRecord out;
  std::vector<uint8_t> bytes;
  // A record past the file's end would read as zero bytes: it has no lines.
  const int code = rt.trap([&] {
    if (record < 1 || rt.lof(slot::address) < int64_t(record) * address_record_length)
      plat::raise(plat::err::bad_record_number);
    bytes = rt.get(slot::address, record);
  });
  if (code != 0) return out;
  return decode_address_record(bytes);
}

void write_address_record(plat::Runtime& rt, int record, const AddressRecord& value) {
  rt.put(slot::address, record, encode_address_record(value));
}

}  // namespace common
