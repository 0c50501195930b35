// Journal records, the journal writer and the entry reader.
#include "common/journal_file.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace common {
namespace {

constexpr uint8_t detail_marker_base = journal_detail_marker_base;

void need_record(std::span<const uint8_t> b) {
  if (b.size() < size_t(journal_record_length)) damaged_file();
}

// One amount other than zero is enough; the lines need not balance.
bool has_amounts(const JournalEntryBuffer& e) {
  return std::any_of(e.lines.begin(), e.lines.end(), [](const JournalLine& l) { return l.amount != 0; });
}

// Rounds up to whole records: 0 characters take none, 16 take one and 17 take two. The 16 must
// agree with journal_text_part_width, by which encode_journal_entry() cuts the text.
int text_records(std::string_view text) { return int(text.size() + 15) / 16; }

// The entry whose head is record `head_record`, its records given by
// `record(r)`: the checks and the text of read_journal_entry().
template <class RecordAt>
void read_entry(RecordAt&& record, int head_record, int records_used, JournalEntryBuffer& e,
                int* next_record) {
  using namespace journal_offset;
  // Tested before the first call of `record`, so no record outside the used part is fetched.
  if (head_record < 1 || head_record > records_used) damaged_file();
  // This may be a view of a buffer that the next call of `record` overwrites, as in the reader
  // that works on the open file. Every head field has to be taken out before the loop over the
  // details starts.
  const std::span<const uint8_t, journal_record_length> head = record(head_record);
  if (journal_record_type(head[kind]) != JournalRecordType::head) damaged_file();
  // The head stores the index of the last line, not a count: 0 means one line.
  const int details = head[last_detail_index] + 1;
  const int first_texts = head[first_text_count];
  // Two groups of text records follow the details. Both count towards the entry's length, but the
  // first group is only checked and stepped over.
  const int texts = first_texts + head[text_count];
  // The sum is the entry's last record: a head at 10 with 2 details and 1 text ends at 13, so 13
  // records must be in use.
  if (details > journal_max_lines || head_record + details + texts > records_used) damaged_file();

  e.kind = JournalKind(head[kind]);
  e.date = single_at(head, entry_date);
  e.reference.assign(reinterpret_cast<const char*>(head.data()) + reference, size_t(journal_reference_width));
  // Clearing keeps the memory already reserved, so a caller that reads many entries into one
  // buffer seldom allocates.
  e.lines.clear();
  e.text.clear();
  e.lines.reserve(size_t(details));
  e.text.reserve(size_t(journal_text_part_width * std::max(texts - first_texts, 0)));
  int r = head_record;
  for (int i = 0; i < details; ++i) {
    const std::span<const uint8_t, journal_record_length> b = record(++r);
    // Markers must count up from the base without a gap, so a detail that is missing, out of order
    // or left over from another entry stops the read.
    if (b[line_marker] != detail_marker_base + i) damaged_file();
    e.lines.push_back(JournalLine{word_at(b, account_number), word_at(b, subsidiary_number),
                                  amount_at(b, amount), word_at(b, account_chain_link),
                                  word_at(b, subsidiary_chain_link)});
  }
  for (int i = 0; i < texts; ++i) {
    const std::span<const uint8_t, journal_record_length> b = record(++r);
    if (b[text_marker] != 0) damaged_file();
    if (i >= first_texts)
      e.text.append(reinterpret_cast<const char*>(b.data()) + text_part, size_t(journal_text_part_width));
  }
  // Text records are appended at full width, so the text can come back longer than it was written:
  // 20 characters return as two full pieces. The cut holds the result to the limit that
  // encode_journal_entry() accepts.
  if (int(e.text.size()) > journal_text_max) e.text.resize(size_t(journal_text_max));
  // The record after the entry, where the next head would be. After the last entry it is
  // `records_used` + 1, which a caller has to test before reading on.
  if (next_record != nullptr) *next_record = r + 1;
}

int whole_cell(const StatusFile& status, int cell, int high) {
  const float v = status.cell(cell);
  // Written as a negated range so that a NaN, for which each comparison is false, is refused too.
  // The cells are reals, hence the test for a fraction.
  if (!(v >= 0 && v <= float(high)) || v != std::floor(v)) damaged_file();
  return int(v);
}

}  // namespace

std::string_view journal_kind_code(int kind) {
  if (kind < 1 || kind > 6) return "??";
  // Two characters for each kind: kind 3 starts at offset 4.
  return journal_kind_codes.substr(size_t(2 * (kind - 1)), 2);
}

JournalRecordType journal_record_type(uint8_t first_byte) {
  if (first_byte == 0) return JournalRecordType::text;
  if (first_byte <= 6) return JournalRecordType::head;
  // The values between 6 and the detail base belong to no record type and fall through to invalid.
  if (first_byte >= detail_marker_base) return JournalRecordType::detail;
  return JournalRecordType::invalid;
}

