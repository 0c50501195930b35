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

constexpr char log_magic[8] = {'I', 'N', 'V', 'G', 'R', 'P', '0', '1'};
constexpr char log_end[8] = {'I', 'N', 'V', 'G', 'R', 'P', 'O', 'K'};
// No drive holds more than this; a log that claims more is damaged.
constexpr uint64_t max_log_count = uint64_t{1} << 32;

enum class Kind : uint8_t { absent = 0, fresh = 1, patch = 2 };

uint64_t checksum(std::span<const uint8_t> bytes) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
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

// Applies one file's after-image; the run-time's error number or 0.
int apply_file(const fs::path& folder, const std::string& host, const HeldFile& f) {
  const fs::path path = folder / host;
  if (!f.present) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return host::error_number(errno);
    return 0;
  }
  if (f.fresh) {
    std::vector<uint8_t> whole(std::size_t(f.size), 0);
    for (const auto& [n, block] : f.blocks) {
      const int64_t at = n * held_block_size;
      if (at >= f.size) continue;
      const auto count = std::size_t(std::min<int64_t>(held_block_size, f.size - at));
      std::copy_n(block.begin(), count, whole.begin() + at);
    }
    return host::replace_whole(path, whole);
  }
  try {
    const int fd = host::open_file(path, O_RDWR | O_CREAT);
    int code = 0;
    try {
      // Blocks that follow each other go to the file in one write.
      int64_t size = host::size_of(fd);
      std::vector<uint8_t> run;
      int64_t run_at = 0;
      const auto write_run = [&] {
        if (run.empty()) return;
        host::write_at(fd, run_at, run, size);
        size = std::max(size, run_at + int64_t(run.size()));
        run.clear();
      };
      for (const auto& [n, block] : f.blocks) {
        const int64_t at = n * held_block_size;
        if (at >= f.size) continue;
        const auto count = std::size_t(std::min<int64_t>(held_block_size, f.size - at));
        if (run_at + int64_t(run.size()) != at) {
          write_run();
          run_at = at;
        }
        run.insert(run.end(), block.begin(), block.begin() + std::ptrdiff_t(count));
      }
      write_run();
      if (size != f.size && ::ftruncate(fd, f.size) != 0) code = host::error_number(errno);
      if (code == 0) code = host::sync_file(fd);
    } catch (const RuntimeError& e) {
      code = e.code;
    }
    ::close(fd);
    return code;
  } catch (const RuntimeError& e) {
    return e.code;
  }
}

}  // namespace

// ---- held writes ----

const HeldFile* HeldWrites::held(const std::string& host) const {
  const auto it = files_.find(host);
  return it == files_.end() ? nullptr : &it->second;
}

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
  std::fill_n(out, n, uint8_t{0});
  std::size_t done = 0;
  while (done < n) {
    const int64_t at = offset + int64_t(done);
    const int64_t block = at / held_block_size;
    const auto within = std::size_t(at - block * held_block_size);
    const std::size_t chunk = std::min(n - done, std::size_t(held_block_size) - within);
    const std::vector<uint8_t>* held_block = nullptr;
    if (f != nullptr)
      if (const auto it = f->blocks.find(block); it != f->blocks.end()) held_block = &it->second;
    if (held_block != nullptr)
      std::copy_n(held_block->begin() + std::ptrdiff_t(within), chunk, out + done);
    else if (on_disk)
      read_disk(host, at, out + done, chunk);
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
    auto& pages = disk_->pages[host];
    auto it = pages.find(page);
    if (it == pages.end()) {
      const int fd = open_existing(folder_ / host);
      if (fd < 0) return;  // not there: zeros
      std::vector<uint8_t> bytes(std::size_t(disk_page_bytes), 0);
      try {
        host::read_at(fd, page * disk_page_bytes, bytes.data(), bytes.size());  // past the end: zeros
      } catch (...) {
        ::close(fd);
        throw;
      }
      ::close(fd);
      it = pages.emplace(page, std::move(bytes)).first;
    }
    std::copy_n(it->second.begin() + std::ptrdiff_t(within), chunk, out + done);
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
  auto it = files_.find(host);
  if (it != files_.end()) return it->second;
  HeldFile f;
  const int64_t on_disk = disk_size(host);
  f.present = on_disk >= 0;
  f.size = std::max<int64_t>(0, on_disk);
  return files_.emplace(host, std::move(f)).first->second;
}

void HeldWrites::write(const std::string& host, int64_t offset, std::span<const uint8_t> bytes) {
  HeldFile& f = touch(host);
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
    auto it = f.blocks.find(block);
    if (it == f.blocks.end()) {
      std::vector<uint8_t> b(std::size_t(held_block_size), 0);
      // The block as the file holds it now: bytes up to its size.
      const int64_t start = block * held_block_size;
      const std::size_t have = std::size_t(std::clamp<int64_t>(f.size - start, 0, held_block_size));
      if (have > 0) read(host, start, b.data(), have);
      it = f.blocks.emplace(block, std::move(b)).first;
    }
    std::copy_n(bytes.begin() + std::ptrdiff_t(done), chunk, it->second.begin() + std::ptrdiff_t(within));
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
  f = HeldFile{};
  f.present = false;
}

