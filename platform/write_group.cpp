#include "platform/write_group.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/host_files.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// The bytes a held file takes on the disk once written.
int64_t held_bytes(const HeldFile& f) { return f.present ? f.size : 0; }

// Opens a host file for reading, or -1 when it is not there.
int open_existing(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

}  // namespace

// ---- held writes ----

uint8_t* HeldFile::block(int64_t n) const {
  if (uint8_t* b = last_.find(n)) return b;
  uint8_t* b = blocks.find(n);
  if (b != nullptr) last_.remember(n, b);
  return b;
}

HeldFile* HeldWrites::find(const std::string& host) const {
  if (HeldFile* f = last_.find(host)) return f;
  const auto it = files_.find(host);
  if (it == files_.end()) return nullptr;
  last_.remember(it->first, const_cast<HeldFile*>(&it->second));
  return const_cast<HeldFile*>(&it->second);
}

const HeldFile* HeldWrites::held(const std::string& host) const { return find(host); }

void HeldWrites::adopt(std::map<std::string, HeldFile>&& files) {
  last_.forget();
  files_ = std::move(files);
  growth_ = 0;
  for (const auto& [host, f] : files_)
    growth_ += (f.present ? f.size : 0) - std::max<int64_t>(0, base_size(host));
}

int64_t HeldWrites::base_size(const std::string& host) const {
  if (below_ != nullptr)
    if (const HeldFile* f = below_->held(host)) return f->present ? f->size : -1;
  if (below_ != nullptr) return below_->base_size(host);
  return disk_size(host);
}

