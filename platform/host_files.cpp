#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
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
  // The host short of memory is no disk's error: the session cannot go on,
  // and says so (invctl's main), instead of reading it as a drive that holds
  // nothing or cannot be read.
  if (e == ENOMEM) throw std::bad_alloc();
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

int write_refusal(const fs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return 0;
  if ((st.f_flag & ST_RDONLY) != 0) return EROFS;
  // Asked as the process's own user and groups (and access lists, and a
  // folder made immutable): what a create in it would be answered.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
  return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

void check_writable(const fs::path& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return;
  if (errno == ENOENT) return;
  raise(error_number(errno));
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

namespace {
bool flushing_on = true;
}  // namespace

bool flushing() { return flushing_on; }
void set_flushing(bool on) { flushing_on = on; }

namespace {

// One flush: `flush` is retried when interrupted; a file system that has
// no flush of its own has nothing to flush. Any other refusal (a file
// system gone read only after an error among them) is a failure: what was
// written is not known to be on the disk.
template <class Flush>
void flush_with(uint64_t& count, Flush flush) {
  ++count;
  if (!flushing()) return;
  while (flush() != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL) return;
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
