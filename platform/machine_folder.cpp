// The machine folder's settings file. One setting a line, a key and its
// values separated by blanks; a value with blanks is written in quotes.
//
//   drive C fixed C          letter, removable or fixed, folder (relative
//                            to the machine folder, or absolute), then
//                            options, as a DOS emulator's mount takes them:
//     read-only              a write-protected disk (every change is 70)
//     not-ready              a drive with no disk in it (every access is 71)
//     size=<n>[K|M]          the disk's size in bytes, KiB or MiB
//     free=<n>[K|M]          the free space writes may use, then 61
//   start C                  the drive the launcher starts from
//   printer PRINTER.PRN      printer sink file; "-" keeps the output in memory
//   serial SERIAL.OUT        serial sink file; "-" the same
//   memory_top A000          top of conventional memory, hexadecimal segment
//   profile model FC maker "" maker_at FE00:0010 video 3
//
// Empty lines and lines starting with # are comments.
#include "platform/machine_folder.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

// Splits a line into blank-separated tokens; "..." quotes a token, with \"
// \\ and \xHH inside. nullopt for an unterminated quote or a bad escape.
std::optional<std::vector<std::string>> tokens_of(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string tok;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          tok.push_back(c);
          continue;
        }
        if (i >= line.size()) return std::nullopt;
        const char e = line[i++];
        if (e == '"' || e == '\\') {
          tok.push_back(e);
        } else if (e == 'x' && i + 1 < line.size() && hex(line[i]) >= 0 && hex(line[i + 1]) >= 0) {
          tok.push_back(char(hex(line[i]) * 16 + hex(line[i + 1])));
          i += 2;
        } else {
          return std::nullopt;
        }
      }
      if (!closed) return std::nullopt;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        tok.push_back(line[i++]);
    }
    out.push_back(std::move(tok));
  }
  return out;
}

std::string quoted(const std::string& s) {
  bool plain = !s.empty() && s != "-";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c >= 0x7F || c == '"' || c == '\\' || c == '#') plain = false;
  }
  if (plain) return s;
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < ' ' || c >= 0x7F) {
      char buf[8] = {};
      std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(c));
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::optional<unsigned> hex_number(const std::string& s, unsigned max) {
  if (s.empty() || s.size() > 8) return std::nullopt;
  unsigned v = 0;
  for (char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    v = v * 16 + unsigned(d);
  }
  if (v > max) return std::nullopt;
  return v;
}

std::string hex_text(unsigned v, int width) {
  char buf[16] = {};
  std::snprintf(buf, sizeof buf, "%0*X", width, v);
  return buf;
}

std::optional<char> drive_letter(const std::string& s) {
  if (s.size() != 1) return std::nullopt;
  char c = s[0];
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return std::nullopt;
  return c;
}

fs::path resolved(const fs::path& folder, const std::string& value) {
  const fs::path p(value);
  return p.is_absolute() ? p : folder / p;
}

// A path as the settings file holds it: relative when it lies inside the
// machine folder, so that the folder can be moved as a whole.
std::string stored(const fs::path& folder, const fs::path& p) {
  if (p.empty()) return "-";
  const fs::path rel = p.lexically_normal().lexically_relative(folder.lexically_normal());
  if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  return p.generic_string();
}

// Applies one line's tokens; an empty return means it was taken.
// A byte count with an optional K or M: "1440K", "1M", "512".
std::optional<int64_t> byte_count(const std::string& s) {
  if (s.empty()) return std::nullopt;
  int64_t unit = 1;
  std::string digits = s;
  if (digits.back() == 'K' || digits.back() == 'k') unit = 1024;
  if (digits.back() == 'M' || digits.back() == 'm') unit = 1024 * 1024;
  if (unit != 1) digits.pop_back();
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v * unit;
}

// A drive's options after its folder; empty when they were all taken.
std::string drive_options(const std::vector<std::string>& t, Drive& d) {
  for (std::size_t i = 4; i < t.size(); ++i) {
    const std::string& o = t[i];
    if (o == "read-only") {
      d.faults.write_protected = true;
    } else if (o == "not-ready") {
      d.faults.not_ready = true;
    } else if (o.starts_with("size=") || o.starts_with("free=")) {
      const auto n = byte_count(o.substr(5));
      if (!n) return "\"" + o + "\" needs a number of bytes, with K or M";
      (o[0] == 's' ? d.size_bytes : d.free_bytes) = *n;
    } else {
      return "unknown drive option \"" + o + "\" (read-only, not-ready, size=, free=)";
    }
  }
  return {};
}

