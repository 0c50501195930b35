#include "platform/write_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/host_files.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// The log's first eight bytes name its version. Version 1 sums its bytes
// one at a time (FNV-1a); version 2, which every commit writes now, eight at
// a time. A log left by either is replayed.
constexpr char log_magic_v1[8] = {'I', 'N', 'V', 'G', 'R', 'P', '0', '1'};
constexpr char log_magic[8] = {'I', 'N', 'V', 'G', 'R', 'P', '0', '2'};
constexpr char log_end[8] = {'I', 'N', 'V', 'G', 'R', 'P', 'O', 'K'};
// No drive holds more than this; a log that claims more is damaged.
constexpr uint64_t max_log_count = uint64_t{1} << 32;

enum class Kind : uint8_t { absent = 0, fresh = 1, patch = 2 };

uint64_t checksum_v1(std::span<const uint8_t> bytes) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// The version 2 sum, taken over bytes that come in pieces: each
// little-endian word of eight is mixed in (a step that maps different words,
// and different sums before it, to different sums after it, so a log that
// differs in one word never sums the same), the last short word padded with
// zeros, and the length last.
class WordSum {
 public:
  void add(const uint8_t* p, std::size_t n) {
    length_ += n;
    if (fill_ > 0) {
      const std::size_t take = std::min(n, sizeof tail_ - fill_);
      std::memcpy(tail_ + fill_, p, take);
      fill_ += take;
      p += take;
      n -= take;
      if (fill_ < sizeof tail_) return;
      mix(word(tail_));
      fill_ = 0;
    }
    for (; n >= 8; p += 8, n -= 8) mix(word(p));
    std::memcpy(tail_, p, n);
    fill_ = n;
  }
  uint64_t value() const {
    WordSum s = *this;
    if (s.fill_ > 0) {
      std::memset(s.tail_ + s.fill_, 0, sizeof tail_ - s.fill_);
      s.mix(word(s.tail_));
    }
    s.mix(length_);
    uint64_t h = s.h_;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
  }

 private:
  static uint64_t word(const uint8_t* p) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= uint64_t(p[i]) << (8 * i);  // one load on a little-endian host
    return w;
  }
  void mix(uint64_t w) {
    h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  uint64_t h_ = 0x243F6A8885A308D3ull;
  uint64_t length_ = 0;
  uint8_t tail_[8] = {};
  std::size_t fill_ = 0;
};

uint64_t checksum_v2(std::span<const uint8_t> bytes) {
  WordSum s;
  s.add(bytes.data(), bytes.size());
  return s.value();
}

