#include "common/decoded_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Sum {
  int total = 0;
};
struct Count {
  size_t n = 0;
};

std::shared_ptr<const Sum> sum_of(const Bytes& bytes) {
  auto s = std::make_shared<Sum>();
  for (uint8_t b : bytes) s->total += b;
  return s;
}

// A decoding is found only for the same file, the same type and the very
// same bytes: one byte changed anywhere, a byte more or less, another file
// or another type finds nothing.
TEST(DecodedFiles, FoundOnlyForTheVerySameBytes) {
  Bytes bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  const auto kept = sum_of(bytes);
  common::keep_decoded("C:T-KEEP01.J", bytes, kept);
  EXPECT_EQ(common::find_decoded<Sum>("C:T-KEEP01.J", bytes), kept);

  struct Case {
    const char* what;
    std::string file;
    Bytes bytes;
  };
  Bytes first = bytes, last = bytes, shorter = bytes, longer = bytes;
  first.front() ^= 1;
  last.back() ^= 0x80;
  shorter.pop_back();
  longer.push_back(0);
  const std::vector<Case> misses = {{"first byte changed", "C:T-KEEP01.J", first},
                                    {"last byte changed", "C:T-KEEP01.J", last},
                                    {"a byte less", "C:T-KEEP01.J", shorter},
                                    {"a byte more", "C:T-KEEP01.J", longer},
                                    {"no bytes", "C:T-KEEP01.J", {}},
                                    {"another file", "C:T-KEEP02.J", bytes}};
  for (const Case& c : misses) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(common::find_decoded<Sum>(c.file, c.bytes), nullptr);
  }
  EXPECT_EQ(common::find_decoded<Count>("C:T-KEEP01.J", bytes), nullptr);
}

// Keeping again for a file replaces what was kept; the oldest decodings go
// when more files are kept, the ones found lately stay.
TEST(DecodedFiles, KeptAgainReplacesAndTheOldestGo) {
  const Bytes a{1, 2, 3}, b{4, 5, 6};
  common::keep_decoded("C:T-KEEP03.J", a, sum_of(a));
  common::keep_decoded("C:T-KEEP03.J", b, sum_of(b));
  EXPECT_EQ(common::find_decoded<Sum>("C:T-KEEP03.J", a), nullptr);
  ASSERT_NE(common::find_decoded<Sum>("C:T-KEEP03.J", b), nullptr);
  EXPECT_EQ(common::find_decoded<Sum>("C:T-KEEP03.J", b)->total, 15);

  const Bytes x{9};
  common::keep_decoded("C:T-KEEP04.X", x, sum_of(x));
  for (int f = 0; f < 3; ++f) {
    EXPECT_NE(common::find_decoded<Sum>("C:T-KEEP03.J", b), nullptr);  // found: stays
    common::keep_decoded("C:T-OTHER" + std::to_string(f), x, sum_of(x));
  }
  EXPECT_NE(common::find_decoded<Sum>("C:T-KEEP03.J", b), nullptr);
  EXPECT_EQ(common::find_decoded<Sum>("C:T-KEEP04.X", x), nullptr);
}

}  // namespace