JournalRecordBytes encode_journal_head(const JournalHeadRecord& head) {
  using namespace journal_offset;
  JournalRecordBytes b{};
  b[kind] = uint8_t(head.kind);
  put_single(b, entry_date, head.entry_date);
  put_text(b, reference, size_t(journal_reference_width), head.reference);
  b[last_detail_index] = head.last_detail_index;
  b[first_text_count] = head.first_text_count;
  b[text_count] = head.text_count;
  b[head_spare] = 0;
  return b;
}

JournalRecordBytes encode_journal_detail(const JournalDetailRecord& d) {
  using namespace journal_offset;
  JournalRecordBytes b{};
  b[line_marker] = uint8_t(detail_marker_base + d.line);
  put_word(b, account_number, d.account_number);
  put_word(b, subsidiary_number, d.subsidiary_number);
  put_amount(b, amount, d.amount);
  put_word(b, account_chain_link, d.account_chain_link);
  put_word(b, subsidiary_chain_link, d.subsidiary_chain_link);
  return b;
}

JournalRecordBytes encode_journal_text(std::string_view part) {
  JournalRecordBytes b{};
  b[journal_offset::text_marker] = 0;
  put_text(b, journal_offset::text_part, size_t(journal_text_part_width), part);
  return b;
}

JournalHeadRecord decode_journal_head(std::span<const uint8_t> b) {
  using namespace journal_offset;
  need_record(b);
  JournalHeadRecord h;
  // The byte is taken as it is, without a check that the record is a head; journal_record_type()
  // tells that beforehand.
  h.kind = JournalKind(b[kind]);
  h.entry_date = single_at(b, entry_date);
  h.reference = text_at(b, reference, size_t(journal_reference_width));
  h.last_detail_index = b[last_detail_index];
  h.first_text_count = b[first_text_count];
  h.text_count = b[text_count];
  return h;
}

JournalDetailRecord decode_journal_detail(std::span<const uint8_t> b) {
  using namespace journal_offset;
  need_record(b);
  JournalDetailRecord d;
  // Undoes the base added when encoding. For a record that is not a detail the result is
  // meaningless, and it is not refused here.
  d.line = uint8_t(b[line_marker] - detail_marker_base);
  d.account_number = word_at(b, account_number);
  d.subsidiary_number = word_at(b, subsidiary_number);
  d.amount = amount_at(b, amount);
  d.account_chain_link = word_at(b, account_chain_link);
  d.subsidiary_chain_link = word_at(b, subsidiary_chain_link);
  return d;
}

JournalTextRecord decode_journal_text(std::span<const uint8_t> b) {
  need_record(b);
  return JournalTextRecord{text_at(b, journal_offset::text_part, size_t(journal_text_part_width))};
}

float journal_date(std::string_view d) {
  // A part that the text is too short to hold counts as 0.
  auto part = [&](size_t at) { return at + 2 <= d.size() ? plat::val(d.substr(at, 2)) : 0.0; };
  // Takes month, day and year from positions 0, 3 and 6 and puts the year first: "03/15/87" gives
  // 870315. Six digits are held exactly in a float.
  return float(part(6) * 10000 + part(0) * 100 + part(3));
}

int journal_entry_records(const JournalEntryBuffer& entry) {
  return 1 + int(entry.lines.size()) + text_records(entry.text);
}

std::vector<JournalRecordBytes> encode_journal_entry(const JournalEntryBuffer& e) {
  // An entry without lines has no valid head, since its last line index would wrap to 255.
  if (e.lines.empty() || int(e.lines.size()) > journal_max_lines || int(e.text.size()) > journal_text_max)
    plat::raise(plat::err::illegal_function_call);
  std::vector<JournalRecordBytes> out;
  JournalHeadRecord h;
  h.kind = e.kind;
  h.entry_date = e.date;
  h.reference = e.reference.substr(0, size_t(journal_reference_width));
  h.last_detail_index = uint8_t(e.lines.size() - 1);
  // New entries have no first group, so a reader gets back the whole text.
  h.first_text_count = 0;
  h.text_count = uint8_t(text_records(e.text));
  out.push_back(encode_journal_head(h));
  for (size_t i = 0; i < e.lines.size(); ++i) {
    const JournalLine& l = e.lines[i];
    out.push_back(
        encode_journal_detail(JournalDetailRecord{uint8_t(i), l.account_number, l.subsidiary_number, l.amount,
                                                  l.account_chain_link, l.subsidiary_chain_link}));
  }
  for (size_t p = 0; p < e.text.size(); p += size_t(journal_text_part_width))
    out.push_back(encode_journal_text(std::string_view(e.text).substr(p, size_t(journal_text_part_width))));
  return out;
}

int open_journal_file(plat::Runtime& rt, std::string_view prefix) {
  const std::string name = company_file(prefix, ".J");
  // A random open would create a missing file; look for it first, without
  // reading it: the status file and the file's length say where it ends.
  if (rt.find(name).empty()) return file_missing_flag;
  // The readers and writers below address this slot without naming the file, so the journal has to
  // stay open in it while they are used.
  rt.open(slot::sequential, name, plat::FileMode::random, journal_record_length);
  return 0;
}

