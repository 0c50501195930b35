// Arbitrary bytes as a typed DOS file name. A name is either refused with
// 64 (not a DOS name) or 71 (drive absent), or accepted as an upper-case
// 8.3 name of a configured drive whose host path lies directly inside that
// drive's folder: no name may reach a parent folder, a sub-folder or an
// absolute host path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/errors.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Bench {
  fs::path root = fs::temp_directory_path() / "dos_name_fuzz";
  plat::Dos dos;
  Bench() {
    for (const char letter : {'A', 'C'}) {
      fs::create_directories(root / std::string(1, letter));
      plat::Drive d;
      d.letter = letter;
      d.kind = letter == 'A' ? plat::DriveKind::removable : plat::DriveKind::fixed;
      d.folder = root / std::string(1, letter);
      dos.add_drive(d);
    }
    dos.set_current_drive('C');
  }
};

bool valid_8_3(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (const char c : base + ext) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || c == '.' || c == '*' || c == '?' || b < 0x20) return false;
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

void check_inside(const Bench& bench, const plat::DosName& n) {
  check(n.drive == 'A' || n.drive == 'C');
  check(valid_8_3(n.name));
  const fs::path folder = bench.root / std::string(1, n.drive);
  const fs::path host = bench.dos.host_path(n).lexically_normal();
  check(host.parent_path() == folder.lexically_normal());
  check(host.filename() != "." && host.filename() != "..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench* bench = new Bench;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    check_inside(*bench, bench->dos.parse_name(text));
  } catch (const plat::RuntimeError& e) {
    check(e.code == plat::err::bad_file_name || e.code == plat::err::disk_not_ready);
  }
  // Search patterns go through the same split; what they accept is 8.3 too.
  try {
    const auto parts = plat::dosname::split(text, 'C', true);
    check(parts.drive >= 'A' && parts.drive <= 'Z');
    check(!parts.base.empty() && parts.base.size() <= 8 && parts.ext.size() <= 3);
    for (const char c : parts.base + parts.ext)
      check(c != '/' && c != '\\' && c != ':' && c != '.' && c != 0);
  } catch (const plat::RuntimeError& e) {
    check(e.code == plat::err::bad_file_name);
  }
  return 0;
}
