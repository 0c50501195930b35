// A file open on a DOS file number: what the Dos's services keep of it
// between calls. Private to platform/dos*.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "platform/drive_files.h"
#include "platform/write_group.h"

namespace plat {

// The limits and marks the DOS services share.
namespace dos_limits {
inline constexpr int max_file_number = 15;
inline constexpr int max_record_length = 32767;
// No file grows past what a DOS 3 fixed disk holds: a record number typed
// far too large is a full disk, not a huge host file.
inline constexpr int64_t max_file_bytes = int64_t{32} << 20;
inline constexpr char end_of_file_mark = 0x1A;
// A log past this is checkpointed at the commit that made it so: a replay
// stays short.
inline constexpr int64_t max_log_bytes = int64_t{1} << 20;
}  // namespace dos_limits

struct Dos::OpenFile {
  FileMode mode = FileMode::input;
  char drive = 'C';
  std::string name;  // upper-case 8.3
  // The host file the bytes are read from and written to (for output, the
  // scratch copy), and what the host folder keeps open for it.
  FileRef ref;
  int record_length = 128;
  int64_t size = 0;      // bytes in the file (output, append, random)
  int64_t write_at = 0;  // where the next sequential item goes
  // Output and append: the items written since the last flush, to go to
  // the file at `pending_at` in one write (the file was `pending_restore`
  // bytes long before them). A write that failed there is raised by the
  // close, as `deferred_error`.
  std::string pending;
  int64_t pending_at = 0;
  int64_t pending_restore = 0;
  int deferred_error = 0;
  static constexpr std::size_t pending_limit = 65536;
  std::string data;        // input: the text up to the first 1Ah
  std::size_t pos = 0;     // input: the next character
  bool short_get = false;  // random: the last get ran past the end
  // Random: the file's bytes page by page as last read or written, filled
  // when first read; every put writes through to the file (or the group's
  // held writes) first, so the cache never holds what the file does not.
  // A page past the end holds zeros there, as a read of a gap gives them.
  static constexpr int64_t page_bytes = 32768;
  std::unordered_map<int64_t, std::unique_ptr<uint8_t[]>> pages;
  // The page last found in `pages` (its entries stay where they are until
  // cleared, which forgets it): records are mostly read in order.
  LastFound<int64_t, uint8_t> last_page;
  uint8_t* page(int64_t n) {
    if (uint8_t* bytes = last_page.find(n)) return bytes;
    const auto it = pages.find(n);
    if (it == pages.end()) return nullptr;
    last_page.remember(n, it->second.get());
    return it->second.get();
  }
  void clear_pages() {
    pages.clear();
    last_page.forget();
  }
  // Another number is (or was) open on the same file: a put here makes
  // those read it again. Set at the open, never cleared (a close only ends
  // sharing, and a stale mark costs a look, not a wrong read).
  bool shared = false;
  // Output: `ref` is a scratch copy that replaces `target` at the close.
  // `broken` once a write failed: a copy that would replace an old file is
  // then dropped at the close, and the old file stays; a new file is made
  // with what was written, as DOS makes it (its program erases it).
  std::string target;
  bool scratch = false;
  bool replaces = false;
  bool broken = false;

  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  const std::string& host() const { return ref.host(); }
  // The host file is looked up again when next used.
  void forget_fd() {
    ref.close();
    clear_pages();
  }

  bool at_end() const { return pos >= data.size(); }
  char peek() const { return data[pos]; }
  bool at_line_end() const { return !at_end() && (peek() == '\r' || peek() == '\n'); }
  void skip_blanks() {
    while (!at_end() && peek() == ' ') ++pos;
  }
  // CR LF, a lone CR or a lone LF.
  void skip_line_end() {
    if (at_end()) return;
    if (peek() == '\r') {
      ++pos;
      if (!at_end() && peek() == '\n') ++pos;
    } else if (peek() == '\n') {
      ++pos;
    }
  }
  // After an item: trailing blanks, then one comma or one line end.
  void skip_separator() {
    skip_blanks();
    if (!at_end() && peek() == ',')
      ++pos;
    else
      skip_line_end();
  }
};

// The writes of an open group, drive by drive, and the states of the outer
// groups saved at each nested start.
struct Dos::Group {
  std::map<char, HeldWrites> drives;
  std::vector<std::map<char, HeldWrites>> outer;
  // The drive last found in `drives` (forgotten when `drives` is replaced).
  LastFound<char, HeldWrites> last;
};

}  // namespace plat
