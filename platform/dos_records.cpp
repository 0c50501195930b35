// Record files: records read and written by number, through a page cache of
// each open file's bytes that every put writes through (the drive's files
// first: the host folder, or a group's held writes), and whole runs of
// records in one read or write.
#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_open_file.h"
#include "platform/errors.h"

namespace plat {

using namespace dos_limits;

std::vector<uint8_t> Dos::get(int number, int32_t record) {
  std::vector<uint8_t> out(std::size_t(file(number).record_length));
  get(number, record, out);
  return out;
}

// A page of a record file as the program sees it, read when first needed:
// the bytes past the end of the file are zeros.
uint8_t* Dos::page_of(OpenFile& f, int64_t page) {
  if (uint8_t* bytes = f.page(page)) [[likely]]
    return bytes;
  return read_page(f, page);
}

uint8_t* Dos::read_page(OpenFile& f, int64_t page) {
  auto filled = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(OpenFile::page_bytes));
  const std::size_t got = files_of(f.drive).read(f.ref, page * OpenFile::page_bytes, filled.get(),
                                                 std::size_t(OpenFile::page_bytes));
  std::fill(filled.get() + got, filled.get() + OpenFile::page_bytes, uint8_t{0});
  uint8_t* bytes = f.pages.emplace(page, std::move(filled)).first->second.get();
  f.last_page.remember(page, bytes);
  return bytes;
}

void Dos::get(int number, int32_t record, std::span<uint8_t> out) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::random) raise(err::bad_file_mode);
  if (record < 1) raise(err::bad_record_number);
  open_file_drive(f.drive);
  const auto offset = uint64_t(record - 1) * uint64_t(f.record_length);
  const uint64_t from = offset % OpenFile::page_bytes;
  // Records are mostly read in order: most lie whole in the page read last.
  const uint8_t* last = f.last_page.find(int64_t(offset / OpenFile::page_bytes));
  if (out.size() == std::size_t(f.record_length) && from + out.size() <= std::size_t(OpenFile::page_bytes) &&
      last != nullptr) [[likely]] {
    std::memcpy(out.data(), last + from, out.size());
    f.short_get = int64_t(offset) + f.record_length > f.size;
    return;
  }
  read_record(f, int64_t(offset), out);
}

void Dos::read_record(OpenFile& f, int64_t offset, std::span<uint8_t> out) {
  const auto length = std::min(out.size(), std::size_t(f.record_length));
  if (length < out.size()) std::fill(out.begin() + std::ptrdiff_t(length), out.end(), uint8_t{0});
  const int64_t end = offset + f.record_length;
  const int64_t copy_end = offset + int64_t(length);
  for (int64_t at = offset; at < copy_end;) {
    const int64_t page = at / OpenFile::page_bytes;
    const uint8_t* bytes = page_of(f, page);
    const int64_t from = at - page * OpenFile::page_bytes;
    const int64_t n = std::min(copy_end - at, OpenFile::page_bytes - from);
    std::memcpy(out.data() + (at - offset), bytes + from, std::size_t(n));
    at += n;
  }
  f.short_get = end > f.size;
}

void Dos::put(int number, int32_t record, std::span<const uint8_t> bytes) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::random) raise(err::bad_file_mode);
  if (record < 1) raise(err::bad_record_number);
  Drive& d = open_file_drive(f.drive);
  // The record buffer is always one record: short data padded with zeros,
  // longer data cut.
  std::span<const uint8_t> rec = bytes;
  if (bytes.size() != std::size_t(f.record_length)) {
    record_buffer_.assign(std::size_t(f.record_length), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), record_buffer_.size()), record_buffer_.begin());
    rec = record_buffer_;
  }
  const int64_t offset = int64_t(record - 1) * f.record_length;
  const int64_t end = offset + f.record_length;
  const int64_t growth = std::max<int64_t>(0, end - f.size);
  check_write(d, growth);
  if (end > max_file_bytes) raise(err::disk_full);
  // A gap before the record reads as zeros; a failed write is cut back to
  // the old length, so the file still ends at its last whole record.
  try {
    files_of(f.drive).write(f.ref, offset, rec, f.size);
  } catch (...) {
    // What the file holds now is not known: read it again.
    f.clear_pages();
    throw;
  }
  f.size = std::max(f.size, end);
  use_space(d, growth);
  // The pages in memory take the record; other numbers open on the same
  // file read it again.
  for (int64_t at = offset; at < end;) {
    const int64_t page = at / OpenFile::page_bytes;
    const int64_t from = at - page * OpenFile::page_bytes;
    const int64_t n = std::min(end - at, OpenFile::page_bytes - from);
    if (uint8_t* cached = f.page(page))
      std::memcpy(cached + from, rec.data() + (at - offset), std::size_t(n));
    at += n;
  }
  if (f.shared)
    for (auto& other : files_)
      if (other && other.get() != &f && other->drive == f.drive && other->name == f.name) {
        other->clear_pages();
        other->size = std::max(other->size, end);
      }
}

// ---- whole-file services ----

// ---- record files in bulk ----

void Dos::get_records(int number, int32_t first, std::span<uint8_t> out) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::random) raise(err::bad_file_mode);
  if (first < 1) raise(err::bad_record_number);
  if (out.size() % std::size_t(f.record_length) != 0) raise(err::illegal_function_call);
  open_file_drive(f.drive);
  // Straight from the file (or the group's held writes): the record pages
  // are written through, so the file holds what they hold.
  const int64_t offset = int64_t(first - 1) * f.record_length;
  const std::size_t got = files_of(f.drive).read(f.ref, offset, out.data(), out.size());
  std::fill(out.begin() + std::ptrdiff_t(got), out.end(), uint8_t{0});
  if (!out.empty()) f.short_get = offset + int64_t(out.size()) > f.size;
}

void Dos::put_records(int number, int32_t first, std::span<const uint8_t> bytes) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::random) raise(err::bad_file_mode);
  if (first < 1) raise(err::bad_record_number);
  if (bytes.size() % std::size_t(f.record_length) != 0) raise(err::illegal_function_call);
  Drive& d = open_file_drive(f.drive);
  if (bytes.empty()) return;
  const int64_t offset = int64_t(first - 1) * f.record_length;
  const int64_t end = offset + int64_t(bytes.size());
  const int64_t growth = std::max<int64_t>(0, end - f.size);
  check_write(d, growth);
  if (end > max_file_bytes) raise(err::disk_full);
  // Every number open on the file forgets the records it holds in memory
  // (its next get reads them again), also when the write fails: what the
  // file holds then is not known.
  for (auto& other : files_)
    if (other && other->drive == f.drive && other->name == f.name) other->clear_pages();
  files_of(f.drive).write(f.ref, offset, bytes, f.size);
  for (auto& other : files_)
    if (other && other->drive == f.drive && other->name == f.name) other->size = std::max(other->size, end);
  use_space(d, growth);
}

}  // namespace plat
