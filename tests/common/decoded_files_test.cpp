#include "common/decoded_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/runtime.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The session's store of decodings, as a program reaches it.
class DecodedFiles : public ::testing::Test {
 protected:
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "TEST"};
};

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
TEST_F(DecodedFiles, FoundOnlyForTheVerySameBytes) {
  Bytes bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  const auto kept = sum_of(bytes);
  common::keep_decoded(rt, "C:T-KEEP01.J", bytes, kept);
  EXPECT_EQ(common::find_decoded<Sum>(rt, "C:T-KEEP01.J", bytes), kept);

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
    EXPECT_EQ(common::find_decoded<Sum>(rt, c.file, c.bytes), nullptr);
  }
  EXPECT_EQ(common::find_decoded<Count>(rt, "C:T-KEEP01.J", bytes), nullptr);
}

// Keeping again for a file replaces what was kept; the oldest decodings go
// when more files are kept, the ones found lately stay.
TEST_F(DecodedFiles, KeptAgainReplacesAndTheOldestGo) {
  const Bytes a{1, 2, 3}, b{4, 5, 6};
  common::keep_decoded(rt, "C:T-KEEP03.J", a, sum_of(a));
  common::keep_decoded(rt, "C:T-KEEP03.J", b, sum_of(b));
  EXPECT_EQ(common::find_decoded<Sum>(rt, "C:T-KEEP03.J", a), nullptr);
  ASSERT_NE(common::find_decoded<Sum>(rt, "C:T-KEEP03.J", b), nullptr);
  EXPECT_EQ(common::find_decoded<Sum>(rt, "C:T-KEEP03.J", b)->total, 15);

  const Bytes x{9};
  common::keep_decoded(rt, "C:T-KEEP04.X", x, sum_of(x));
  for (int f = 0; f < 3; ++f) {
    EXPECT_NE(common::find_decoded<Sum>(rt, "C:T-KEEP03.J", b), nullptr);  // found: stays
    common::keep_decoded(rt, "C:T-OTHER" + std::to_string(f), x, sum_of(x));
  }
  EXPECT_NE(common::find_decoded<Sum>(rt, "C:T-KEEP03.J", b), nullptr);
  EXPECT_EQ(common::find_decoded<Sum>(rt, "C:T-KEEP04.X", x), nullptr);
}

// A file read as kept hands back the kept bytes themselves when it holds
// them, and what it holds otherwise, wherever the difference lies; every
// read stays within the pieces asked for.
TEST_F(DecodedFiles, ReadAsKeptGivesTheKeptBytesOnlyWhenTheFileHoldsThem) {
  Bytes kept(10000);
  for (size_t i = 0; i < kept.size(); ++i) kept[i] = uint8_t(i * 13 + 1);
  struct Case {
    const char* what;
    std::string file;
    std::vector<size_t> changed;  // bytes of the file that differ from the kept ones
    bool kept_handed_back;
  };
  const std::vector<Case> cases = {{"the same bytes", "C:T-READ01.J", {}, true},
                                   {"the first byte", "C:T-READ01.J", {0}, false},
                                   {"a byte of a middle piece", "C:T-READ01.J", {4500}, false},
                                   {"the last byte", "C:T-READ01.J", {9999}, false},
                                   {"another file", "C:T-READ02.J", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    common::keep_decoded(rt, "C:T-READ01.J", kept, sum_of(kept));
    Bytes file = kept;
    for (size_t at : c.changed) file[at] ^= 0x40;
    size_t largest_read = 0;
    const auto read = [&](size_t offset, std::span<uint8_t> out) {
      largest_read = std::max(largest_read, out.size());
      std::copy_n(file.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
    };
    const common::KeptBytes got = common::read_as_kept(rt, c.file, file.size(), 1000, read);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, file);
    // The kept bytes themselves come back each time, read through pieces;
    // bytes read are a room of their own each time.
    EXPECT_EQ(common::read_as_kept(rt, c.file, file.size(), 1000, read) == got, c.kept_handed_back);
    if (c.kept_handed_back) {
      EXPECT_EQ(largest_read, 1000u);
    }
  }
  // Nothing to read: the reader is still asked once (an unopened file fails).
  int reads = 0;
  const common::KeptBytes none =
      common::read_as_kept(rt, "C:T-READ03.J", 0, 1000, [&](size_t, std::span<uint8_t>) { ++reads; });
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(reads, 1);
}

}  // namespace