void put_u64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool u64(uint64_t& v) {
    if (bytes_.size() - pos_ < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(bytes_[pos_ + std::size_t(i)]) << (8 * i);
    pos_ += 8;
    return true;
  }
  bool take(std::size_t n, std::span<const uint8_t>& out) {
    if (bytes_.size() - pos_ < n) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  std::size_t pos() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// The bytes a held file takes on the disk once written.
int64_t held_bytes(const HeldFile& f) { return f.present ? f.size : 0; }

// Opens a host file for reading, or -1 when it is not there.
int open_existing(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// Writes a held file's blocks into an open host file: blocks that follow
// each other in one call, straight from the held writes. Bytes a fresh file
// does not hold are zeros: its host file is empty before.
void write_blocks(int fd, const HeldFile& f) {
  std::vector<iovec> run;
  int64_t run_at = 0, run_end = 0;
  const auto write_run = [&] {
    if (!run.empty()) host::write_pieces(fd, run_at, run);
    run.clear();
  };
  for (const auto& [n, block] : f.blocks) {
    const int64_t at = n * held_block_size;
    if (at >= f.size) continue;
    const auto count = std::size_t(std::min<int64_t>(held_block_size, f.size - at));
    if (run.empty() || run_end != at) {
      write_run();
      run_at = at;
    }
    run.push_back(iovec{const_cast<uint8_t*>(block.data()), count});
    run_end = at + int64_t(count);
  }
  write_run();
}

// Whether a fresh file's blocks hold every byte up to its size: then its
// host file need not be emptied first for the bytes not held to be zeros.
bool holds_every_block(const HeldFile& f) {
  const int64_t needed = (f.size + held_block_size - 1) / held_block_size;
  int64_t held = 0;
  for (const auto& [n, block] : f.blocks) held += n < needed ? 1 : 0;
  return held == needed;
}

// Applies one file's after-image in place, unflushed; the run-time's error
// number or 0. Sets `entries_changed` when it made or removed a name in the
// folder.
//
// A file needs no scratch copy and rename here: the record is on the disk
// before the first file is touched, so a failure or a kill halfway through
// a file leaves the log, and the next mount writes the file whole again (an
// entry is the file's final state, never a change); the log is removed only
// after every file is flushed.
int apply_file(const fs::path& folder, const std::string& host, const HeldFile& f, bool& entries_changed) {
  const fs::path path = folder / host;
  if (!f.present) {
    if (::unlink(path.c_str()) == 0) {
      entries_changed = true;
      return 0;
    }
    return errno == ENOENT ? 0 : host::error_number(errno);
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  try {
    if (fd < 0 && errno != ENOENT) return host::error_number(errno);
    if (fd < 0) {
      fd = host::open_file(path, O_RDWR | O_CREAT);
      entries_changed = true;
    }
  } catch (const RuntimeError& e) {
    return e.code;
  }
  int code = 0;
  try {
    if (f.fresh && !holds_every_block(f) && ::ftruncate(fd, 0) != 0) raise(host::error_number(errno));
    write_blocks(fd, f);
    if (host::size_of(fd) != f.size && ::ftruncate(fd, f.size) != 0) code = host::error_number(errno);
  } catch (const RuntimeError& e) {
    code = e.code;
  }
  if (::close(fd) != 0 && code == 0 && errno != EINTR) code = host::error_number(errno);
  return code;
}

}  // namespace

// ---- held writes ----

std::vector<uint8_t>* HeldFile::block(int64_t n) const {
  if (last_.value.bytes != nullptr && last_.value.n == n) return last_.value.bytes;
  const auto it = blocks.find(n);
  if (it == blocks.end()) return nullptr;
  last_.value = {n, const_cast<std::vector<uint8_t>*>(&it->second)};
  return last_.value.bytes;
}

HeldFile* HeldWrites::find(const std::string& host) const {
  if (last_.value.file != nullptr && *last_.value.host == host) return last_.value.file;
  const auto it = files_.find(host);
  if (it == files_.end()) return nullptr;
  last_.value = {&it->first, const_cast<HeldFile*>(&it->second)};
  return last_.value.file;
}

const HeldFile* HeldWrites::held(const std::string& host) const { return find(host); }

int64_t HeldWrites::disk_size(const std::string& host) const {
  if (const auto it = disk_->sizes.find(host); it != disk_->sizes.end()) return it->second;
  struct stat st {};
  const int64_t size = ::stat((folder_ / host).c_str(), &st) != 0 ? -1 : int64_t(st.st_size);
  disk_->sizes.emplace(host, size);
  return size;
}

bool HeldWrites::room_for(int64_t bytes) const {
  if (!free_bytes_) {
    struct statvfs st {};
    if (::statvfs(folder_.c_str(), &st) != 0) return true;  // the commit finds out
    free_bytes_ = int64_t(uint64_t(st.f_bavail) * st.f_frsize);
  }
  return growth() + bytes <= *free_bytes_;
}

bool HeldWrites::present(const std::string& host) const {
  if (const HeldFile* f = held(host)) return f->present;
  return disk_size(host) >= 0;
}

int64_t HeldWrites::size(const std::string& host) const {
  if (const HeldFile* f = held(host)) return f->present ? f->size : 0;
  return std::max<int64_t>(0, disk_size(host));
}

std::size_t HeldWrites::read(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const {
  const HeldFile* f = held(host);
  if (f != nullptr && !f->present) return 0;
  const bool on_disk = f == nullptr || !f->fresh;
  const int64_t size = f != nullptr ? f->size : std::max<int64_t>(0, disk_size(host));
  const auto n = std::size_t(std::clamp<int64_t>(size - offset, 0, int64_t(count)));
  std::size_t done = 0;
  while (done < n) {
    const int64_t at = offset + int64_t(done);
    const int64_t block = at / held_block_size;
    const auto within = std::size_t(at - block * held_block_size);
    const std::size_t chunk = std::min(n - done, std::size_t(held_block_size) - within);
    const std::vector<uint8_t>* held_block = f != nullptr ? f->block(block) : nullptr;
    if (held_block != nullptr)
      std::copy_n(held_block->begin() + std::ptrdiff_t(within), chunk, out + done);
    else if (on_disk)
      read_disk(host, at, out + done, chunk);
    else
      std::fill_n(out + done, chunk, uint8_t{0});  // a gap in a new file
    done += chunk;
  }
  return n;
}

void HeldWrites::read_disk(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const {
  std::size_t done = 0;
  while (done < count) {
    const int64_t at = offset + int64_t(done);
    const int64_t page = at / disk_page_bytes;
    const auto within = std::size_t(at - page * disk_page_bytes);
    const std::size_t chunk = std::min(count - done, std::size_t(disk_page_bytes) - within);
    auto& last = disk_->last.value;
    if (last.bytes == nullptr || last.n != page || *last.host != host) {
      const auto named = disk_->pages.try_emplace(host).first;
      auto& pages = named->second;
      auto it = pages.find(page);
      if (it == pages.end()) {
        const int fd = open_existing(folder_ / host);
        if (fd < 0) {  // not there: zeros
          std::fill_n(out + done, count - done, uint8_t{0});
          return;
        }
        auto bytes = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(disk_page_bytes));
        std::size_t got = 0;
        try {
          got = host::read_at(fd, page * disk_page_bytes, bytes.get(), std::size_t(disk_page_bytes));
        } catch (...) {
          ::close(fd);
          throw;
        }
        ::close(fd);
        std::fill(bytes.get() + got, bytes.get() + disk_page_bytes, uint8_t{0});  // past the end: zeros
        it = pages.emplace(page, std::move(bytes)).first;
      }
      last = {&named->first, page, it->second.get()};
    }
    std::memcpy(out + done, last.bytes + within, chunk);
    done += chunk;
  }
}

std::vector<uint8_t> HeldWrites::read_whole(const std::string& host) const {
  std::vector<uint8_t> out(std::size_t(size(host)));
  out.resize(read(host, 0, out.data(), out.size()));
  return out;
}

// A file first touched is held as the disk has it: it adds nothing to the
// growth, which each change of a held file keeps up to date.
HeldFile& HeldWrites::touch(const std::string& host) {
  if (HeldFile* f = find(host)) return *f;
  HeldFile f;
  const int64_t on_disk = disk_size(host);
  f.present = on_disk >= 0;
  f.size = std::max<int64_t>(0, on_disk);
  return files_.emplace(host, std::move(f)).first->second;
}

void HeldWrites::write(const std::string& host, int64_t offset, std::span<const uint8_t> bytes) {
  // Records go to the file written last, mostly.
  HeldFile& f = last_.value.file != nullptr && *last_.value.host == host ? *last_.value.file : touch(host);
  growth_ -= held_bytes(f);
  if (!f.present) {
    f = HeldFile{};
    f.fresh = true;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int64_t at = offset + int64_t(done);
    const int64_t block = at / held_block_size;
    const auto within = std::size_t(at - block * held_block_size);
    const std::size_t chunk = std::min(bytes.size() - done, std::size_t(held_block_size) - within);
    std::vector<uint8_t>* held_block = f.block(block);
    if (held_block == nullptr) {
      std::vector<uint8_t> b(std::size_t(held_block_size), 0);
      // The block as the file holds it now: bytes up to its size.
      const int64_t start = block * held_block_size;
      const std::size_t have = std::size_t(std::clamp<int64_t>(f.size - start, 0, held_block_size));
      if (have > 0) read(host, start, b.data(), have);
      held_block = &f.blocks.emplace(block, std::move(b)).first->second;
    }
    std::copy_n(bytes.begin() + std::ptrdiff_t(done), chunk, held_block->begin() + std::ptrdiff_t(within));
    done += chunk;
  }
  f.size = std::max(f.size, offset + int64_t(bytes.size()));
  growth_ += held_bytes(f);
}

void HeldWrites::create(const std::string& host) {
  HeldFile& f = touch(host);
  growth_ -= held_bytes(f);
  f = HeldFile{};
  f.fresh = true;
}

void HeldWrites::remove(const std::string& host) {
  HeldFile& f = touch(host);
  growth_ -= held_bytes(f);
  if (disk_size(host) < 0) {
    // Made by the group and gone again (a scratch copy moved to its name):
    // the disk has nothing to remove, the log nothing to say.
    last_.value = {};
    files_.erase(host);
    return;
  }
  f = HeldFile{};
  f.present = false;
}

void HeldWrites::rename(const std::string& from, const std::string& to) {
  if (from == to) return;
  if (const auto it = files_.find(from); it != files_.end() && it->second.present && it->second.fresh) {
    // A file the group made holds all its bytes (zeros where it holds no
    // block): it moves whole, without a copy.
    HeldFile moved = std::move(it->second);
    remove(from);
    HeldFile& t = touch(to);
    growth_ -= held_bytes(t);
    t = std::move(moved);
    growth_ += held_bytes(t);
    return;
  }
  const std::vector<uint8_t> bytes = read_whole(from);
  create(to);
  write(to, 0, bytes);
  remove(from);
}

// ---- the redo log ----

namespace {

// The bytes a held file keeps of a block: up to the file's size.
std::size_t kept_bytes(const HeldFile& f, int64_t n) {
  const int64_t at = n * held_block_size;
  return at >= f.size ? 0 : std::size_t(std::min<int64_t>(held_block_size, f.size - at));
}

// A log as the pieces it is written from: its own fields in `meta`, the
// blocks' bytes where the held writes keep them, so nothing is copied.
class LogPieces {
 public:
  explicit LogPieces(const std::map<std::string, HeldFile>& files) {
    std::size_t blocks = 0;
    for (const auto& [host, f] : files) blocks += f.blocks.size();
    meta_.reserve(sizeof log_magic + 8 + files.size() * (8 + 256 + 1 + 16) + blocks * 16 + 16);
    cuts_.reserve(2 * blocks + 2);
    meta_.insert(meta_.end(), std::begin(log_magic), std::end(log_magic));
    put_u64(meta_, files.size());
    for (const auto& [host, f] : files) {
      put_u64(meta_, host.size());
      meta_.insert(meta_.end(), host.begin(), host.end());
      meta_.push_back(uint8_t(!f.present ? Kind::absent : f.fresh ? Kind::fresh : Kind::patch));
      put_u64(meta_, uint64_t(f.size));
      std::size_t kept = 0;
      for (const auto& [n, block] : f.blocks)
        if (kept_bytes(f, n) > 0) ++kept;
      put_u64(meta_, f.present ? kept : 0);
      if (!f.present) continue;
      for (const auto& [n, block] : f.blocks) {
        const std::size_t count = kept_bytes(f, n);
        if (count == 0) continue;
        put_u64(meta_, uint64_t(n));
        put_u64(meta_, count);
        cut_meta();
        cuts_.push_back(Cut{block.data(), 0, count});
      }
    }
    cut_meta();
    WordSum sum;
    for (const Cut& c : cuts_) sum.add(c.data != nullptr ? c.data : meta_.data() + c.at, c.count);
    put_u64(meta_, sum.value());
    meta_.insert(meta_.end(), std::begin(log_end), std::end(log_end));
    cut_meta();
  }
  // Valid while this object and the held files live.
  std::vector<iovec> pieces() const {
    std::vector<iovec> out;
    out.reserve(cuts_.size());
    for (const Cut& c : cuts_) {
      const uint8_t* p = c.data != nullptr ? c.data : meta_.data() + c.at;
      out.push_back(iovec{const_cast<uint8_t*>(p), c.count});
    }
    return out;
  }

 private:
  // Pieces by position (the meta bytes may still move as they grow).
  struct Cut {
    const uint8_t* data;  // nullptr: meta bytes from `at`
    std::size_t at;
    std::size_t count;
  };
  void cut_meta() {
    if (meta_.size() > cut_from_) cuts_.push_back(Cut{nullptr, cut_from_, meta_.size() - cut_from_});
    cut_from_ = meta_.size();
  }
  std::vector<uint8_t> meta_;
  std::vector<Cut> cuts_;
  std::size_t cut_from_ = 0;
};

}  // namespace

std::vector<uint8_t> encode_redo_log(const std::map<std::string, HeldFile>& files) {
  const LogPieces log(files);
  std::vector<uint8_t> out;
  for (const iovec& v : log.pieces()) {
    const auto* p = static_cast<const uint8_t*>(v.iov_base);
    out.insert(out.end(), p, p + v.iov_len);
  }
  return out;
}

namespace {

// The record at the start of `bytes`, and its length in `used`; nullopt for
// one cut short or damaged.
std::optional<std::map<std::string, HeldFile>> decode_record(std::span<const uint8_t> bytes,
                                                             std::size_t& used) {
  if (bytes.size() < sizeof log_magic) return std::nullopt;
  const bool v2 = std::memcmp(bytes.data(), log_magic, sizeof log_magic) == 0;
  if (!v2 && std::memcmp(bytes.data(), log_magic_v1, sizeof log_magic_v1) != 0) return std::nullopt;
  Reader r(bytes);
  std::span<const uint8_t> skip;
  r.take(sizeof log_magic, skip);
  uint64_t count = 0;
  if (!r.u64(count) || count > max_log_count) return std::nullopt;
  std::map<std::string, HeldFile> files;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t name_length = 0, size = 0, blocks = 0;
    std::span<const uint8_t> name, kind;
    if (!r.u64(name_length) || name_length == 0 || name_length > 255 ||
        !r.take(std::size_t(name_length), name))
      return std::nullopt;
    const std::string host(name.begin(), name.end());
    // A log names files of its own folder only.
    if (host.find('/') != std::string::npos || host == "." || host == "..") return std::nullopt;
    if (!r.take(1, kind) || kind[0] > uint8_t(Kind::patch) || !r.u64(size) || !r.u64(blocks))
      return std::nullopt;
    if (size > uint64_t(1) << 40) return std::nullopt;
    HeldFile f;
    f.present = kind[0] != uint8_t(Kind::absent);
    f.fresh = kind[0] == uint8_t(Kind::fresh);
    f.size = int64_t(size);
    for (uint64_t b = 0; b < blocks; ++b) {
      uint64_t n = 0, length = 0;
      std::span<const uint8_t> data;
      if (!r.u64(n) || !r.u64(length) || length > uint64_t(held_block_size) ||
          !r.take(std::size_t(length), data))
        return std::nullopt;
      if (n > uint64_t(f.size) / uint64_t(held_block_size)) return std::nullopt;
      std::vector<uint8_t> block(std::size_t(held_block_size), 0);
      std::copy(data.begin(), data.end(), block.begin());
      f.blocks[int64_t(n)] = std::move(block);
    }
    files[host] = std::move(f);
  }
  const std::size_t body = r.pos();
  uint64_t want = 0;
  std::span<const uint8_t> end;
  if (!r.u64(want) || !r.take(sizeof log_end, end) || std::memcmp(end.data(), log_end, sizeof log_end) != 0)
    return std::nullopt;
  if (want != (v2 ? checksum_v2(bytes.first(body)) : checksum_v1(bytes.first(body)))) return std::nullopt;
  used = r.pos();
  return files;
}

}  // namespace

std::optional<std::map<std::string, HeldFile>> decode_redo_log(std::span<const uint8_t> bytes) {
  std::size_t used = 0;
  auto files = decode_record(bytes, used);
  if (!files || used != bytes.size()) return std::nullopt;
  return files;
}

std::vector<std::map<std::string, HeldFile>> decode_redo_records(std::span<const uint8_t> bytes) {
  std::vector<std::map<std::string, HeldFile>> out;
  while (!bytes.empty()) {
    std::size_t used = 0;
    auto files = decode_record(bytes, used);
    if (!files) break;
    out.push_back(std::move(*files));
    bytes = bytes.subspan(used);
  }
  return out;
}

// ---- the log of a drive ----

namespace {

class Closer {
 public:
  explicit Closer(int fd) : fd_(fd) {}
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

std::size_t length_of(std::span<const iovec> pieces) {
  std::size_t n = 0;
  for (const iovec& v : pieces) n += v.iov_len;
  return n;
}

}  // namespace

RedoLog::RedoLog(fs::path folder) : folder_(std::move(folder)), path_(folder_ / std::string(redo_log_name)) {}

int RedoLog::append(const std::map<std::string, HeldFile>& files, const CommitStep& step) {
  const LogPieces log(files);
  std::vector<iovec> pieces = log.pieces();
  const std::size_t length = length_of(pieces);
  // The log is opened by its name for every record: were it removed behind
  // this drive's back (by a mount of the same folder), the record goes to a
  // new log, whose name is flushed too.
  int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  bool made = false;
  if (fd < 0 && errno != ENOENT) return host::error_number(errno);
  if (fd < 0) {
    try {
      fd = host::open_file(path_, O_WRONLY | O_CREAT | O_TRUNC);
    } catch (const RuntimeError& e) {
      return e.code;
    }
    made = true;
    end_ = 0;
  }
  Closer closer(fd);
  const int64_t start = end_;
  int code = 0;
  try {
    if (step && length > sizeof log_end) {
      // For a test, the record without its end mark first: cut short there.
      iovec& last = pieces.back();
      const std::size_t keep = last.iov_len - std::min(last.iov_len, sizeof log_end);
      const iovec tail{static_cast<uint8_t*>(last.iov_base) + keep, last.iov_len - keep};
      last.iov_len = keep;
      host::write_pieces(fd, start, pieces);
      step();
      host::write_pieces(fd, start + int64_t(length - tail.iov_len), std::span(&tail, 1));
    } else {
      host::write_pieces(fd, start, pieces);
    }
    code = host::sync_data(fd);
  } catch (const RuntimeError& e) {
    code = e.code;
  }
  if (code == 0 && made) code = host::sync_folder_checked(folder_);
  if (code != 0) {
    // No part of the record may stay for a replay to find.
    if (made) {
      ::unlink(path_.c_str());
    } else if (::ftruncate(fd, start) == 0) {
      (void)host::sync_data(fd);
    }
    return code;
  }
  last_start_ = start;
  end_ = start + int64_t(length);
  pending_ = true;
  if (step) step();  // on the disk: the group is committed
  return 0;
}

void RedoLog::drop_last() {
  if (end_ == last_start_) return;
  if (last_start_ == 0) {
    ::unlink(path_.c_str());
    host::sync_folder(folder_);
    end_ = 0;
    pending_ = unfinished_ != 0 || !written_.empty();
    return;
  }
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (::ftruncate(fd, last_start_) == 0) (void)host::sync_data(fd);
    ::close(fd);
  }
  end_ = last_start_;
}

int RedoLog::apply(const std::map<std::string, HeldFile>& files, const CommitStep& step) {
  for (const auto& [host, f] : files) {
    const auto at = std::lower_bound(written_.begin(), written_.end(), host);
    if (at == written_.end() || *at != host) written_.insert(at, host);
    bool changed = false;
    const int code = apply_file(folder_, host, f, changed);
    names_changed_ = names_changed_ || changed;
    if (code != 0) {
      unfinished_ = code;
      return code;
    }
    if (step) step();
  }
  return 0;
}

int RedoLog::write_records_again() {
  std::vector<uint8_t> bytes;
  {
    const int fd = open_existing(path_);
    if (fd < 0) {
      if (errno == ENOENT) return 0;
      return host::error_number(errno);
    }
    Closer closer(fd);
    try {
      bytes.resize(std::size_t(host::size_of(fd)));
      bytes.resize(host::read_at(fd, 0, bytes.data(), bytes.size()));
    } catch (const RuntimeError& e) {
      return e.code;
    }
  }
  // What wrote the records before, and the folder's names, are not known:
  // every file of the log is flushed, and the folder.
  names_changed_ = true;
  for (const auto& files : decode_redo_records(bytes))
    if (const int code = apply(files, {}); code != 0) return code;
  return 0;
}

int RedoLog::checkpoint(bool names_flushed) {
  if (!pending_) return 0;
  if (unfinished_ != 0) {
    if (const int code = write_records_again(); code != 0) {
      unfinished_ = code;
      return code;
    }
    unfinished_ = 0;
  }
  for (const std::string& host : written_) {
    const int fd = open_existing(folder_ / host);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // removed by a group
      return host::error_number(errno);
    }
    const int code = host::sync_file(fd);
    ::close(fd);
    if (code != 0) return code;
  }
  // The names as the groups left them reach the disk before the log goes.
  if (names_changed_ || !names_flushed)
    if (const int code = host::sync_folder_checked(folder_); code != 0) return code;
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return host::error_number(errno);
  // And the log is gone for good before any later write.
  if (const int code = host::sync_folder_checked(folder_); code != 0) return code;
  pending_ = false;
  names_changed_ = false;
  written_.clear();
  end_ = 0;
  last_start_ = 0;
  return 0;
}

int RedoLog::replay() {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return 0;
  pending_ = true;
  unfinished_ = err::device_io_error;  // not known to be written: written again
  return checkpoint(false);
}

}  // namespace plat
