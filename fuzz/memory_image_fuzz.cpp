// Arbitrary bytes as a memory-image file, loaded whole and as a joined
// piece into a program table and into emulated memory; the same bytes as a
// typed number for parse_number. Nothing may be written outside the target,
// and a refused image must leave the target untouched.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/memory_image.h"
#include "common/parse_number.h"
#include "platform/headless.h"
#include "platform/runtime.h"

namespace {

// The machine folder lies in memory (/dev/shm when there is one): every run
// rewrites the image file, and on a disk each rewrite would wait for a flush.
std::filesystem::path scratch_folder() {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code ec;
  const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
  return base / ("memory_image_fuzz_" + std::to_string(::getpid()));
}

struct Bench {
  std::filesystem::path folder = scratch_folder();
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs, {}, {}, folder};
  plat::Runtime rt{hm.machine(), "FUZZ"};
  ~Bench() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench bench_;  // one machine for the whole run
  Bench* bench = &bench_;
  plat::Runtime& rt = bench->rt;

  const double value = common::parse_number(std::string_view(reinterpret_cast<const char*>(data), size));
  check(value == value);  // never NaN

  bench->hm.dos().write_all("C:FUZZ.XX", std::span<const uint8_t>(data, size));
  constexpr size_t capacity = 300;
  constexpr uint8_t guard = 0xA5;
  for (const auto mode : {common::ImageLoad::whole, common::ImageLoad::skip_entry_0}) {
    std::vector<uint8_t> table(capacity + 16, guard);
    int32_t copied = -1;
    const int code = rt.trap([&] {
      copied = common::load_memory_image(rt, 1, "C:FUZZ.XX", std::span(table).first(capacity), mode);
    });
    check(!bench->hm.dos().is_open(1));
    for (size_t k = capacity; k < table.size(); ++k) check(table[k] == guard);
    if (code != 0) {
      for (size_t k = 0; k < capacity; ++k) check(table[k] == guard);
    } else {
      check(copied >= 0 && size_t(copied) <= capacity);
    }

    // Emulated memory: the bytes behind the target stay as they were.
    for (uint16_t k = 0; k < capacity + 16; ++k)
      bench->hm.memory().set_byte(0x3000, uint16_t(0x40 + k), guard);
    rt.trap([&] {
      common::load_memory_image(rt, 1, "C:FUZZ.XX", common::MemoryTarget{0x3000, 0x40, int32_t(capacity)},
                                mode);
    });
    for (uint16_t k = capacity; k < capacity + 16; ++k)
      check(bench->hm.memory().byte(0x3000, uint16_t(0x40 + k)) == guard);
  }
  return 0;
}
