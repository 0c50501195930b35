#include "common/decoded_files.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace common {
namespace {

// A journal, a ledger index and what a queue run reads besides.
constexpr size_t kept_at_most = 4;

struct Kept {
  std::string file;
  std::type_index type;
  KeptBytes bytes;
  std::shared_ptr<const void> value;
};

// The most recently kept or found last.
std::vector<Kept>& store() {
  thread_local std::vector<Kept> kept;
  return kept;
}

bool same_bytes(const std::vector<uint8_t>& kept, std::span<const uint8_t> bytes) {
  if (kept.size() != bytes.size()) return false;
  // The kept bytes themselves (handed out by read_as_kept) need no compare.
  return kept.data() == bytes.data() || bytes.empty() ||
         std::memcmp(kept.data(), bytes.data(), bytes.size()) == 0;
}

}  // namespace

namespace decoded_files {

std::shared_ptr<const void> find(std::string_view file, std::type_index type,
                                 std::span<const uint8_t> bytes) {
  std::vector<Kept>& kept = store();
  const auto hit = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
    return k.type == type && k.file == file && same_bytes(*k.bytes, bytes);
  });
  if (hit == kept.end()) return nullptr;
  std::rotate(hit, hit + 1, kept.end());
  return kept.back().value;
}

void keep(std::string_view file, std::type_index type, KeptBytes bytes, std::shared_ptr<const void> value) {
  std::vector<Kept>& kept = store();
  std::erase_if(kept, [&](const Kept& k) { return k.type == type && k.file == file; });
  if (kept.size() >= kept_at_most) kept.erase(kept.begin());
  kept.push_back({std::string(file), type, std::move(bytes), std::move(value)});
}

}  // namespace decoded_files

KeptBytes read_as_kept(std::string_view file, size_t size, size_t piece,
                       const std::function<void(size_t offset, std::span<uint8_t> out)>& read) {
  KeptBytes candidate;
  for (const Kept& k : store())
    if (k.file == file && k.bytes->size() == size) candidate = k.bytes;
  size_t same = 0;  // bytes read and found equal to the kept ones
  if (candidate && piece > 0 && size > 0) {
    std::vector<uint8_t> buffer(std::min(size, piece));
    while (same < size) {
      const auto out = std::span(buffer).first(std::min(piece, size - same));
      read(same, out);
      if (std::memcmp(out.data(), candidate->data() + same, out.size()) != 0) break;
      same += out.size();
    }
    if (same == size) return candidate;
  }
  // What was the same is taken from the kept bytes, the rest read.
  auto bytes = std::make_shared<std::vector<uint8_t>>(size);
  if (same > 0) std::memcpy(bytes->data(), candidate->data(), same);
  if (same < size || size == 0) read(same, std::span(*bytes).subspan(same));
  return bytes;
}

}  // namespace common
