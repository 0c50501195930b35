// A headless machine with a Runtime for tests of the company files: raw file
// bytes in and out, and the text of a file as written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "platform/runtime.h"

namespace testing_files {

using Bytes = std::vector<uint8_t>;

inline constexpr std::string_view prefix = "C:I-TEST";

struct CompanyFiles : ::testing::Test {
  plat::ProgramTable programs;
  plat::HeadlessMachine hm{programs};
  plat::Runtime rt{hm.machine(), "TEST"};

  static std::string name(std::string_view extension) { return std::string(prefix) + std::string(extension); }
  Bytes file(std::string_view extension) { return hm.dos().read_all(name(extension)); }
  std::string text(std::string_view extension) {
    Bytes b = file(extension);
    return std::string(b.begin(), b.end());
  }
  void put_text(std::string_view extension, std::string_view text) {
    hm.dos().write_all(name(extension), Bytes(text.begin(), text.end()));
  }
  void put_file(std::string_view extension, const Bytes& bytes) {
    hm.dos().write_all(name(extension), bytes);
  }
  bool exists(std::string_view extension) { return hm.dos().exists(name(extension)); }
  template <class F>
  int trap(F&& f) {
    return rt.trap(std::forward<F>(f));
  }
};

// Lines joined with CR LF, each line ended.
inline std::string lines(std::initializer_list<std::string_view> ls) {
  std::string out;
  for (std::string_view l : ls) {
    out += l;
    out += "\r\n";
  }
  return out;
}

}  // namespace testing_files
