// Arbitrary bytes as a file read for sequential input, by line, number and
// string reads in an order the bytes choose. Every read either gives a value
// (or 6 for a number beyond the run-time's range) or raises 62: no read runs past the data (nothing behind
// the first 1Ah, no more values than bytes), a file used up stays used up, and reading by lines alone gives
// back the lines exactly as they lie in the file.
//
// The file lies in a folder in memory (/dev/shm when there is one) and is
// written directly, so a run costs no disk flush.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/dos.h"
#include "platform/errors.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

fs::path scratch_folder(std::string_view name) {
  const fs::path shm = "/dev/shm";
  std::error_code ec;
  const fs::path base = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
  const fs::path folder = base / (std::string(name) + "_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return folder;
}

struct Bench {
  fs::path folder = scratch_folder("sequential_input_fuzz");
  plat::Dos dos;
  Bench() {
    plat::Drive d;
    d.letter = 'C';
    d.kind = plat::DriveKind::fixed;
    d.folder = folder;
    dos.add_drive(d);
    dos.set_current_drive('C');
  }
  ~Bench() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  void put(std::string_view bytes) {
    std::ofstream out(folder / "SEQ.TXT", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
};

// The lines of the data as line input gives them: up to CR LF, CR or LF; a
// last line without its end is a line too.
std::vector<std::string> lines_of(std::string_view data) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < data.size()) {
    const size_t start = i;
    while (i < data.size() && data[i] != '\r' && data[i] != '\n') ++i;
    out.emplace_back(data.substr(start, i - start));
    if (i < data.size() && data[i] == '\r') {
      ++i;
      if (i < data.size() && data[i] == '\n') ++i;
    } else if (i < data.size()) {
      ++i;
    }
  }
  return out;
}

// Runs one read; 0 when it gave a value, else the error number.
template <class F>
int attempt(F&& f) {
  try {
    f();
    return 0;
  } catch (const plat::RuntimeError& e) {
    return e.code;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static Bench bench;
  plat::Dos& dos = bench.dos;
  const std::string_view raw(reinterpret_cast<const char*>(bytes), size);
  const std::string_view data = raw.substr(0, raw.find('\x1A'));
  bench.put(raw);

  // Lines alone: exactly the lines of the data, then 62.
  dos.open(1, "C:SEQ.TXT", plat::FileMode::input);
  std::vector<std::string> got;
  for (;;) {
    check(got.size() <= data.size());
    const bool at_end = dos.eof(1);
    std::string line;
    const int code = attempt([&] { line = dos.line_input(1); });
    check(at_end == (code != 0));
    if (code != 0) {
      check(code == plat::err::input_past_end);
      break;
    }
    got.push_back(line);
  }
  check(got == lines_of(data));
  dos.close(1);

  // Reads of every kind in an order the bytes give. Each value takes at
  // least one byte, so the data ends them; past the end every read is 62.
  dos.open(1, "C:SEQ.TXT", plat::FileMode::input);
  size_t values = 0;
  size_t characters = 0;
  int ended_at = -1;
  for (int step = 0; step < int(data.size()) + 4; ++step) {
    const int kind = size == 0 ? step % 3 : (bytes[size_t(step) % size] + step) % 3;
    const bool at_end = dos.eof(1);
    int code = 0;
    switch (kind) {
      case 0:
        code = attempt([&] {
          const std::string line = dos.line_input(1);
          check(line.find_first_of("\r\n\x1A") == std::string::npos);
          characters += line.size();
        });
        break;
      case 1:
        code = attempt([&] {
          const double v = dos.input_number(1);
          check(v == v);
        });
        break;
      default:
        code = attempt([&] {
          const std::string item = dos.input_string(1);
          check(item.find('\x1A') == std::string::npos);
          characters += item.size();
        });
        break;
    }
    if (at_end) check(code == plat::err::input_past_end);
    // A number beyond the run-time's range is 6, the item read all the same.
    if (code == plat::err::overflow && kind == 1) code = 0;
    if (code != 0) {
      check(code == plat::err::input_past_end);
      check(dos.eof(1));
      if (ended_at < 0) ended_at = step;
      // Two more reads of other kinds show the end stays; more would only
      // cost time.
      if (step - ended_at >= 2) break;
      continue;
    }
    // A value after the end was reached: the read went past the data.
    check(ended_at < 0);
    ++values;
    check(values <= data.size() && characters <= data.size());
  }
  check(ended_at >= 0);
  dos.close(1);
  return 0;
}
