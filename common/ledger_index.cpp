// Operations on the ledger index table.
#include "common/ledger_index.h"

#include <algorithm>
#include <memory>
#include <string>

#include "common/decoded_files.h"
#include "common/memory_image.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace common {
namespace {

// A caller broke the index's rules (an equal key met on insertion, a
// position outside its section): the program stops.
[[noreturn]] void broken_invariant(std::source_location at = std::source_location::current()) {
  plat::raise(plat::err::illegal_function_call, at);
}

void check_section(const LedgerIndex& index, const SectionStarts& starts, int k) {
  if (k < 0 || k > 5) broken_invariant();
  if (size_t(starts[ledger_section::end]) > index.entries.size() || !section_starts_valid(starts))
    damaged_file();
}

}  // namespace

LedgerIndex new_company_ledger_index() {
  LedgerIndex index;
  index.entries.push_back({0, 0});
  int16_t record = 1;
  for (const LedgerRecord& r : initial_ledger()) index.entries.push_back({ledger_key(r.number), record++});
  return index;
}

int find_account(const LedgerIndex& index, const SectionStarts& starts, int kind, double number) {
  if (kind < 0 || kind > 5) broken_invariant();
  const int first = starts[size_t(kind)];
  const int end = starts[size_t(kind) + 1];
  if (first >= end) return 0;
  check_section(index, starts, kind);
  // The keys are halved, not the number doubled: a number that is no whole
  // or half number (1000.25) or too large for a key matches nothing.
  // A section is sorted by key: a binary search finds the first entry of the
  // number. Only an index that is out of order (damaged) can hide a number
  // from it; the whole section is then looked through as before.
  const auto begin = index.entries.begin();
  const auto hit = std::partition_point(begin + first, begin + end,
                                        [number](const LedgerIndexEntry& e) { return e.key / 2.0 < number; });
  if (hit != begin + end && hit->key / 2.0 == number) return int(hit - begin);
  for (int p = first; p < end; ++p)
    if (index.entries[size_t(p)].key / 2.0 == number) return p;
  return 0;
}

SectionPositions::SectionPositions(const LedgerIndex& index, const SectionStarts& starts, int kind)
    : index_(index), starts_(starts), kind_(kind) {
  if (kind < 0 || kind > 5) broken_invariant();
  const int first = starts[size_t(kind)];
  const int end = starts[size_t(kind) + 1];
  if (first >= end) return;
  check_section(index, starts, kind);
  // Whole numbers have even keys (a heading's key is odd).
  int lowest = INT16_MAX, highest = INT16_MIN;
  for (int p = first; p < end; ++p) {
    const int key = index.entries[size_t(p)].key;
    if (p > first && key < index.entries[size_t(p) - 1].key) in_order_ = false;
    if (key % 2 != 0) continue;
    lowest = std::min(lowest, key / 2);
    highest = std::max(highest, key / 2);
  }
  if (!in_order_ || lowest > highest) return;
  lowest_ = lowest;
  positions_.assign(size_t(highest - lowest + 1), 0);
  // From the end, so that the first entry of a number is the one kept.
  for (int p = end - 1; p >= first; --p) {
    const int key = index.entries[size_t(p)].key;
    if (key % 2 == 0) positions_[size_t(key / 2 - lowest)] = int16_t(p);
  }
}

int SectionPositions::find(int number) const {
  if (!in_order_) return find_account(index_, starts_, kind_, number);
  const int64_t at = int64_t(number) - lowest_;
  return at >= 0 && at < int64_t(positions_.size()) ? positions_[size_t(at)] : 0;
}

int insertion_position(const LedgerIndex& index, const SectionStarts& starts, int k, double number) {
  check_section(index, starts, k);
  const int16_t key = ledger_key(number);
  const int end = starts[size_t(k) + 1];
  for (int p = starts[size_t(k)]; p < end; ++p) {
    const int16_t at = index.entries[size_t(p)].key;
    if (at == key) broken_invariant();
    if (at > key) return p;
  }
  return end;
}

int make_room(LedgerIndex& index, SectionStarts& starts) {
  auto& s6 = starts[ledger_section::free_area];
  auto& s7 = starts[ledger_section::end];
  if (s6 < s7) return 0;
  if (s6 > ledger_free_area_limit) return ledger_limit_status;
  if (size_t(s7) != index.entries.size()) damaged_file();
  // The new ledger record takes the number of the new entry.
  index.entries.push_back({0, s7});
  s7 = int16_t(s6 + 1);
  return 0;
}

