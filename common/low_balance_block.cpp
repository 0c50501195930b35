/*
 * Keeps a list of vendor and item pairs in shared block 6, while the number of valid entries lives
 * apart in the session block. Writing fills the block and then sets that count; reading takes the
 * count first and then that many entries; clearing resets only session fields. Callers get the
 * block from the find or allocate functions, which return nothing when the block directory is too
 * short, so the result must be tested before use.
 */
#include "common/low_balance_block.h"

#include <algorithm>

#include "common/hand_in_block.h"
#include "launcher/shared_memory.h"
#include "platform/errors.h"

namespace common {

namespace {

void check_entry(int i) {
  if (i < 0 || i >= low_balance_capacity) plat::raise(plat::err::illegal_function_call);
}

}  // namespace

LowBalanceEntry LowBalanceBlock::entry(int i) const {
  check_entry(i);
  // Entry 3, for example, starts at byte 12: its vendor key is at 12 and its item number at 14.
  const int n = low_balance_entry_size * i;
  return LowBalanceEntry{int16_t(v_.word(n)), int16_t(v_.word(n + 2))};
}

void LowBalanceBlock::set_entry(int i, LowBalanceEntry e) const {
  check_entry(i);
  const int n = low_balance_entry_size * i;
  v_.set_word(n, uint16_t(e.vendor_key));
  v_.set_word(n + 2, uint16_t(e.item_number));
}

int write_pending_list(const LowBalanceBlock& block, const launcher::SessionBlock& session,
                       std::span<const LowBalanceEntry> entries) {
  const int count = int(std::min(entries.size(), size_t(low_balance_capacity)));
  for (int i = 0; i < count; ++i) block.set_entry(i, entries[size_t(i)]);
  // The count is stored after the entries it covers, and it is the cut count, so a reader never
  // goes past entry 999.
  session.set_low_balance_count(uint16_t(count));
  return count;
}

std::vector<LowBalanceEntry> read_pending_list(const LowBalanceBlock& block,
                                               const launcher::SessionBlock& session) {
  const int count = std::min<int>(session.low_balance_count(), low_balance_capacity);
  std::vector<LowBalanceEntry> out;
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i) out.push_back(block.entry(i));
  return out;
}

void clear_pending_list(const launcher::SessionBlock& session) {
  // The entries' bytes stay in the block; a count of 0 alone makes the list empty.
  session.set_low_balance_count(0);
  session.set_option_byte(po_option_none);
}

std::optional<LowBalanceBlock> find_low_balance_block(const launcher::LauncherArea& area) {
  const launcher::SharedMemory shared(area);
  if (shared.block_count() < low_balance_block_number) return std::nullopt;
  return LowBalanceBlock(area.memory(), area.segment(), shared.block_address(low_balance_block_number));
}

std::optional<LowBalanceBlock> find_low_balance_block(plat::Runtime& rt, const SharedContext& ctx) {
  return find_low_balance_block(shared_area(rt, ctx));
}

std::optional<LowBalanceBlock> allocate_low_balance_block(const launcher::LauncherArea& area) {
  launcher::SharedMemory shared(area);
  // Block 6 can only follow block 5, so five blocks must already exist.
  if (shared.block_count() < low_balance_block_number - 1) return std::nullopt;
  shared.allocate_block(low_balance_block_number, low_balance_block_size);
  return find_low_balance_block(area);
}

std::optional<LowBalanceBlock> allocate_low_balance_block(plat::Runtime& rt, const SharedContext& ctx) {
  return allocate_low_balance_block(shared_area(rt, ctx));
}

}  // namespace common
