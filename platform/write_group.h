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
//   1. writes the after-images to a redo log beside the files, under a
//      scratch name, flushes it, and renames it to its own name (a log is
//      complete exactly when it has that name; a checksum guards it too);
//   2. applies each after-image in place (new contents written over the
//      file, patched files block by block, deleted files unlinked), flushes
//      each file, and the folder when a name in it was made or removed;
//   3. removes the log and flushes the folder.
// Applying is idempotent: every entry is a final state, never a change.
// Mounting a drive (Dos::add_drive) that holds a complete log applies it
// first; a log that is not complete is dropped. So a failure or a kill
// before step 1 ends leaves the files as before the group; after it, the
// next mount finishes the group.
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

// Called between the steps of a commit; a test stops a commit there as a
// kill would, by throwing.
using CommitStep = std::function<void()>;

// Step 1: writes the complete log into `folder`. The run-time's error number
// on a failure (no log is then left), else 0.
int write_redo_log(const std::filesystem::path& folder, const std::map<std::string, HeldFile>& files,
                   const CommitStep& step);
// Steps 2 and 3: applies the after-images and removes the log. The error
// number on a failure (the log is then left for the next mount), else 0.
// `entries_flushed`: no name of the folder was made, renamed or removed
// since the folder was last flushed (the caller knows; false when not).
int apply_redo_log(const std::filesystem::path& folder, const std::map<std::string, HeldFile>& files,
                   const CommitStep& step, bool entries_flushed);
// At mount: applies a complete log in `folder`, drops one that is not.
void replay_redo_log(const std::filesystem::path& folder);

}  // namespace plat
