// A drive's files straight on its host folder: the one place a change of
// them is made outside a write group.
//
// Record puts and appends go straight to the host file; a write that cannot
// be completed leaves the file as it was before it. A rewrite (a file opened
// for sequential output over an old one, and every whole-file write) is
// built under a scratch name no DOS name can reach, flushed to the disk, and
// moved over the old file only when it is finished: a failed write, an error
// that stops the program, or a kill before that leave the old file whole.
// The scratch copies a kill leaves behind are removed when the drive is
// mounted.
//
// Before any change, the drive's redo log is checkpointed when a replay of
// it could overwrite the change (a record of it names the file): so the rule
// that no replay ever undoes a later write holds by construction, here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/drive_files.h"
#include "platform/redo_log.h"

namespace plat {

struct Drive;

class HostDrive final : public DriveFiles {
 public:
  // `checkpoint` checkpoints the drive's log (with whatever must go before
  // it); it raises when that fails.
  // `log` is the folder's redo log (shared by the letters of one folder).
  HostDrive(Drive& drive, std::shared_ptr<RedoLog> log, std::function<void()> checkpoint);

  // The drive's redo log.
  RedoLog& log() { return *log_; }
  const RedoLog& log() const { return *log_; }
  const std::shared_ptr<RedoLog>& shared_log() const { return log_; }

  int64_t size(const std::string& host) override;
  std::size_t read(FileRef& f, int64_t offset, uint8_t* out, std::size_t count) override;
  void write(FileRef& f, int64_t offset, std::span<const uint8_t> bytes, int64_t restore) override;
  void create(FileRef& f) override;
  void open_for_writing(FileRef& f, bool make) override;
  void remove(const std::string& host) override;
  void rename(const std::string& from, const std::string& to) override;
  void finish_rewrite(FileRef& f, const std::string& target) override;
  void write_whole(const std::string& host, std::span<const uint8_t> bytes) override;
  void drop_rewrite(FileRef& f) override;
  bool name_taken(const std::string& host) override;
  std::map<std::string, std::string> list() override;

  const std::filesystem::path& folder() const;

 private:
  // Before `host` changes: the log checkpointed when a record of it names
  // the file (raises when that fails: the change is then not made).
  void before_change(const std::string& host);
  // Before a name of the folder is made, moved or removed.
  void before_name_change(const std::string& host);
  // The descriptor of an open file; -1 for a file that is not there when
  // `make` is false (it reads as empty).
  int fd_of(FileRef& f, bool make);
  Drive& drive_;
  std::shared_ptr<RedoLog> log_;
  std::function<void()> checkpoint_;
};

}  // namespace plat
