// Linking and unlinking items in the sort chains and keeping the bookmarks.
#include "maintenance/sort_chains.h"

#include <algorithm>

#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace maintenance {

using common::SortOrder;
namespace off = common::item_a_offset;

namespace {

using Record = common::ItemRecordBytes;

using common::word_at;
void put_word(Record& b, size_t at, int v) { common::put_word(b, at, int16_t(v)); }
int next_of(const Record& b, SortOrder o) { return word_at(b, off::next_link(o)); }
int prev_of(const Record& b, SortOrder o) { return word_at(b, off::prev_link(o)); }

// Records reached through a walk that is longer than a chain can be.
constexpr int walk_step = 33;

}  // namespace

SortChains::SortChains(plat::Runtime& rt, common::SortBookmarks& marks) : rt_(rt), marks_(marks) {}

void SortChains::refresh_file_size() { file_records_ = common::item_file_records(rt_); }

const Record& SortChains::read(int record) {
  if (record + 1 > file_records_) refresh_file_size();
  if (record < 1 || record % 2 == 0 || record + 1 > file_records_) common::damaged_file();
  const size_t slot = size_t(record - 1) / 2;
  if (slot >= kept_.size()) kept_.resize(slot + 1);
  if (!kept_[slot]) {
    const std::vector<uint8_t> bytes = rt_.get(common::slot::item, record);
    Record r{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
    kept_[slot] = r;
  }
  return *kept_[slot];
}

Record SortChains::read_record(int record) { return read(record); }

void SortChains::write_record(int record, const Record& bytes) {
  if (record < 1 || record % 2 == 0) common::damaged_file();
  const size_t slot = size_t(record - 1) / 2;
  // The copy is dropped first: if the write fails the file decides.
  if (slot < kept_.size()) kept_[slot].reset();
  rt_.put(common::slot::item, record, bytes);
  if (slot >= kept_.size()) kept_.resize(slot + 1);
  kept_[slot] = bytes;
}

std::string SortChains::key_of(int record, SortOrder order) { return common::sort_key(read(record), order); }

void SortChains::insert_after(SortOrder o, int p, int n) {
  Record pb = read(p);
  const int s = next_of(pb, o);
  put_word(pb, off::next_link(o), n);
  write_record(p, pb);
  Record nb = read(n);
  put_word(nb, off::prev_link(o), p);
  put_word(nb, off::next_link(o), s);
  write_record(n, nb);
  if (s == -1) {
    marks_.tail(o) = int16_t(n);
  } else {
    Record sb = read(s);
    put_word(sb, off::prev_link(o), n);
    write_record(s, sb);
  }
}

void SortChains::insert_before(SortOrder o, int r, int n) {
  if (marks_.head(o) != r) {
    const int p = prev_of(read(r), o);
    if (p == -1) common::damaged_file();
    insert_after(o, p, n);
    return;
  }
  Record nb = read(n);
  put_word(nb, off::prev_link(o), -1);
  put_word(nb, off::next_link(o), r);
  write_record(n, nb);
  Record rb = read(r);
  put_word(rb, off::prev_link(o), n);
  write_record(r, rb);
  marks_.head(o) = int16_t(n);
}

ChainChange SortChains::link(SortOrder o, int n) {
  ChainChange change{true, 0};
  if (marks_.last_row() < 0) {
    // No bookmark row: the chain is empty and N becomes its only member.
    if (marks_.head(o) != -1) common::damaged_file();
    Record nb = read(n);
    put_word(nb, off::prev_link(o), -1);
    put_word(nb, off::next_link(o), -1);
    write_record(n, nb);
    marks_.head(o) = marks_.tail(o) = int16_t(n);
    return change;
  }
  const std::string key = key_of(n, o);
  // The last row whose key is not above the new key.
  int r = -1;
  for (int j = 0; j <= marks_.last_row(); ++j) {
    if (marks_.mark(j, o).key > key) break;
    r = j;
  }
  change.first_row_to_shift = r + 1;
  if (r < 0) {
    insert_before(o, marks_.head(o), n);
    return change;
  }
  // At most 33 records from the row's bookmark: the next row's bookmark
  // (position 32 further on) already sorts after the new key.
  int at = marks_.mark(r, o).record;
  for (int visited = 1;; ++visited) {
    const Record b = read(at);
    if (common::sort_key(b, o) > key) {
      insert_before(o, at, n);
      break;
    }
    const int next = next_of(b, o);
    if (next == -1 || visited == walk_step) {
      insert_after(o, at, n);
      break;
    }
    at = next;
  }
  return change;
}

ChainChange SortChains::unlink(SortOrder o, int n) {
  ChainChange change{true, 0};
  const Record nb = read(n);
  const int p = prev_of(nb, o);
  const int s = next_of(nb, o);

  // The removal row is the row whose stretch of 32 positions holds N. Going
  // back from N to the first bookmarked record finds it within 32 steps, also
  // inside a run of equal keys that spans several rows.
  auto row_marking = [&](int record) {
    for (int j = 0; j <= marks_.last_row(); ++j)
      if (marks_.mark(j, o).record == record) return j;
    return -1;
  };
  int row = row_marking(n);
  if (row >= 0) {
    change.first_row_to_shift = row;  // N itself is the row's bookmark
  } else {
    const int limit = file_records_ / 2;
    int at = p;
    for (int steps = 0; row < 0; ++steps) {
      if (at == -1 || steps > limit) common::damaged_file();
      row = row_marking(at);
      if (row < 0) at = prev_of(read(at), o);
    }
    change.first_row_to_shift = row + 1;
  }

  if (p == -1) {
    if (marks_.head(o) != n) common::damaged_file();
    marks_.head(o) = int16_t(s);
  } else {
    Record pb = read(p);
    put_word(pb, off::next_link(o), s);
    write_record(p, pb);
  }
  if (s == -1) {
    if (marks_.tail(o) != n) common::damaged_file();
    marks_.tail(o) = int16_t(p);
  } else {
    Record sb = read(s);
    put_word(sb, off::prev_link(o), p);
    write_record(s, sb);
  }
  return change;
}

void SortChains::update_bookmarks(int new_last_row, ChainMove move, const ChainChanges& changes) {
  const int old_last = marks_.last_row();
  if (new_last_row > old_last) {
    while (marks_.last_row() < new_last_row) {
      common::BookmarkRow row;
      for (int k = 0; k < common::sort_order_count; ++k) {
        const int tail = marks_.tail(SortOrder(k));
        row[size_t(k)] = {int16_t(tail), tail == -1 ? std::string() : key_of(tail, SortOrder(k))};
      }
      marks_.rows.push_back(row);
    }
  }
  if (new_last_row < 0) {
    marks_.rows.clear();
    return;
  }
  for (int k = 0; k < common::sort_order_count; ++k) {
    const SortOrder o = SortOrder(k);
    if (!changes[size_t(k)].touched) continue;
    for (int j = std::max(changes[size_t(k)].first_row_to_shift, 0); j <= old_last; ++j) {
      common::Bookmark& m = marks_.mark(j, o);
      const Record b = read(m.record);
      const int to = move == ChainMove::link ? prev_of(b, o) : next_of(b, o);
      if (to == -1) continue;
      m = {int16_t(to), key_of(to, o)};
    }
  }
  marks_.rows.resize(size_t(new_last_row) + 1);
}

std::vector<int> SortChains::walk(SortOrder o) {
  refresh_file_size();
  std::vector<int> out;
  const size_t limit = size_t(file_records_ / 2);
  for (int at = marks_.head(o); at != -1; at = next_of(read(at), o)) {
    if (out.size() >= limit) common::damaged_file();
    out.push_back(at);
  }
  return out;
}

}  // namespace maintenance