void HeldWrites::rename(const std::string& from, const std::string& to) {
  if (from == to) return;
  const std::vector<uint8_t> bytes = read_whole(from);
  create(to);
  write(to, 0, bytes);
  remove(from);
}

// ---- the redo log ----

std::vector<uint8_t> encode_redo_log(const std::map<std::string, HeldFile>& files) {
  // Room for the whole log at once: a block takes its number, its length
  // and at most a block of bytes.
  std::size_t room = sizeof log_magic + 8 + 8 + sizeof log_end;
  for (const auto& [host, f] : files)
    room += 8 + host.size() + 1 + 16 + f.blocks.size() * (16 + held_block_size);
  std::vector<uint8_t> out;
  out.reserve(room);
  out.insert(out.end(), std::begin(log_magic), std::end(log_magic));
  put_u64(out, files.size());
  for (const auto& [host, f] : files) {
    put_u64(out, host.size());
    out.insert(out.end(), host.begin(), host.end());
    out.push_back(uint8_t(!f.present ? Kind::absent : f.fresh ? Kind::fresh : Kind::patch));
    put_u64(out, uint64_t(f.size));
    // Only the bytes up to the file's size are kept.
    std::size_t kept = 0;
    for (const auto& [n, block] : f.blocks) kept += n * held_block_size < f.size ? 1 : 0;
    put_u64(out, f.present ? kept : 0);
    if (!f.present) continue;
    for (const auto& [n, block] : f.blocks) {
      const int64_t at = n * held_block_size;
      if (at >= f.size) continue;
      const auto count = std::size_t(std::min<int64_t>(held_block_size, f.size - at));
      put_u64(out, uint64_t(n));
      put_u64(out, count);
      out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(count));
    }
  }
  put_u64(out, checksum(out));
  out.insert(out.end(), std::begin(log_end), std::end(log_end));
  return out;
}

std::optional<std::map<std::string, HeldFile>> decode_redo_log(std::span<const uint8_t> bytes) {
  const std::size_t tail = 16;
  if (bytes.size() < sizeof log_magic + tail) return std::nullopt;
  if (std::memcmp(bytes.data(), log_magic, sizeof log_magic) != 0) return std::nullopt;
  if (std::memcmp(bytes.data() + bytes.size() - 8, log_end, sizeof log_end) != 0) return std::nullopt;
  const auto body = bytes.first(bytes.size() - tail);
  Reader sum(bytes.subspan(body.size(), 8));
  uint64_t want = 0;
  if (!sum.u64(want) || want != checksum(body)) return std::nullopt;

  Reader r(body);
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
  if (r.pos() != body.size()) return std::nullopt;
  return files;
}

int write_redo_log(const fs::path& folder, const std::map<std::string, HeldFile>& files,
                   const CommitStep& step) {
  const std::vector<uint8_t> bytes = encode_redo_log(files);
  const fs::path log = folder / std::string(redo_log_name);
  const fs::path scratch = host::scratch_of(log);
  int code = 0;
  try {
    const int fd = host::open_file(scratch, O_WRONLY | O_CREAT | O_TRUNC);
    try {
      host::write_at(fd, 0, bytes, 0);
      code = host::sync_file(fd);
    } catch (const RuntimeError& e) {
      code = e.code;
    }
    ::close(fd);
  } catch (const RuntimeError& e) {
    code = e.code;
  }
  if (code != 0) {
    ::unlink(scratch.c_str());
    return code;
  }
  if (step) step();  // written whole, not yet complete
  return host::replace_by(scratch, log);
}

int apply_redo_log(const fs::path& folder, const std::map<std::string, HeldFile>& files,
                   const CommitStep& step) {
  if (step) step();  // complete, nothing applied
  for (const auto& [host, f] : files) {
    if (const int code = apply_file(folder, host, f); code != 0) return code;
    if (step) step();
  }
  host::sync_folder(folder);
  const fs::path log = folder / std::string(redo_log_name);
  if (::unlink(log.c_str()) != 0 && errno != ENOENT) return host::error_number(errno);
  host::sync_folder(folder);
  return 0;
}

void replay_redo_log(const fs::path& folder) {
  const fs::path log = folder / std::string(redo_log_name);
  const int fd = open_existing(log);
  if (fd < 0) return;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(std::size_t(host::size_of(fd)));
    bytes.resize(host::read_at(fd, 0, bytes.data(), bytes.size()));
  } catch (const RuntimeError&) {
    bytes.clear();
  }
  ::close(fd);
  const auto files = decode_redo_log(bytes);
  if (!files) {
    // Never complete: the group it held is dropped, its files untouched.
    ::unlink(log.c_str());
    host::sync_folder(folder);
    return;
  }
  // A failure here leaves the log for the next mount to finish.
  (void)apply_redo_log(folder, *files, {});
}

}  // namespace plat
