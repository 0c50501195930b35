// Write groups: the writes of one document held in memory until the program
// commits them, then written whole through a redo log, or not at all.
//
// Between the start of a group and its commit, every write of the program
// on a drive (record puts, sequential output and appends, whole-file
// writes, creates, deletes, renames) changes only the drive's HeldWrites:
// the after-image of each host file touched, kept as blocks over the file
// on the disk (or as a whole new file). The program's own reads, searches
// and sizes see the held state; the disk does not change. The errors the
// drive would give (70 write protected, 71 not ready, 61 no room) are
// raised at the write call, as without a group.
//
// The commit, for each drive touched:
//   1. appends the group's record (the after-images) to the drive's redo log
//      beside the files and flushes it (and the folder, when the log is
//      new): from then on the group is committed;
//   2. applies each after-image in place (new contents written over the
//      file, patched files block by block, deleted files unlinked), without
//      flushing;
//   3. checkpoints the log (RedoLog below): at once, or while a program
//      runs (Dos::defer_flushes) before any change outside a group, when the
//      log grows large and at the program's end. The checkpoint flushes every
//      file written, and the folder, then removes the log.
// Applying is idempotent: every entry is a final state, never a change.
// Mounting a drive (Dos::add_drive) that holds a log applies its complete
// records in order, flushes and removes it; a record cut short is dropped.
// So a failure or a kill before step 1 ends leaves the files as before the
// group; after it, the next mount finishes the group.
//
// An abandoned group writes nothing. Groups nest: an inner group's commit
// keeps its writes in the outer group, an inner abandon drops only them.
// A group that spans drives writes one log on each; each drive is whole on
// its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The host name of a drive's redo log: its extension is too long for any
// DOS name, so no program can reach it.
inline constexpr std::string_view redo_log_name = "~GROUP.~redo";

// A lookup remembered by the object that made it: it points into that
// object's own containers, so a copy or a move never carries it over (both
// sides start afresh), and the object forgets it wherever an entry it may
// point at is erased.
template <class T>
struct Remembered {
  T value{};
  Remembered() = default;
  Remembered(const Remembered&) {}
  Remembered(Remembered&& other) noexcept { other.value = T{}; }
  Remembered& operator=(const Remembered&) {
    value = T{};
    return *this;
  }
  Remembered& operator=(Remembered&& other) noexcept {
    value = T{};
    other.value = T{};
    return *this;
  }
};

// One host file as a group leaves it.
struct HeldFile {
  bool present = true;
  bool fresh = false;  // a new file: bytes not held are zeros, not the disk's
  int64_t size = 0;
  std::map<int64_t, std::vector<uint8_t>> blocks;  // block number -> held_block_size bytes

  // The held block `n`, or null. Records go to a file mostly in order, many
  // to a block: the block last found is remembered (the map's entries stay
  // where they are until the file is replaced, which forgets it).
  std::vector<uint8_t>* block(int64_t n) const;

 private:
  struct LastBlock {
    int64_t n = -1;
    std::vector<uint8_t>* bytes = nullptr;
  };
  mutable Remembered<LastBlock> last_;
};

inline constexpr int64_t held_block_size = 512;

// The held writes of one drive's folder, by host file name.
class HeldWrites {
 public:
  explicit HeldWrites(std::filesystem::path folder)
      : folder_(std::move(folder)), disk_(std::make_shared<DiskView>()) {}

  const std::filesystem::path& folder() const { return folder_; }
  const std::map<std::string, HeldFile>& files() const { return files_; }
  bool empty() const { return files_.empty(); }
  const HeldFile* held(const std::string& host) const;

