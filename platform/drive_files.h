// The files of one drive's folder as the DOS services reach them.
//
// Two implementations stand behind one interface, as an emulator layers an
// overlay drive over a host drive: the host folder itself (HostDrive,
// platform/host_drive.h), and a write group's held writes over it
// (HeldWrites, platform/write_group.h), which the program's own reads see
// and the disk does not until the commit. The DOS services ask the drive's
// current files once and never care which of the two answers.
//
// Names here are host names in the drive's folder (the DOS names the
// programs use are mapped to them by the Dos).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A file as the DOS services hold it open: its host name, and the host
// descriptor the host folder keeps open for it between calls (opened when
// first needed, for writing when `writing`).
class FileRef {
 public:
  FileRef() = default;
  explicit FileRef(std::string host, bool writing = false) : host_(std::move(host)), writing_(writing) {}
  FileRef(const FileRef&) = delete;
  FileRef& operator=(const FileRef&) = delete;
  FileRef(FileRef&& other) noexcept
      : host_(std::move(other.host_)), writing_(other.writing_), fd_(other.take_fd()) {}
  FileRef& operator=(FileRef&& other) noexcept {
    if (this != &other) {
      close();
      host_ = std::move(other.host_);
      writing_ = other.writing_;
      fd_ = other.take_fd();
    }
    return *this;
  }
  ~FileRef() { close(); }

  const std::string& host() const { return host_; }
  void set_host(std::string host) {
    close();
    host_ = std::move(host);
  }
  bool writing() const { return writing_; }
  int fd() const { return fd_; }
  void set_fd(int fd) {
    close();
    fd_ = fd;
  }
  // The descriptor, no longer the file's (the caller closes it).
  int take_fd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Gives the descriptor up: the next access opens the file again.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string host_;
  bool writing_ = false;
  int fd_ = -1;
};

class DriveFiles {
 public:
  virtual ~DriveFiles() = default;
  // The size of a file; -1 when there is none.
  virtual int64_t size(const std::string& host) = 0;
  // Up to `count` bytes at `offset`; fewer at the end of the file, none
  // when there is no file.
  virtual std::size_t read(FileRef& f, int64_t offset, uint8_t* out, std::size_t count) = 0;
  // Writes `bytes` at `offset`, making the file when there is none and
  // growing it as needed (a gap reads as zeros). A failed write leaves the
  // file `restore` bytes long, so nothing of it remains; raises.
  virtual void write(FileRef& f, int64_t offset, std::span<const uint8_t> bytes, int64_t restore) = 0;
  // Makes the file present and empty; raises.
  virtual void create(FileRef& f) = 0;
  // Readies a file for the writes that follow: made when `make` (and not
  // there), else opened for writing as it is; raises what the drive refuses.
  virtual void open_for_writing(FileRef& f, bool make) = 0;
  virtual void remove(const std::string& host) = 0;
  // `to` takes `from`'s bytes and name; a `to` that is there is 58.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // A rewrite finished: the scratch copy `f` replaces `target` whole (the
  // old file stays whole when that fails; raises).
  virtual void finish_rewrite(FileRef& f, const std::string& target) = 0;
  // A rewrite given up: its scratch copy goes, the old file stays.
  virtual void drop_rewrite(FileRef& f) = 0;
  // Whether a host name of the folder is taken, by a file or by anything
  // else the host holds there (a sub-folder, say): a rename never goes
  // over it.
  virtual bool name_taken(const std::string& host) = 0;
  // The whole file `host` is `bytes` now: replaced whole or not at all.
  virtual void write_whole(const std::string& host, std::span<const uint8_t> bytes) = 0;
  // The visible files: upper-case 8.3 name -> host name.
  virtual std::map<std::string, std::string> list() = 0;
  // The host name a DOS name opens, or none. A file spelled exactly as the
  // DOS name is the one the listing would give (it wins over every other
  // spelling); only when it is not there is the whole folder read.
  virtual std::optional<std::string> host_name_of(const std::string& name);
  // The bytes held writes add to the drive beyond what it holds (none for
  // the host folder), and whether `bytes` more fit beside them.
  virtual int64_t growth() const { return 0; }
  virtual bool room_for(int64_t /*bytes*/) const { return true; }

  std::vector<uint8_t> read_whole(FileRef& f) {
    std::vector<uint8_t> out(std::size_t(std::max<int64_t>(0, size(f.host()))));
    out.resize(read(f, 0, out.data(), out.size()));
    return out;
  }
};

// A lookup remembered by the object that made it: a key and where its
// value lies in that object's own containers. A copy or a move never
// carries it over (both sides start afresh), and the owner forgets it
// wherever an entry it may point at is erased or moved.
template <class Key, class Value>
class LastFound {
 public:
  LastFound() = default;
  LastFound(const LastFound&) {}
  LastFound(LastFound&& other) noexcept { other.forget(); }
  LastFound& operator=(const LastFound&) {
    forget();
    return *this;
  }
  LastFound& operator=(LastFound&& other) noexcept {
    forget();
    other.forget();
    return *this;
  }
  // The value remembered for `key`, or null.
  Value* find(const Key& key) const { return value_ != nullptr && key_ == key ? value_ : nullptr; }
  void remember(const Key& key, Value* value) {
    key_ = key;
    value_ = value;
  }
  void forget() { value_ = nullptr; }

 private:
  Key key_{};
  Value* value_ = nullptr;
};

}  // namespace plat
