// What a program decoded from a file, kept for the next program that reads
// the very same bytes.
//
// The programs of a queue run one after the other, each a new instance, and
// several read the same file: the posting's three programs the journal, all
// of them the ledger index. Each still reads the file (nothing is assumed
// about it), but when its bytes equal, byte for byte, the bytes a program
// before it decoded and kept, it takes that decoding instead of making it
// again, and can take the kept bytes instead of a copy of its own. A file
// changed in between, by whatever program, by a redo log's replay or by
// hand, reads as other bytes and is decoded anew, so what is found is always
// what the program would have made itself.
//
// This is the one place where decodings are kept across programs: a program
// keeps no cache of its own for another program. What is kept is immutable
// and lives in the machine's store (plat::DecodedStore) for the session,
// the last few decodings only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/decoded_store.h"
#include "platform/runtime.h"

namespace common {

using KeptBytes = plat::DecodedStore::Bytes;

// The T kept for `file` as the decoding of exactly `bytes`; null when none.
template <class T>
std::shared_ptr<const T> find_decoded(plat::Runtime& rt, std::string_view file,
                                      std::span<const uint8_t> bytes) {
  return std::static_pointer_cast<const T>(rt.decoded_store().find(file, typeid(T), bytes));
}

// Keeps `value` as the decoding of `bytes` (what the file holds now, as read
// or as just written whole) in place of the T kept for `file` before. `value`
// must depend on nothing but those bytes.
template <class T>
void keep_decoded(plat::Runtime& rt, std::string_view file, std::vector<uint8_t> bytes,
                  std::shared_ptr<const T> value) {
  rt.decoded_store().keep(file, typeid(T), std::make_shared<const std::vector<uint8_t>>(std::move(bytes)),
                          std::move(value));
}

// The first `size` bytes of `file`, which `read(offset, out)` reads in
// pieces of at most `piece` bytes. When they are the bytes something was
// kept for, these kept bytes are handed back: the file is read through one
// piece of memory and compared, and no copy of it is made. Otherwise the
// bytes as read.
KeptBytes read_as_kept(plat::Runtime& rt, std::string_view file, size_t size, size_t piece,
                       const std::function<void(size_t offset, std::span<uint8_t> out)>& read);

}  // namespace common