int insert_entry(LedgerIndex& index, SectionStarts& starts, int p, int k) {
  check_section(index, starts, k);
  const int s6 = starts[ledger_section::free_area];
  if (s6 >= starts[ledger_section::end]) broken_invariant();
  if (p < starts[size_t(k)] || p > starts[size_t(k) + 1]) broken_invariant();
  auto& e = index.entries;
  const int16_t record = e[size_t(s6)].record;
  std::move_backward(e.begin() + p, e.begin() + s6, e.begin() + s6 + 1);
  e[size_t(p)] = {0, record};
  for (int j = k + 1; j <= ledger_section::free_area; ++j) ++starts[size_t(j)];
  return record;
}

void delete_entry(LedgerIndex& index, SectionStarts& starts, int p, int k) {
  check_section(index, starts, k);
  if (p < starts[size_t(k)] || p >= starts[size_t(k) + 1]) broken_invariant();
  auto& e = index.entries;
  const int s6 = starts[ledger_section::free_area];
  const int16_t record = e[size_t(p)].record;
  std::move(e.begin() + p + 1, e.begin() + s6, e.begin() + p);
  e[size_t(s6) - 1] = {0, record};
  for (int j = k + 1; j <= ledger_section::free_area; ++j) --starts[size_t(j)];
}

void check_ledger_index(const LedgerIndex& index, const SectionStarts& starts) {
  if (!section_starts_valid(starts) || size_t(starts[ledger_section::end]) != index.entries.size())
    damaged_file();
  if (index.entries.empty() || index.entries[0] != LedgerIndexEntry{}) damaged_file();
  // Every record belongs to exactly one entry: two entries sharing a record
  // would let two accounts overwrite each other.
  std::vector<bool> seen(size_t(ledger_free_area_limit) + 1, false);
  for (size_t i = 1; i < index.entries.size(); ++i) {
    const int16_t r = index.entries[i].record;
    if (r < 1 || r > ledger_free_area_limit || seen[size_t(r)]) damaged_file();
    seen[size_t(r)] = true;
  }
}

std::vector<uint8_t> ledger_index_bytes(const LedgerIndex& index) {
  std::vector<uint8_t> out;
  out.reserve(index.entries.size() * 4);
  for (const LedgerIndexEntry& e : index.entries) {
    for (int16_t w : {e.key, e.record}) append_word(out, w);
  }
  return out;
}

namespace {

// An index image decoded and checked against the starts it was loaded with.
struct CheckedIndex {
  SectionStarts starts{};
  LedgerIndex index;
};

}  // namespace

LedgerIndex load_ledger_index(plat::Runtime& rt, std::string_view prefix, const SectionStarts& starts) {
  if (!section_starts_valid(starts)) damaged_file();
  const std::string name = company_file(prefix, ".X");
  std::vector<uint8_t> data = read_memory_image(rt, slot::sequential, name, 4 * ledger_index_max_entries);
  // The programs of a queue run load the same index one after the other.
  if (const auto kept = find_decoded<CheckedIndex>(rt, name, data); kept && kept->starts == starts)
    return kept->index;
  const size_t count = size_t(starts[ledger_section::end]);
  if (data.size() < 4 * count) damaged_file();
  auto checked = std::make_shared<CheckedIndex>();
  checked->starts = starts;
  LedgerIndex& index = checked->index;
  index.entries.resize(count);
  for (size_t i = 0; i < count; ++i) {
    index.entries[i].key = word_at(data, 4 * i);
    index.entries[i].record = word_at(data, 4 * i + 2);
  }
  check_ledger_index(index, starts);
  keep_decoded<CheckedIndex>(rt, name, std::move(data), checked);
  return index;
}

void write_ledger_index(plat::Runtime& rt, std::string_view prefix, const LedgerIndex& index) {
  write_memory_image(rt, slot::sequential, company_file(prefix, ".X"), ledger_index_bytes(index));
}

LedgerRecord read_ledger_record(plat::Runtime& rt, const LedgerIndex& index, int position) {
  if (position < 1 || size_t(position) >= index.entries.size()) damaged_file();
  const int record = index.entries[size_t(position)].record;
  if (record < 1) damaged_file();
  return read_ledger_record_at(rt, record);
}

void write_ledger_record(plat::Runtime& rt, const LedgerIndex& index, int position,
                         const LedgerRecord& value) {
  if (position < 1 || size_t(position) >= index.entries.size()) damaged_file();
  const int record = index.entries[size_t(position)].record;
  if (record < 1) damaged_file();
  write_ledger_record_at(rt, record, value);
}

}  // namespace common

namespace common {

void write_new_company_ledger(plat::Runtime& rt, std::string_view prefix) {
  // Output mode empties a file left by an earlier company of the same code.
  rt.open(slot::ledger, company_file(prefix, ".L"), plat::FileMode::output);
  rt.close(slot::ledger);
  open_ledger_file(rt, prefix);
  int record = 1;
  for (const LedgerRecord& r : initial_ledger()) write_ledger_record_at(rt, record++, r);
  rt.close(slot::ledger);
  write_ledger_index(rt, prefix, new_company_ledger_index());
}

}  // namespace common
