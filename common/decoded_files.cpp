#include "common/decoded_files.h"

#include <algorithm>
#include <cstring>

namespace common {

KeptBytes read_as_kept(plat::Runtime& rt, std::string_view file, size_t size, size_t piece,
                       const std::function<void(size_t offset, std::span<uint8_t> out)>& read) {
  const KeptBytes candidate = rt.decoded_store().bytes_of(file, size);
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
