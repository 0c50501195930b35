/*
 * Gathers the folios in one string while each entry keeps only offset, length and line count; a
 * table by head record leads back to an entry's place.
 */
#include "posting/posted_entries.h"

#include <algorithm>

#include "posting/ledger_posting.h"

namespace posting {

namespace {
// A folio is about as long as this: its text, code and reference end before
// column 44.
constexpr size_t folio_room = 40;
}  // namespace

PostedEntries::PostedEntries(int records_used, int expected_entries)
    : place_of_head_(size_t(std::max(records_used, 0)) + 1, -1) {
  // A count below 0 or above the records used is clamped, so it cannot inflate the reservation.
  const auto n = size_t(std::clamp(expected_entries, 0, std::max(records_used, 0)));
  entries_.reserve(n);
  folios_.reserve(n * folio_room);
}

int32_t PostedEntries::add(const common::JournalEntryBuffer& entry, int head) {
  const size_t at = folios_.size();
  append_posted_line(entry, folios_);
  const auto place = int32_t(entries_.size());
  entries_.push_back({uint32_t(at), uint16_t(std::min<size_t>(folios_.size() - at, UINT16_MAX)),
                      uint8_t(std::min<size_t>(entry.lines.size(), UINT8_MAX))});
  // A head outside the table, or a place above 32,767, is not recorded: the entry is kept, but
  // place_of answers -1 for that head.
  if (head >= 0 && size_t(head) < place_of_head_.size() && place <= INT16_MAX)
    place_of_head_[size_t(head)] = int16_t(place);
  return place;
}

}  // namespace posting
