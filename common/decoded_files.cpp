#include "common/decoded_files.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace common::decoded_files {
namespace {

// A journal, a ledger index and what a queue run reads besides.
constexpr size_t kept_at_most = 4;

struct Kept {
  std::string file;
  std::type_index type;
  std::vector<uint8_t> bytes;
  std::shared_ptr<const void> value;
};

// The most recently kept or found last.
std::vector<Kept>& store() {
  thread_local std::vector<Kept> kept;
  return kept;
}

}  // namespace

std::shared_ptr<const void> find(std::string_view file, std::type_index type,
                                 std::span<const uint8_t> bytes) {
  std::vector<Kept>& kept = store();
  const auto hit = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
    return k.type == type && k.file == file && k.bytes.size() == bytes.size() &&
           (bytes.empty() || std::memcmp(k.bytes.data(), bytes.data(), bytes.size()) == 0);
  });
  if (hit == kept.end()) return nullptr;
  std::rotate(hit, hit + 1, kept.end());
  return kept.back().value;
}

void keep(std::string_view file, std::type_index type, std::vector<uint8_t> bytes,
          std::shared_ptr<const void> value) {
  std::vector<Kept>& kept = store();
  std::erase_if(kept, [&](const Kept& k) { return k.type == type && k.file == file; });
  if (kept.size() >= kept_at_most) kept.erase(kept.begin());
  kept.push_back({std::string(file), type, std::move(bytes), std::move(value)});
}

}  // namespace common::decoded_files
