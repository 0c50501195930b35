// What the programs of a session decoded from files, kept for the next
// program that reads the very same bytes (common/decoded_files.h). The
// machine owns it, so it lives as long as the session and no longer; each
// entry is a file's bytes and what was made of them, never changed after.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace plat {

class DecodedStore {
 public:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  // What was kept as the `type` decoding of exactly `bytes` of `file`; null
  // when none.
  std::shared_ptr<const void> find(std::string_view file, std::type_index type,
                                   std::span<const uint8_t> bytes);
  // Keeps `value` as the decoding of `bytes` in place of the one kept for
  // the same file and type before; the last few only.
  void keep(std::string_view file, std::type_index type, Bytes bytes, std::shared_ptr<const void> value);
  // The kept bytes of `file` that are `size` long (the last kept), or null.
  Bytes bytes_of(std::string_view file, std::size_t size) const;

 private:
  struct Kept {
    std::string file;
    std::type_index type;
    Bytes bytes;
    std::shared_ptr<const void> value;
  };
  std::vector<Kept> kept_;  // the most recently kept or found last
};

}  // namespace plat