  // The file as the group sees it.
  bool present(const std::string& host) const;
  int64_t size(const std::string& host) const;
  // Up to `count` bytes at `offset`; fewer at the end of the file.
  std::size_t read(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const;
  std::vector<uint8_t> read_whole(const std::string& host) const;

  void write(const std::string& host, int64_t offset, std::span<const uint8_t> bytes);
  void create(const std::string& host);  // present, empty
  void remove(const std::string& host);
  void rename(const std::string& from, const std::string& to);  // `to` takes `from`'s bytes
  // Bytes the group adds to the drive beyond what its files hold on the disk.
  int64_t growth() const { return std::max<int64_t>(0, growth_); }
  // Room on the disk for what the group adds: whether `bytes` more fit.
  bool room_for(int64_t bytes) const;

 private:
  HeldFile& touch(const std::string& host);
  HeldFile* find(const std::string& host) const;
  // Nothing on the disk changes under a group until its commit: the size of
  // a host file there (-1: none) and its bytes are read once, into a view
  // the copies of a nested group share.
  int64_t disk_size(const std::string& host) const;
  void read_disk(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const;
  static constexpr int64_t disk_page_bytes = 32768;
  struct DiskView {
    std::map<std::string, int64_t> sizes;
    std::map<std::string, std::map<int64_t, std::unique_ptr<uint8_t[]>>> pages;
    // The page last read (nothing is ever removed from `pages`).
    struct LastPage {
      const std::string* host = nullptr;
      int64_t n = -1;
      const uint8_t* bytes = nullptr;
    };
    Remembered<LastPage> last;
  };
  std::filesystem::path folder_;
  std::map<std::string, HeldFile> files_;
  // The held file last found, by its name in `files_` (forgotten when an
  // entry of `files_` is erased).
  struct LastFile {
    const std::string* host = nullptr;
    HeldFile* file = nullptr;
  };
  mutable Remembered<LastFile> last_;
  std::shared_ptr<DiskView> disk_;
  // What the held files add beyond their sizes on the disk, kept up to date
  // by every change of a held file.
  int64_t growth_ = 0;
  mutable std::optional<int64_t> free_bytes_;  // the disk's free space when first asked
};

// The log's bytes for a drive's held writes, and back; nullopt for a log
// that is cut short or damaged.
std::vector<uint8_t> encode_redo_log(const std::map<std::string, HeldFile>& files);
std::optional<std::map<std::string, HeldFile>> decode_redo_log(std::span<const uint8_t> bytes);

// Every complete record at the start of a log, in the order written: the
// records after the first one cut short or damaged are dropped with it.
std::vector<std::map<std::string, HeldFile>> decode_redo_records(std::span<const uint8_t> bytes);

// Called between the steps of a commit; a test stops a commit there as a
// kill would, by throwing.
using CommitStep = std::function<void()>;

// The redo log of one drive's folder: a file of records, one a committed
// group, each the final state of every file the group touched, each
// checking itself (a sum and an end mark), appended in commit order.
//
// A group is committed once its record is on the disk (flushed, and the
// folder flushed when the log was made). Its files are then written in
// place without flushing them: the log keeps the group until a checkpoint
// has flushed every file written since the log was begun, and the folder's
// names, and then removed the log. So after a kill or a power cut at any
// moment, replaying every complete record in order gives each file the
// state of the last group that wrote it, and a record cut short (the last
// one, its commit never returned) is dropped.
//
// A replay must never overwrite a later write: the drive checkpoints before
// every change of its files outside a group (Dos), so the files a log
// holds have changed since only by its own groups.
class RedoLog {
 public:
  explicit RedoLog(std::filesystem::path folder);
  const std::filesystem::path& folder() const { return folder_; }
  // Whether a log may be on the disk: a checkpoint is due before any
  // change outside a group.
  bool pending() const { return pending_; }
  // The bytes of records on the disk.
  int64_t bytes() const { return end_; }
  // The error number that left some record's files not all written (a
  // checkpoint writes them again first), or 0.
  int unfinished() const { return unfinished_; }
  // Appends a group's record and flushes it: 0 once the group is committed,
  // else the run-time's error number (the record is then taken off again).
  // Steps: the record written but for its end (a kill there leaves it cut
  // short), and the record on the disk.
  int append(const std::map<std::string, HeldFile>& files, const CommitStep& step);
  // Takes the last record appended off again (another drive of the group
  // could not log its part).
  void drop_last();
  // Writes a committed group's files in place, unflushed; a step after each
  // file. The error number on a failure: the log then stays until a
  // checkpoint has written every record of it again.
  int apply(const std::map<std::string, HeldFile>& files, const CommitStep& step);
  // Flushes what the records wrote and removes the log; 0, or the error
  // number with the log kept. `names_flushed`: no name of the folder was
  // made or removed outside the groups since the folder was last flushed.
  int checkpoint(bool names_flushed);
  // At the mount: a log found in the folder is written again record by
  // record, flushed, and removed; one with no complete record is dropped.
  // The error number when that failed (the log is kept: pending()).
  int replay();

 private:
  int write_records_again();
  std::filesystem::path folder_;
  std::filesystem::path path_;
  int64_t end_ = 0;         // where the next record goes
  int64_t last_start_ = 0;  // where the last record appended begins
  bool pending_ = false;
  int unfinished_ = 0;                // see unfinished()
  bool names_changed_ = false;        // records made or removed names in the folder
  std::vector<std::string> written_;  // host files written since the log was begun (sorted)
};

}  // namespace plat
