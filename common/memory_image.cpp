#include "common/memory_image.h"

#include <algorithm>
#include <string>

#include "common/record_bytes.h"
#include "platform/errors.h"
#include "platform/runtime.h"

namespace common {

namespace {

constexpr int32_t largest_image = 0xFFFF;
constexpr int32_t entry_0_size = 4;

// Runs `f` on an open file and closes the file on every path. An error of
// `f` goes on to the caller's trap after the file is closed; when `f` went
// well, an error of the close itself (a buffer that cannot be written) does.
template <class F>
void with_file_closed_after(plat::Runtime& rt, int file_number, const std::source_location& loc, F&& f) {
  const int code = rt.trap(f);
  if (code == 0) {
    rt.close(file_number, loc);
    return;
  }
  rt.trap([&] { rt.close(file_number, loc); });
  plat::raise(code, loc);
}

}  // namespace

std::vector<uint8_t> encode_memory_image(std::span<const uint8_t> data) {
  const auto length = uint16_t(std::min<size_t>(data.size(), largest_image));
  std::vector<uint8_t> out(image_header::size, 0);
  out[image_header::mark] = image_mark;
  put_word(out, image_header::signature, int16_t(image_signature));
  put_word(out, image_header::data_length, int16_t(length));
  out.insert(out.end(), data.begin(), data.begin() + length);
  return out;
}

void write_memory_image(plat::Runtime& rt, int file_number, std::string_view name,
                        std::span<const uint8_t> data, std::source_location loc) {
  if (data.size() > size_t(largest_image)) plat::raise(plat::err::illegal_function_call, loc);
  const std::vector<uint8_t> image = encode_memory_image(data);
  std::string bytes(image.size(), '\0');
  std::transform(image.begin(), image.end(), bytes.begin(), [](uint8_t b) { return char(b); });
  rt.open(file_number, name, plat::FileMode::output, image_record_length, loc);
  with_file_closed_after(rt, file_number, loc, [&] { rt.write_text(file_number, bytes, loc); });
}

void write_memory_image(plat::Runtime& rt, int file_number, std::string_view name, uint16_t segment,
                        uint16_t offset, int length, std::source_location loc) {
  if (length < 0 || length > largest_image) plat::raise(plat::err::illegal_function_call, loc);
  std::vector<uint8_t> data(size_t(length), 0);
  for (int k = 0; k < length; ++k) data[size_t(k)] = uint8_t(rt.peek(segment, uint16_t(offset + k)));
  write_memory_image(rt, file_number, name, data, loc);
}

std::vector<uint8_t> read_memory_image(plat::Runtime& rt, int file_number, std::string_view name,
                                       int32_t capacity, ImageLoad mode, std::source_location loc) {
  // Opening for random access would create a missing file: ask for it first.
  rt.open(file_number, name, plat::FileMode::input, image_record_length, loc);
  rt.close(file_number, loc);
  rt.open(file_number, name, plat::FileMode::random, image_record_length, loc);

  std::vector<uint8_t> data;
  with_file_closed_after(rt, file_number, loc, [&] {
    const std::vector<uint8_t> first = rt.get(file_number, 1, loc);
    if (first[image_header::mark] != image_mark) plat::raise(image_error_not_an_image, loc);
    const int32_t length = uint16_t(word_at(first, image_header::data_length));
    const int32_t skip = mode == ImageLoad::skip_entry_0 ? std::min(entry_0_size, length) : 0;
    const int32_t taken = length - skip;
    if (taken > capacity) plat::raise(image_error_too_long, loc);
    if (rt.lof(file_number, loc) < int64_t(image_header::size) + length)
      plat::raise(image_error_cut_short, loc);

    // Data byte k (from 0) lies at file position 7 + k: the records that
    // hold the header and the data are read in one pass, and the data is
    // taken from behind the header.
    const int32_t end = image_header::size + length;
    const int32_t records = (end + image_record_length - 1) / image_record_length;
    data.resize(size_t(records) * image_record_length);
    rt.get_records(file_number, 1, data, loc);
    data.erase(data.begin() + end, data.end());
    data.erase(data.begin(), data.begin() + image_header::size + skip);
  });
  return data;
}

int32_t load_memory_image(plat::Runtime& rt, int file_number, std::string_view name, std::span<uint8_t> table,
                          ImageLoad mode, std::source_location loc) {
  const auto capacity = int32_t(std::min<size_t>(table.size(), size_t(INT32_MAX)));
  const std::vector<uint8_t> data = read_memory_image(rt, file_number, name, capacity, mode, loc);
  std::copy(data.begin(), data.end(), table.begin());
  return int32_t(data.size());
}

int32_t load_memory_image(plat::Runtime& rt, int file_number, std::string_view name,
                          const MemoryTarget& target, ImageLoad mode, std::source_location loc) {
  const std::vector<uint8_t> data = read_memory_image(rt, file_number, name, target.capacity, mode, loc);
  // Byte k goes to segment:(offset + k), the offset wrapping at the end of
  // the segment as a poke's does: written in at most two runs.
  const auto bytes = std::span<const uint8_t>(data);
  const size_t before_wrap = std::min<size_t>(bytes.size(), 0x10000 - size_t(target.offset));
  plat::Memory& memory = rt.memory();
  memory.write(plat::linear(target.segment, target.offset), bytes.first(before_wrap));
  // An image holds at most 65535 bytes: what wraps fits below the offset.
  memory.write(plat::linear(target.segment, 0), bytes.subspan(before_wrap));
  return int32_t(data.size());
}

}  // namespace common
