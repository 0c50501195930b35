// DOS 8.3 names. A name that DOS would refuse, a path separator, a dot
// name or a device name is error 64, so that no typed name can ever leave
// its drive's folder on the host.
#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "platform/errors.h"
#include "platform/host_files.h"

namespace plat::dosname {
namespace {

constexpr std::size_t base_length = 8;
constexpr std::size_t ext_length = 3;

// The device names DOS reserves, whatever extension follows them.
constexpr std::array<std::string_view, 12> device_names = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                                           "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

// Characters DOS allows in a file name: letters, digits, the punctuation
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ and the codes 80h..FFh.
bool allowed(unsigned char c, bool wildcards) {
  if (c >= 0x80) return true;
  if (c < 0x21 || c == 0x7F) return false;  // control characters and the blank
  switch (c) {
    case '"':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case '\\':
    case ']':
    case '|':
    case '.':
      return false;
    case '?':
    case '*':
      return wildcards;
    default:
      return true;
  }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool is_device(std::string_view base) {
  for (auto d : device_names)
    if (base == d) return true;
  return false;
}

std::string_view trimmed_end(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One part of a name: every character allowed, upper-cased, cut to its length.
std::string checked_part(std::string_view part, std::size_t length, bool wildcards) {
  std::string out;
  for (char c : part) {
    if (!allowed(static_cast<unsigned char>(c), wildcards)) raise(err::bad_file_name);
    if (out.size() < length) out.push_back(upper(c));
  }
  return out;
}

// A part padded with blanks to its full length, * expanded to ?.
std::string padded(std::string_view part, std::size_t length, bool pattern) {
  std::string out;
  for (char c : part) {
    if (pattern && c == '*') {
      out.resize(length, '?');
      return out;
    }
    out.push_back(c);
  }
  out.resize(length, ' ');
  return out;
}

}  // namespace

Parts split(std::string_view text, char current, bool wildcards) {
  Parts p;
  std::string_view rest = trimmed(text);
  if (rest.size() >= 2 && rest[1] == ':') {
    const char d = upper(rest[0]);
    if (d < 'A' || d > 'Z') raise(err::bad_file_name);
    p.drive = d;
    rest.remove_prefix(2);
  } else {
    p.drive = upper(current);
  }
  const auto dot = rest.find('.');
  // A directory entry pads both parts with blanks, so blanks at the end of
  // a part are no part of the name ("AB .DAT" is "AB.DAT").
  const std::string_view base = trimmed_end(rest.substr(0, dot));
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : trimmed_end(rest.substr(dot + 1));
  // An empty name part also refuses "." and ".."; a second dot is refused
  // by the character check of the extension.
  if (base.empty()) raise(err::bad_file_name);
  p.base = checked_part(base, base_length, wildcards);
  p.ext = checked_part(ext, ext_length, wildcards);
  if (is_device(p.base)) raise(err::bad_file_name);
  return p;
}

std::string visible_name(std::string_view host_name) {
  const auto dot = host_name.find('.');
  const std::string_view base = host_name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : host_name.substr(dot + 1);
  if (base.empty() || base.size() > base_length || ext.size() > ext_length) return {};
  if (dot != std::string_view::npos && ext.empty()) return {};  // "NAME." is no DOS name
  for (char c : host_name)
    if (c != '.' && !allowed(static_cast<unsigned char>(c), false)) return {};
  if (ext.find('.') != std::string_view::npos) return {};
  std::string out;
  for (char c : base) out.push_back(upper(c));
  if (is_device(out)) return {};
  if (!ext.empty()) {
    out.push_back('.');
    for (char c : ext) out.push_back(upper(c));
  }
  return out;
}

bool matches(const Parts& pattern, std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  const std::string want = padded(pattern.base, base_length, true) + padded(pattern.ext, ext_length, true);
  const std::string have = padded(base, base_length, false) + padded(ext, ext_length, false);
  for (std::size_t i = 0; i < want.size(); ++i)
    if (want[i] != '?' && want[i] != have[i]) return false;
  return true;
}

std::map<std::string, std::string> visible_files(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    // A folder gone has no files (the drive is then not ready); any other
    // refusal is not an empty folder, and says so.
    if (errno == ENOENT || errno == ENOTDIR) return out;
    raise(host::error_number(errno));
  }
  const int dir_fd = ::dirfd(dir);
  // The entries' names straight from the folder: a regular file as the
  // folder tells its type, a link or an entry of unknown type looked at
  // (a link counts as what it points to).
  int failed = 0;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (e == nullptr) {
      failed = errno;  // 0 at the folder's end
      break;
    }
    const std::string host = e->d_name;
    const std::string name = visible_name(host);
    if (name.empty()) continue;
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st {};
      regular = ::fstatat(dir_fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (!regular) continue;
    auto [pos, inserted] = out.emplace(name, host);
    if (!inserted && host == name) pos->second = host;
  }
  ::closedir(dir);
  if (failed != 0) raise(host::error_number(failed));
  return out;
}

}  // namespace plat::dosname
