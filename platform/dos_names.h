// DOS 8.3 file names: checking a typed name, matching wildcard patterns,
// and deciding which host files a drive shows.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace plat::dosname {

// A typed name split into its parts, upper-cased and cut to 8.3.
struct Parts {
  char drive = 0;    // 'A'..'Z'
  std::string base;  // 1..8 characters (may hold ? and * in a pattern)
  std::string ext;   // 0..3 characters
  std::string joined() const { return ext.empty() ? base : base + "." + ext; }
};

// Splits `text` ("[d:]name[.ext]"); error 64 when it is not a DOS name.
// `current` is the drive used when the name carries none. With `wildcards`
// the characters ? and * are accepted (delete and search patterns).
Parts split(std::string_view text, char current, bool wildcards);

// The upper-case 8.3 name a host file shows under, or empty when the host
// name is not a valid 8.3 name (such files are invisible to the machine).
std::string visible_name(std::string_view host_name);

// Whether an upper-case 8.3 name matches a pattern as DOS matches them: the
// name and extension padded to 8 and 3, ? matches any one character (the
// padding too), * fills the rest of its part with ?.
bool matches(const Parts& pattern, std::string_view name);

// The visible files of a folder: upper-case 8.3 name -> host file name.
// When host names differ only in case, the one already in upper case wins.
std::map<std::string, std::string> visible_files(const std::filesystem::path& folder);

}  // namespace plat::dosname
