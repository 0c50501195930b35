#include "posting/posted_entries.h"

#include <algorithm>

#include "posting/ledger_posting.h"

namespace posting {

PostedEntries::PostedEntries(int records_used) : place_of_head_(size_t(std::max(records_used, 0)) + 1, -1) {}

int32_t PostedEntries::add(const common::JournalEntryBuffer& entry, int head) {
  const size_t at = folios_.size();
  append_posted_line(entry, folios_);
  const auto place = int32_t(entries_.size());
  entries_.push_back({int32_t(entry.lines.size()), uint32_t(at), uint32_t(folios_.size() - at)});
  if (head >= 0 && size_t(head) < place_of_head_.size()) place_of_head_[size_t(head)] = place;
  return place;
}

}  // namespace posting