void HeldWrites::read_base(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const {
  if (below_ == nullptr) {
    read_disk(host, offset, out, count);
    return;
  }
  // Past the end of the file below, a file grown here holds zeros.
  const std::size_t got = below_->read(host, offset, out, count);
  std::fill(out + got, out + count, uint8_t{0});
}

int64_t HeldWrites::disk_size(const std::string& host) const {
  if (const auto it = disk_->sizes.find(host); it != disk_->sizes.end()) return it->second;
  struct stat st {};
  const int64_t size =
      ::stat((folder_ / host).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ? -1 : int64_t(st.st_size);
  disk_->sizes.emplace(host, size);
  return size;
}

bool HeldWrites::room_for(int64_t bytes) const {
  if (!free_bytes_) {
    struct statvfs st {};
    if (::statvfs(folder_.c_str(), &st) != 0) return true;  // the commit finds out
    free_bytes_ = int64_t(uint64_t(st.f_bavail) * st.f_frsize);
  }
  return (below_ != nullptr ? below_->growth() : 0) + growth() + bytes <= *free_bytes_;
}

bool HeldWrites::present(const std::string& host) const {
  if (const HeldFile* f = held(host)) return f->present;
  return base_size(host) >= 0;
}

int64_t HeldWrites::size(const std::string& host) {
  if (const HeldFile* f = held(host)) return f->present ? f->size : -1;
  return base_size(host);
}

bool HeldWrites::name_taken(const std::string& host) {
  if (const HeldFile* f = held(host)) return f->present;
  if (below_ != nullptr) return const_cast<HeldWrites*>(below_)->name_taken(host);
  struct stat st {};
  return ::lstat((folder_ / host).c_str(), &st) == 0;
}

std::optional<std::string> HeldWrites::host_name_of(const std::string& name) {
  const bool other_spelling = std::any_of(files_.begin(), files_.end(), [&](const auto& f) {
    return f.first != name && dosname::visible_name(f.first) == name;
  });
  if (!other_spelling && dosname::visible_name(name) == name && size(name) >= 0) return name;
  const auto listed = list();
  const auto it = listed.find(name);
  if (it == listed.end()) return std::nullopt;
  return it->second;
}

std::map<std::string, std::string> HeldWrites::list() {
  auto files = below_ != nullptr ? const_cast<HeldWrites*>(below_)->list() : dosname::visible_files(folder_);
  for (const auto& [host, f] : files_) {
    const std::string name = dosname::visible_name(host);
    if (name.empty()) continue;
    if (f.present) {
      files[name] = host;
    } else if (const auto it = files.find(name); it != files.end() && it->second == host) {
      files.erase(it);
    }
  }
  return files;
}

std::size_t HeldWrites::read(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const {
  const HeldFile* f = held(host);
  if (f != nullptr && !f->present) return 0;
  const bool on_disk = f == nullptr || !f->fresh;
  // A file moved here holds the bytes of the disk file it comes from.
  const std::string& disk_name = f != nullptr && !f->source.empty() ? f->source : host;
  const int64_t size = f != nullptr ? f->size : std::max<int64_t>(0, base_size(host));
  const auto n = std::size_t(std::clamp<int64_t>(size - offset, 0, int64_t(count)));
  std::size_t done = 0;
  while (done < n) {
    const int64_t at = offset + int64_t(done);
    const int64_t block = at / held_block_size;
    const auto within = std::size_t(at - block * held_block_size);
    std::size_t chunk = std::min(n - done, std::size_t(held_block_size) - within);
    const uint8_t* held_block = f != nullptr ? f->block(block) : nullptr;
    if (held_block == nullptr) {
      // The blocks not held that follow are read with it, in one piece.
      while (done + chunk < n &&
             (f == nullptr || f->blocks.find((at + int64_t(chunk)) / held_block_size) == nullptr))
        chunk = std::min(n - done, chunk + std::size_t(held_block_size));
    }
    if (held_block != nullptr)
      std::copy_n(held_block + within, chunk, out + done);
    else if (on_disk)
      read_base(disk_name, at, out + done, chunk);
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
    const DiskPage* page_read = disk_->last.find({host, page});
    if (page_read == nullptr) {
      const auto named = disk_->pages.try_emplace(host).first;
      auto& pages = named->second;
      auto it = pages.find(page);
      if (it == pages.end()) {
        // The file's bytes in the page, as its size says (a page past its
        // end holds none); a page of what is not a plain file is read whole.
        const int64_t size = disk_size(host);
        const std::size_t length =
            size < 0 ? std::size_t(disk_page_bytes)
                     : std::size_t(std::clamp<int64_t>(size - page * disk_page_bytes, 0, disk_page_bytes));
        // A whole page taken in one read goes straight to the caller and is
        // not kept: a read that large is most often the only one of it.
        const bool straight = chunk == std::size_t(disk_page_bytes);
        DiskPage fresh;
        fresh.length = length;
        if (!straight && length > 0) fresh.bytes = std::make_unique_for_overwrite<uint8_t[]>(length);
        uint8_t* into = straight ? out + done : fresh.bytes.get();
        if (length > 0 && !read_page(host, page, into, length)) {  // not there: zeros
          std::fill_n(out + done, count - done, uint8_t{0});
          return;
        }
        if (straight) {
          std::fill(out + done + length, out + done + chunk, uint8_t{0});  // past the end: zeros
          done += chunk;
          continue;
        }
        it = pages.emplace(page, std::move(fresh)).first;
      }
      page_read = &it->second;
      disk_->last.remember({named->first, page}, page_read);
    }
    const std::size_t held = within < page_read->length ? std::min(chunk, page_read->length - within) : 0;
    if (held > 0) std::memcpy(out + done, page_read->bytes.get() + within, held);
    std::fill_n(out + done + held, chunk - held, uint8_t{0});  // past the end: zeros
    done += chunk;
  }
}

bool HeldWrites::read_page(const std::string& host, int64_t page, uint8_t* out, std::size_t length) const {
  const int fd = open_existing(folder_ / host);
  if (fd < 0) return false;
  std::size_t got = 0;
  try {
    got = host::read_at(fd, page * disk_page_bytes, out, length);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  std::fill(out + got, out + length, uint8_t{0});  // a file cut short since: zeros
  return true;
}

std::vector<uint8_t> HeldWrites::read_whole(const std::string& host) const {
  const HeldFile* f = held(host);
  std::vector<uint8_t> out(
      std::size_t(f != nullptr ? (f->present ? f->size : 0) : std::max<int64_t>(0, base_size(host))));
  out.resize(read(host, 0, out.data(), out.size()));
  return out;
}

// A file first touched is held as the disk has it: it adds nothing to the
// growth, which each change of a held file keeps up to date.
HeldFile& HeldWrites::touch(const std::string& host) {
  if (HeldFile* f = find(host)) return *f;
  HeldFile f;
  const int64_t on_disk = base_size(host);
  f.present = on_disk >= 0;
  f.size = std::max<int64_t>(0, on_disk);
  return files_.emplace(host, std::move(f)).first->second;
}

void HeldWrites::write(const std::string& host, int64_t offset, std::span<const uint8_t> bytes) {
  // Records go to the file written last, mostly.
  HeldFile* last = last_.find(host);
  HeldFile& f = last != nullptr ? *last : touch(host);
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
    const auto from = bytes.begin() + std::ptrdiff_t(done);
    if (uint8_t* held_block = f.block(block)) {
      std::copy_n(from, chunk, held_block + within);
    } else {
      // The block as the file holds it now (bytes up to its size, zeros
      // after) with these bytes over it: only the bytes they leave are
      // read, so a block written whole is never read.
      const int64_t start = block * held_block_size;
      const std::size_t have = std::size_t(std::clamp<int64_t>(f.size - start, 0, held_block_size));
      const std::size_t head = std::min(within, have), end = within + chunk;
      std::array<uint8_t, held_block_size> b;
      if (head > 0) read(host, start, b.data(), head);
      std::fill(b.begin() + std::ptrdiff_t(head), b.begin() + std::ptrdiff_t(within), uint8_t{0});
      std::copy_n(from, chunk, b.begin() + std::ptrdiff_t(within));
      if (end < have) read(host, start + int64_t(end), b.data() + end, have - end);
      f.blocks.put(block, std::span<const uint8_t>(b.data(), std::max(have, end)));
    }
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
  if (base_size(host) < 0) {
    // Made by the group and gone again (a scratch copy moved to its name):
    // the disk has nothing to remove, the log nothing to say.
    last_.forget();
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
  if (!present(from)) {  // nothing to move: `to` is made empty
    create(to);
    return;
  }
  // A file of the disk: its blocks held so far go with it, the rest stays
  // on the disk under the name it comes from, which the apply moves.
  HeldFile moved;
  if (const HeldFile* f = find(from)) {
    moved = *f;
  } else {
    moved.size = std::max<int64_t>(0, base_size(from));
  }
  if (moved.source.empty()) moved.source = from;
  if (moved.source == to) moved.source.clear();  // back where it was
  remove(from);
  HeldFile& t = touch(to);
  growth_ -= held_bytes(t);
  t = std::move(moved);
  growth_ += held_bytes(t);
}

void HeldWrites::absorb(HeldWrites&& upper) {
  for (auto& [host, f] : upper.files_) {
    HeldFile* kept = find(host);
    if (kept == nullptr || f.fresh || !f.present || !f.source.empty()) {
      // The file as the upper writes leave it, whole.
      if (kept == nullptr)
        files_.emplace(host, std::move(f));
      else
        *kept = std::move(f);
      continue;
    }
    // Blocks written over the file as held here.
    kept->blocks.take_from(std::move(f.blocks));
    kept->size = f.size;
  }
  upper.files_.clear();
  upper.last_.forget();
  last_.forget();
  growth_ = 0;
  for (const auto& [host, f] : files_)
    growth_ += (f.present ? f.size : 0) - std::max<int64_t>(0, base_size(host));
}

bool HeldWrites::moves() const {
  return std::any_of(files_.begin(), files_.end(), [](const auto& f) { return !f.second.source.empty(); });
}

void HeldWrites::settle_moves(bool every_move) {
  for (auto& [host, f] : files_) {
    if (f.source.empty()) continue;
    const HeldFile* from = find(f.source);
    if (!every_move && from != nullptr && !from->present) continue;
    // The old name is made anew or moved on: this file is written whole.
    const std::vector<uint8_t> bytes = read_whole(host);
    HeldFile whole;
    whole.fresh = true;
    whole.size = int64_t(bytes.size());
    for (int64_t at = 0; at < whole.size; at += held_block_size) {
      const auto n = std::size_t(std::min<int64_t>(held_block_size, whole.size - at));
      whole.blocks.put(at / held_block_size, std::span<const uint8_t>(bytes).subspan(std::size_t(at), n));
    }
    f = std::move(whole);
    last_.forget();
  }
}

}  // namespace plat