std::string apply(const fs::path& folder, const std::vector<std::string>& t, MachineSettings& s) {
  const std::string& key = t[0];
  if (key == "drive") {
    if (t.size() < 4) return "\"drive\" needs a letter, a kind and a folder";
    const auto letter = drive_letter(t[1]);
    if (!letter) return "bad drive letter \"" + t[1] + "\"";
    if (t[2] != "fixed" && t[2] != "removable") return "drive kind must be fixed or removable";
    for (const auto& d : s.drives)
      if (d.letter == *letter) return std::string("drive ") + *letter + ": given twice";
    Drive d;
    d.letter = *letter;
    d.kind = t[2] == "fixed" ? DriveKind::fixed : DriveKind::removable;
    d.folder = resolved(folder, t[3]);
    if (std::string problem = drive_options(t, d); !problem.empty()) return problem;
    s.drives.push_back(d);
    return {};
  }
  if (key == "start") {
    const auto letter = t.size() == 2 ? drive_letter(t[1]) : std::nullopt;
    if (!letter) return "\"start\" needs one drive letter";
    s.start_drive = *letter;
    return {};
  }
  if (key == "printer" || key == "serial") {
    if (t.size() != 2) return "\"" + key + "\" needs one file name or -";
    auto& target = key == "printer" ? s.printer_file : s.serial_file;
    target = t[1] == "-" ? fs::path{} : resolved(folder, t[1]);
    return {};
  }
  if (key == "memory_top") {
    const auto v = t.size() == 2 ? hex_number(t[1], 0xFFFF) : std::nullopt;
    if (!v || *v == 0) return "\"memory_top\" needs a hexadecimal segment";
    s.memory_top = uint16_t(*v);
    return {};
  }
  if (key == "profile") {
    if (t.size() % 2 != 1) return "\"profile\" needs pairs of a name and a value";
    for (std::size_t i = 1; i < t.size(); i += 2) {
      const std::string& name = t[i];
      const std::string& value = t[i + 1];
      if (name == "model") {
        const auto v = hex_number(value, 0xFF);
        if (!v) return "profile model must be a hexadecimal byte";
        s.profile.model_byte = uint8_t(*v);
      } else if (name == "maker") {
        s.profile.maker = value;
      } else if (name == "maker_at") {
        const auto colon = value.find(':');
        const auto seg =
            colon == std::string::npos ? std::nullopt : hex_number(value.substr(0, colon), 0xFFFF);
        const auto off =
            colon == std::string::npos ? std::nullopt : hex_number(value.substr(colon + 1), 0xFFFF);
        if (!seg || !off) return "profile maker_at must be segment:offset in hexadecimal";
        s.profile.maker_segment = uint16_t(*seg);
        s.profile.maker_offset = uint16_t(*off);
      } else if (name == "video") {
        if (value != "0" && value != "1" && value != "2" && value != "3" && value != "7")
          return "profile video must be mode 0, 1, 2, 3 or 7";
        s.profile.initial_video_mode = uint8_t(value[0] - '0');
      } else {
        return "unknown profile value \"" + name + "\"";
      }
    }
    return {};
  }
  return "unknown setting \"" + key + "\"";
}

std::string drive_options_text(const Drive& d) {
  std::string out;
  if (d.faults.write_protected) out += " read-only";
  if (d.faults.not_ready) out += " not-ready";
  if (d.size_bytes) out += " size=" + std::to_string(*d.size_bytes);
  if (d.free_bytes) out += " free=" + std::to_string(*d.free_bytes);
  return out;
}

}  // namespace

MachineSettings default_machine_settings(const fs::path& folder) {
  MachineSettings s;
  Drive c;
  c.letter = 'C';
  c.kind = DriveKind::fixed;
  c.folder = folder / "C";
  s.drives.push_back(c);
  s.start_drive = 'C';
  s.printer_file = folder / "PRINTER.PRN";
  s.serial_file = folder / "SERIAL.OUT";
  return s;
}

bool load_machine_settings(const fs::path& folder, MachineSettings& out, std::string& error) {
  const fs::path file = folder / settings_file_name;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  MachineSettings s;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const auto tokens = tokens_of(line);
    const std::string where = file.string() + " line " + std::to_string(number) + ": ";
    if (!tokens) {
      error = where + "unclosed quote or bad escape";
      return false;
    }
    if (tokens->empty() || (*tokens)[0].starts_with('#')) continue;
    const std::string problem = apply(folder, *tokens, s);
    if (!problem.empty()) {
      error = where + problem;
      return false;
    }
  }
  if (in.bad()) {
    error = "cannot read " + file.string();
    return false;
  }
  if (s.drives.empty()) {
    error = file.string() + ": no drives";
    return false;
  }
  bool start_found = false;
  for (const auto& d : s.drives) {
    std::error_code ec;
    if (!fs::is_directory(d.folder, ec)) {
      error = std::string("drive ") + d.letter + ": folder " + d.folder.string() + " not found";
      return false;
    }
    start_found = start_found || d.letter == s.start_drive;
  }
  if (!start_found) {
    error = file.string() + ": start drive " + s.start_drive + ": is not configured";
    return false;
  }
  out = std::move(s);
  return true;
}

bool save_machine_settings(const fs::path& folder, const MachineSettings& s, std::string& error) {
  std::ostringstream text;
  text << "# invctl machine settings\n";
  for (const auto& d : s.drives)
    text << "drive " << d.letter << ' ' << (d.kind == DriveKind::fixed ? "fixed" : "removable") << ' '
         << quoted(stored(folder, d.folder)) << drive_options_text(d) << '\n';
  text << "start " << s.start_drive << '\n';
  text << "printer " << (s.printer_file.empty() ? "-" : quoted(stored(folder, s.printer_file))) << '\n';
  text << "serial " << (s.serial_file.empty() ? "-" : quoted(stored(folder, s.serial_file))) << '\n';
  text << "memory_top " << hex_text(s.memory_top, 4) << '\n';
  text << "profile model " << hex_text(s.profile.model_byte, 2) << " maker " << quoted(s.profile.maker)
       << " maker_at " << hex_text(s.profile.maker_segment, 4) << ':' << hex_text(s.profile.maker_offset, 4)
       << " video " << int(s.profile.initial_video_mode) << '\n';

  // Written beside the old file and moved over it: a failed save keeps it.
  const fs::path file = folder / settings_file_name;
  const fs::path temp = folder / (std::string(settings_file_name) + ".new");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::string body = text.str();
    out.write(body.data(), std::streamsize(body.size()));
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      error = "cannot write " + file.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace plat