void create_journal_file(plat::Runtime& rt, std::string_view prefix) {
  // Output mode empties a file that is there and creates a missing one.
  rt.open(slot::sequential, company_file(prefix, ".J"), plat::FileMode::output);
  rt.close(slot::sequential);
}

int journal_file_records(plat::Runtime& rt) {
  // The limit is applied in 64 bits, before the length is narrowed to int. An incomplete last
  // record is not counted.
  return int(std::min<int64_t>(rt.lof(slot::sequential) / journal_record_length, journal_max_records));
}

JournalCounters checked_journal_counters(plat::Runtime& rt, const StatusFile& status) {
  JournalCounters c;
  // This count comes first because it bounds the other two: each detail and each entry takes up at
  // least one record.
  c.records_used = whole_cell(status, status_cell::journal_records_used, journal_file_records(rt));
  c.detail_count = whole_cell(status, status_cell::journal_detail_count, c.records_used);
  c.entry_count = whole_cell(status, status_cell::journal_entry_count, c.records_used);
  return c;
}

bool write_journal_entry(plat::Runtime& rt, const JournalEntryBuffer& entry, StatusFile& status) {
  // An entry with nothing to post leaves both the file and the counters as they were.
  if (entry.lines.empty() || !has_amounts(entry)) return false;
  // Encoding, the counter check and the room check come before the first put, so an entry refused
  // by any of them has written nothing.
  const std::vector<JournalRecordBytes> records = encode_journal_entry(entry);
  const JournalCounters c = checked_journal_counters(rt, status);
  if (c.records_used + int(records.size()) > journal_max_records) plat::raise(plat::err::disk_full);
  // Appends after the last record in use, not at the end of the file, so leftover records beyond
  // that point are overwritten.
  int r = c.records_used;
  for (const JournalRecordBytes& b : records) rt.put(slot::sequential, ++r, b);
  using namespace status_cell;
  // The counters move on only after the last put. If a put fails, the records already written lie
  // beyond the counted end, and the next entry goes over them.
  status.cell(journal_records_used) = float(r);
  status.cell(journal_detail_count) = float(c.detail_count + int(entry.lines.size()));
  status.cell(journal_entry_count) = float(c.entry_count + 1);
  return true;
}

int write_journal_entry_trapping_full_disk(plat::Runtime& rt, const JournalEntryBuffer& entry,
                                           StatusFile& status) {
  // The result of the write is dropped, so 0 also comes back for an entry that had nothing to
  // post.
  const int e = rt.trap([&] { write_journal_entry(rt, entry, status); });
  // Covers the journal's own record limit as well as a disk that is really full, as both raise the
  // same error. Other errors are raised again with their original line.
  if (e == plat::err::disk_full) return file_missing_flag;
  if (e != 0) plat::raise(e, rt.last_error().line);
  return 0;
}

JournalEntryBuffer read_journal_entry(plat::Runtime& rt, int head_record, int records_used,
                                      int* next_record) {
  JournalEntryBuffer e;
  read_journal_entry(rt, head_record, records_used, e, next_record);
  return e;
}

void read_journal_entry(plat::Runtime& rt, int head_record, int records_used, JournalEntryBuffer& e,
                        int* next_record) {
  // One buffer for every record of the entry: nothing allocated per record.
  std::array<uint8_t, journal_record_length> b{};
  read_entry(
      [&](int r) {
        rt.get(slot::sequential, r, b);
        return std::span<const uint8_t, journal_record_length>(b);
      },
      head_record, records_used, e, next_record);
}

void read_journal_records(plat::Runtime& rt, int records_used, std::vector<uint8_t>& records) {
  records.resize(size_t(std::max(records_used, 0)) * journal_record_length);
  rt.get_records(slot::sequential, 1, records);
}

KeptBytes read_journal_records_as_kept(plat::Runtime& rt, std::string_view name, int records_used) {
  // 1,024 records (17 KiB) at a time.
  constexpr size_t piece = size_t(1024) * journal_record_length;
  const size_t size = size_t(std::max(records_used, 0)) * journal_record_length;
  return read_as_kept(rt, name, size, piece, [&](size_t offset, std::span<uint8_t> out) {
    // Turns a byte offset into a record number counted from 1: offset 17,408 is record 1025. This
    // is exact because a piece is a whole number of records.
    rt.get_records(slot::sequential, int32_t(offset / journal_record_length) + 1, out);
  });
}

void read_journal_entry(std::span<const uint8_t> records, int head_record, JournalEntryBuffer& e,
                        int* next_record) {
  // Works on the bytes that read_journal_records() fills. The number of records in use follows
  // from their length, and the records are viewed in place.
  read_entry([&](int r) { return journal_record(records, r); }, head_record,
             int(records.size() / journal_record_length), e, next_record);
}

}  // namespace common
