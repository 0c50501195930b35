// What the ledger posting prints of each journal entry: its line count and
// its folio, the print line of its posted lines without the amount. The
// sort phase reads every entry of the journal and makes them as it goes,
// then keeps them for the ledger posting that follows, as the decoding of
// the journal it leaves (common/decoded_files.h): a posting decodes the
// journal once. A ledger posting that finds nothing kept for the journal it
// reads makes those of an entry itself, when it first posts one of its
// lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/journal_file.h"

namespace posting {

class PostedEntries {
 public:
  // Room for the entries of a journal of `records_used` records; room made
  // at once for `expected_entries` of them.
  explicit PostedEntries(int records_used, int expected_entries = 0);

  // Adds `entry`, read from head record `head`; its place.
  int32_t add(const common::JournalEntryBuffer& entry, int head);
  // The place of the entry whose head is `head`; -1 when it is not held.
  int32_t place_of(int head) const {
    return head >= 0 && size_t(head) < place_of_head_.size() ? place_of_head_[size_t(head)] : -1;
  }
  int32_t lines(int32_t place) const { return entries_[size_t(place)].lines; }
  std::string_view folio(int32_t place) const {
    const Entry& e = entries_[size_t(place)];
    return std::string_view(folios_).substr(e.folio_at, e.folio_size);
  }

 private:
  // Eight bytes an entry, two a record: a journal holds at most 16,383
  // entries (each a head and a line at least), of at most 127 lines.
  struct Entry {
    uint32_t folio_at = 0;
    uint16_t folio_size = 0;
    uint8_t lines = 0;
  };
  std::vector<int16_t> place_of_head_;  // by record: the place in entries_, -1 none
  std::vector<Entry> entries_;
  std::string folios_;  // back to back
};

}  // namespace posting
