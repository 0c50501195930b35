#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace plat::host {

namespace fs = std::filesystem;

fs::path scratch_of(const fs::path& target) {
  fs::path p = target;
  p += std::string(scratch_suffix);
  return p;
}

uint64_t failures_seen = 0;

namespace {
FlushCounts flushes_asked;
}  // namespace

uint64_t flushes() { return flushes_asked.total(); }
const FlushCounts& flush_counts() { return flushes_asked; }

int error_number(int e) {
  ++failures_seen;
  switch (e) {
    case ENOENT:
      return err::file_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBADF:
      return err::permission_denied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::disk_full;
    case EMFILE:
    case ENFILE:
      return err::too_many_files;
    case ENAMETOOLONG:
      return err::bad_file_name;
    case EISDIR:
    case ENOTDIR:
    case ELOOP:
      return err::path_file_access_error;
    default:
      return err::device_io_error;
  }
}

int open_file(const fs::path& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) raise(error_number(errno));
  }
}

int64_t size_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) raise(error_number(errno));
  return st.st_size;
}

void write_at(int fd, int64_t offset, std::span<const uint8_t> bytes, int64_t restore) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? error_number(errno) : err::disk_full;
      // The write error that brought us here is the one reported.
      (void)::ftruncate(fd, restore);
      raise(code);
    }
    done += std::size_t(n);
  }
}

void write_pieces(int fd, int64_t offset, std::span<const iovec> pieces) {
  // The host takes at most IOV_MAX pieces a call, and may write fewer bytes
  // than asked: the batch goes on from where it stopped.
  constexpr std::size_t batch = IOV_MAX;
  std::vector<iovec> left;
  for (std::size_t first = 0; first < pieces.size(); first += batch) {
    const auto part = pieces.subspan(first, std::min(batch, pieces.size() - first));
    left.assign(part.begin(), part.end());
    std::size_t at = 0;
    while (at < left.size()) {
      if (left[at].iov_len == 0) {
        ++at;
        continue;
      }
      const ssize_t n = ::pwritev(fd, left.data() + at, int(left.size() - at), offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) raise(n < 0 ? error_number(errno) : err::disk_full);
      offset += n;
      auto done = std::size_t(n);
      while (done > 0 && done >= left[at].iov_len) done -= left[at++].iov_len;
      if (done > 0) {
        left[at].iov_base = static_cast<uint8_t*>(left[at].iov_base) + done;
        left[at].iov_len -= done;
      }
    }
  }
}

std::size_t read_at(int fd, int64_t offset, uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raise(error_number(errno));
    if (n == 0) break;
    done += std::size_t(n);
  }
  return done;
}

bool flushing() {
  static const bool on = [] {
    const char* v = std::getenv("INVCTL_NO_DISK_FLUSH");
    return v == nullptr || std::string_view(v) != "1";
  }();
  return on;
}

namespace {

// One flush: `flush` is retried when interrupted; a file system that cannot
// flush (or is read only) has nothing to flush.
template <class Flush>
void flush_with(uint64_t& count, Flush flush) {
  ++count;
  if (!flushing()) return;
  while (flush() != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EROFS) return;
    raise(error_number(errno));
  }
}

}  // namespace

void sync_file(int fd) {
  flush_with(flushes_asked.fsync, [fd] { return ::fsync(fd); });
}

void sync_data(int fd) {
  flush_with(flushes_asked.fdatasync, [fd] { return ::fdatasync(fd); });
}

void sync_filesystem(int fd) {
  flush_with(flushes_asked.syncfs, [fd] { return ::syncfs(fd); });
}

void sync_folder(const fs::path& folder) {
  if (!flushing()) {
    ++flushes_asked.fsync;
    return;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raise(error_number(errno));
  const int code = trap([fd] { sync_file(fd); });
  ::close(fd);
  if (code != 0) raise(code);
}

void replace_by(const fs::path& scratch, const fs::path& target) {
  if (::rename(scratch.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(scratch.c_str());
    raise(error_number(e));
  }
  (void)trap([&] { sync_folder(target.parent_path()); });
}

void replace_whole(const fs::path& target, std::span<const uint8_t> bytes) {
  const fs::path scratch = scratch_of(target);
  const int code = trap([&] {
    const int fd = open_file(scratch, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
    int failed = trap([&] {
      write_at(fd, 0, bytes, 0);
      sync_file(fd);
    });
    if (::close(fd) != 0 && failed == 0 && errno != EINTR) failed = error_number(errno);
    if (failed != 0) raise(failed);
  });
  if (code != 0) {
    ::unlink(scratch.c_str());
    raise(code);
  }
  replace_by(scratch, target);
}

}  // namespace plat::host
