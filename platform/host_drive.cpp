#include "platform/host_drive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/host_files.h"
#include "platform/redo_log.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void raise_host(int e) { raise(host::error_number(e)); }

}  // namespace

HostDrive::HostDrive(Drive& drive, std::shared_ptr<RedoLog> log, std::function<void()> checkpoint)
    : drive_(drive), log_(std::move(log)), checkpoint_(std::move(checkpoint)) {}

const fs::path& HostDrive::folder() const { return drive_.folder; }

void HostDrive::before_change(const std::string& host) {
  if (log_->pending() && log_->touches(host)) checkpoint_();
}

void HostDrive::before_name_change(const std::string& host) {
  before_change(host);
  drive_.names_unflushed = true;
}

int HostDrive::fd_of(FileRef& f, bool make) {
  if (f.fd() >= 0) return f.fd();
  const fs::path path = folder() / f.host();
  if (make) drive_.names_unflushed = true;  // the file may be made here
  int fd = ::open(path.c_str(), (f.writing() ? O_RDWR : O_RDONLY) | (make ? O_CREAT : 0) | O_CLOEXEC, 0666);
  // A file the host will not let us write is still readable; its writes fail.
  if (fd < 0 && f.writing() && (errno == EACCES || errno == EPERM || errno == EROFS) && !make)
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (!make && errno == ENOENT) return -1;  // reads as empty
    raise_host(errno);
  }
  f.set_fd(fd);
  return fd;
}

int64_t HostDrive::size(const std::string& host) {
  struct stat st {};
  if (::stat((folder() / host).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

std::size_t HostDrive::read(FileRef& f, int64_t offset, uint8_t* out, std::size_t count) {
  const int fd = fd_of(f, false);
  return fd < 0 ? 0 : host::read_at(fd, offset, out, count);
}

void HostDrive::write(FileRef& f, int64_t offset, std::span<const uint8_t> bytes, int64_t restore) {
  before_change(f.host());
  host::write_at(fd_of(f, true), offset, bytes, restore);
}

void HostDrive::create(FileRef& f) {
  before_name_change(f.host());
  // Never through a link: a name of the folder that is one is refused.
  f.set_fd(host::open_file(folder() / f.host(),
                           (f.writing() ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_NOFOLLOW));
}

void HostDrive::open_for_writing(FileRef& f, bool make) {
  if (make) before_name_change(f.host());
  f.set_fd(host::open_file(folder() / f.host(), O_RDWR | O_CREAT | (make ? O_NOFOLLOW : 0)));
}

void HostDrive::remove(const std::string& host) {
  before_name_change(host);
  if (::unlink((folder() / host).c_str()) != 0 && errno != ENOENT) raise_host(errno);
}

void HostDrive::rename(const std::string& from, const std::string& to) {
  before_name_change(from);
  before_name_change(to);
  const fs::path old_path = folder() / from;
  const fs::path new_path = folder() / to;
  // Never replace: a host file of the new name that is not visible (a
  // sub-folder, say) stops the rename too.
  if (::renameat2(AT_FDCWD, old_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno == EEXIST) raise(err::file_already_exists);
  if (errno != EINVAL && errno != ENOSYS) raise_host(errno);
  // A file system without the no-replace rename: a hard link refuses an
  // existing name in the same way.
  if (::link(old_path.c_str(), new_path.c_str()) != 0) {
    if (errno == EEXIST) raise(err::file_already_exists);
    raise_host(errno);
  }
  ::unlink(old_path.c_str());
}

void HostDrive::finish_rewrite(FileRef& f, const std::string& target) {
  const fs::path scratch = folder() / f.host();
  if (const int code = trap([&] { before_change(target); }); code != 0) {
    drop_rewrite(f);  // the old file stays
    raise(code);
  }
  // The copy is flushed to the disk, then moved over the file (and the
  // folder flushed): a kill at any moment leaves the old file or the new.
  const int fd = f.take_fd();
  int code = fd >= 0 ? trap([fd] { host::sync_file(fd); }) : 0;
  if (fd >= 0 && ::close(fd) != 0 && code == 0 && errno != EINTR) code = host::error_number(errno);
  if (code == 0)
    code = trap([&] {
      if (!fs::exists(scratch)) host::replace_whole(scratch, {});
      host::replace_by(scratch, folder() / target);
    });
  if (code != 0) {
    ::unlink(scratch.c_str());
    raise(code);
  }
}

void HostDrive::drop_rewrite(FileRef& f) {
  f.close();
  ::unlink((folder() / f.host()).c_str());
}

void HostDrive::write_whole(const std::string& host, std::span<const uint8_t> bytes) {
  before_change(host);
  // Written beside the file and moved over it: a failed write leaves the old contents.
  host::replace_whole(folder() / host, bytes);
}

std::map<std::string, std::string> HostDrive::list() { return dosname::visible_files(folder()); }

bool HostDrive::name_taken(const std::string& host) {
  struct stat st {};
  return ::lstat((folder() / host).c_str(), &st) == 0;
}

std::optional<std::string> DriveFiles::host_name_of(const std::string& name) {
  if (dosname::visible_name(name) == name && size(name) >= 0) return name;
  const auto listed = list();
  const auto it = listed.find(name);
  if (it == listed.end()) return std::nullopt;
  return it->second;
}

}  // namespace plat
