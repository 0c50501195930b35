// Block 6 of the shared memory (4000 bytes): the pending low-balance list
// of the purchase-order program - the items chosen for reordering that are
// not yet in a purchase order. It survives the round trip through the
// forms program, so the program can go on with the next vendor.
//
// Entries of 4 bytes from the block's first byte, entry i (from 0) at bytes
// 4i to 4i + 3: the vendor key (the item's primary vendor number x 2) and
// the item number, both 16-bit integers. The number of entries is the
// session's low_balance_count (bytes 264-265); at most 1000 entries, which
// fill the block. Entries lie in ascending vendor key, those of one vendor
// in the order the user accepted them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/context.h"
#include "launcher/launcher_area.h"
#include "launcher/memory_view.h"
#include "launcher/session_block.h"

namespace common {

inline constexpr int low_balance_block_number = 6;
inline constexpr int low_balance_block_size = 4000;
inline constexpr int low_balance_entry_size = 4;
inline constexpr int low_balance_capacity = low_balance_block_size / low_balance_entry_size;  // 1000

// Session option byte (position 51) values the purchase-order program reads
// at its start.
inline constexpr uint8_t po_option_none = 0;
inline constexpr uint8_t po_option_by_hand = 1;       // the user chose to enter an order by hand
inline constexpr uint8_t po_option_pending_list = 2;  // go on with the pending list

struct LowBalanceEntry {
  int16_t vendor_key = 0;  // primary vendor number x 2
  int16_t item_number = 0;
  static int16_t key_of_vendor(int vendor_number) { return int16_t(2 * vendor_number); }
  int vendor_number() const { return vendor_key / 2; }
  bool operator==(const LowBalanceEntry&) const = default;
};

class LowBalanceBlock {
 public:
  // `address`: the block's first byte in `segment` (block 6's directory entry).
  LowBalanceBlock(plat::Memory& memory, uint16_t segment, uint16_t address) : v_(memory, segment, address) {}

  uint16_t address() const { return v_.base(); }
  // Byte n (0..3999) of the block.
  uint8_t byte(int n) const { return v_.byte(n); }

  // Entry i (0..999); any other i is error 5.
  LowBalanceEntry entry(int i) const;
  void set_entry(int i, LowBalanceEntry e) const;

 private:
  launcher::MemoryView v_;
};

// Writes the pending list: the entries into the block and their count into
// session bytes 264 (low) and 265 (high). More than 1000 entries would run
// past the block's end into the memory below it: only the first 1000 are
// kept. Returns the count stored.
int write_pending_list(const LowBalanceBlock& block, const launcher::SessionBlock& session,
                       std::span<const LowBalanceEntry> entries);
// The count from the session, then that many entries. A count above 1000
// (nothing the writer leaves) reads 1000 entries.
std::vector<LowBalanceEntry> read_pending_list(const LowBalanceBlock& block,
                                               const launcher::SessionBlock& session);
// What the purchase-order program does whenever it ends: no pending list,
// no option.
void clear_pending_list(const launcher::SessionBlock& session);

// Block 6 through the block directory; none while the directory holds
// fewer than six blocks.
std::optional<LowBalanceBlock> find_low_balance_block(const launcher::LauncherArea& area);
std::optional<LowBalanceBlock> find_low_balance_block(plat::Runtime& rt, const SharedContext& ctx);
// Asks for block 6 of 4000 bytes (after block 5): made only when the
// directory holds fewer than six blocks; with fewer than five the new block
// would not be block 6, so nothing is made and none comes back.
std::optional<LowBalanceBlock> allocate_low_balance_block(const launcher::LauncherArea& area);
std::optional<LowBalanceBlock> allocate_low_balance_block(plat::Runtime& rt, const SharedContext& ctx);

}  // namespace common
