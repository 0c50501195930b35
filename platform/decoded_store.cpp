/*
 * Keeps a short list of decoded values ordered by last use: a lookup moves its hit to the back,
 * and storing into a full list drops the front entry.
 */
#include "platform/decoded_store.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

// A journal, a ledger index and what a queue run reads besides.
constexpr std::size_t kept_at_most = 4;

bool same_bytes(const std::vector<uint8_t>& kept, std::span<const uint8_t> bytes) {
  // Equal sizes must be settled first, since memcmp reads bytes.size() bytes from both buffers.
  if (kept.size() != bytes.size()) return false;
  // The kept bytes themselves (handed out to be read) need no compare.
  return kept.data() == bytes.data() || bytes.empty() ||
         std::memcmp(kept.data(), bytes.data(), bytes.size()) == 0;
}

}  // namespace

std::shared_ptr<const void> DecodedStore::find(std::string_view file, std::type_index type,
                                               std::span<const uint8_t> bytes) {
  const auto hit = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) {
    return k.type == type && k.file == file && same_bytes(*k.bytes, bytes);
  });
  if (hit == kept_.end()) return nullptr;
  // A, B, C with a hit on A becomes B, C, A, so the value is then taken from the back, not through
  // `hit`.
  std::rotate(hit, hit + 1, kept_.end());
  return kept_.back().value;
}

void DecodedStore::keep(std::string_view file, std::type_index type, Bytes bytes,
                        std::shared_ptr<const void> value) {
  // Erasing first means replacing an entry in a full list evicts no other.
  std::erase_if(kept_, [&](const Kept& k) { return k.type == type && k.file == file; });
  if (kept_.size() >= kept_at_most) kept_.erase(kept_.begin());
  kept_.push_back({std::string(file), type, std::move(bytes), std::move(value)});
}

DecodedStore::Bytes DecodedStore::bytes_of(std::string_view file, std::size_t size) const {
  Bytes found;
  // No early exit: a later, more recently used match overwrites an earlier one.
  for (const Kept& k : kept_)
    if (k.file == file && k.bytes->size() == size) found = k.bytes;
  return found;
}

}  // namespace plat
