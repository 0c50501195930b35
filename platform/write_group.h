// Write groups: the writes of one document held in memory until the program
// commits them, then written whole through a redo log, or not at all (the
// rules of the commit path: platform/commit_state.h).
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
//   1. counts the room the record and its files take on the disk (nothing is
//      logged when it is not there: the commit fails with 61), appends the
//      group's record (the after-images) to the drive's redo log beside the
//      files and flushes it (and the folder, when the log is new): from then
//      on the group is committed;
//   2. applies each after-image in place (files moved to their new names
//      first, new contents written over the file, patched files block by
//      block, deleted files unlinked), without flushing;
//   3. checkpoints the log (platform/redo_log.h): at once, or while a
//      program runs (Dos::defer_flushes) before any change outside a group,
//      when the log grows large and at the program's end. The checkpoint
//      flushes every file written, and the folder, then removes the log.
// Applying is idempotent: every entry is a final state, never a change.
// Mounting a drive (Dos::add_drive) that holds a log applies its complete
// records in order, flushes and removes it; a record cut short is dropped.
// So a failure or a kill before step 1 ends leaves the files as before the
// group; after it, the group counts as saved, and a failure of steps 2 or 3
// is finished by the next checkpoint or the next mount.
//
// An abandoned group writes nothing. Groups nest: an inner group's commit
// keeps its writes in the outer group, an inner abandon drops only them.
// A group that spans drives logs its part on every other drive first, then
// its record on its first drive, which commits the whole group: a mount
// applies a part only when that record is there.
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

#include "platform/drive_files.h"
#include "platform/held_blocks.h"

namespace plat {

// One host file as a group leaves it.
struct HeldFile {
  bool present = true;
  bool fresh = false;  // a new file: bytes not held are zeros, not the disk's
  // The file on the disk this one is moved from (another name of the same
  // folder), whose bytes it holds where it holds no block; empty when it is
  // the disk's file of its own name.
  std::string source;
  int64_t size = 0;
  HeldBlocks blocks;
  // Set by the commit of a large file written whole: its bytes are on the disk beside
  // the log already, in the host file `placed` of the same folder, with
  // `placed_sum` over them (the blocks still hold them too). Applying the
  // record moves that file into place instead of writing the bytes again.
  std::string placed;
  uint64_t placed_sum = 0;

  // The held block `n`, or null. Records go to a file mostly in order, many
  // to a block: the block last found is remembered (a held block's bytes
  // stay where they are until the file is replaced, which forgets it).
  uint8_t* block(int64_t n) const;

 private:
  mutable LastFound<int64_t, uint8_t> last_;
};

// The held writes of one drive's folder, by host file name: the drive's
// files as a group sees them (platform/drive_files.h).
class HeldWrites final : public DriveFiles {
 public:
  explicit HeldWrites(std::filesystem::path folder)
      : folder_(std::move(folder)), disk_(std::make_shared<DiskView>()) {}

  const std::filesystem::path& folder() const { return folder_; }
  const std::map<std::string, HeldFile>& files() const { return files_; }
  bool empty() const { return files_.empty(); }
  // The held files, taken out for the commit: the writes are then empty.
  std::map<std::string, HeldFile> release_files() {
    last_.forget();
    growth_ = 0;
    return std::move(files_);
  }
  const HeldFile* held(const std::string& host) const;
  // Takes `files` as its held writes (the files taken out by
  // release_files(), given back).
  void adopt(std::map<std::string, HeldFile>&& files);
  // Held over `below` (the commits kept for the answer) instead of straight
  // over the disk: what it does not hold is read there. Null: the disk.
  void set_below(const HeldWrites* below) {
    below_ = below;
    disk_ = std::make_shared<DiskView>();
    last_.forget();
  }
  const HeldWrites* below() const { return below_; }
  // Takes the writes held over this one (set_below(this)) into it, as if
  // they had been made here: the upper writes are then empty.
  void absorb(HeldWrites&& upper);

  // The file as the group sees it.
  bool present(const std::string& host) const;
  // Up to `count` bytes at `offset`; fewer at the end of the file.
  std::size_t read(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const;
  std::vector<uint8_t> read_whole(const std::string& host) const;

  void write(const std::string& host, int64_t offset, std::span<const uint8_t> bytes);
  void create(const std::string& host);  // present, empty
  // `to` takes `from`'s bytes, replacing what `to` held: a file of the disk
  // is moved (nothing of it is copied), a new file of the group goes over
  // whole.
  void rename(const std::string& from, const std::string& to) override;
  // Before the commit: a file moved from a name that the group then made
  // anew, or moved on to, takes its bytes from the disk as a new file of
  // the group, so that every file moved at the apply leaves its old name
  // free (a record that moves files is then replayed as often as needed).
  // With `every_move`, every file moved is written whole.
  void settle_moves(bool every_move = false);
  bool moves() const;

  // ---- the drive's files as the DOS services reach them ----
  int64_t size(const std::string& host) override;
  std::size_t read(FileRef& f, int64_t offset, uint8_t* out, std::size_t count) override {
    return read(f.host(), offset, out, count);
  }
  void write(FileRef& f, int64_t offset, std::span<const uint8_t> bytes, int64_t /*restore*/) override {
    write(f.host(), offset, bytes);
  }
  void create(FileRef& f) override { create(f.host()); }
  void open_for_writing(FileRef& f, bool make) override {
    if (make && !present(f.host())) create(f.host());
  }
  void remove(const std::string& host) override;
  void finish_rewrite(FileRef& f, const std::string& target) override { rename(f.host(), target); }
  void drop_rewrite(FileRef& f) override { remove(f.host()); }
  bool name_taken(const std::string& host) override;
  // As for the folder, but a name the group holds under another spelling
  // is looked up in the listing.
  std::optional<std::string> host_name_of(const std::string& name) override;
  void write_whole(const std::string& host, std::span<const uint8_t> bytes) override {
    create(host);
    write(host, 0, bytes);
  }
  std::map<std::string, std::string> list() override;
  // Bytes the group adds to the drive beyond what its files hold on the disk.
  int64_t growth() const override { return std::max<int64_t>(0, growth_); }
  // Room on the disk for what the group adds: whether `bytes` more fit.
  bool room_for(int64_t bytes) const override;

 private:
  HeldFile& touch(const std::string& host);
  HeldFile* find(const std::string& host) const;
  // Nothing on the disk changes under a group until its commit: the size of
  // a host file there (-1: none) and its bytes are read once, into a view
  // the copies of a nested group share.
  int64_t disk_size(const std::string& host) const;
  // The size of a file before this group's writes: as the writes below
  // leave it, else as the disk holds it (-1: none).
  int64_t base_size(const std::string& host) const;
  void read_base(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const;
  void read_disk(const std::string& host, int64_t offset, uint8_t* out, std::size_t count) const;
  // Reads `length` bytes of the page from the disk into `out` (zeros where
  // the file is shorter); false when the file is not there.
  bool read_page(const std::string& host, int64_t page, uint8_t* out, std::size_t length) const;
  static constexpr int64_t disk_page_bytes = 32768;
  // A page of a file as read: only the file's bytes in it are kept (a small
  // file takes what it holds, not a page); zeros follow them.
  struct DiskPage {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t length = 0;
  };
  struct DiskView {
    std::map<std::string, int64_t> sizes;
    std::map<std::string, std::map<int64_t, DiskPage>> pages;
    // The page last read, by file and page number (nothing is ever removed
    // from `pages`).
    LastFound<std::pair<std::string_view, int64_t>, const DiskPage> last;
  };
  std::filesystem::path folder_;
  std::map<std::string, HeldFile> files_;
  // The held file last found, by its name in `files_` (forgotten when an
  // entry of `files_` is erased).
  mutable LastFound<std::string_view, HeldFile> last_;
  std::shared_ptr<DiskView> disk_;
  const HeldWrites* below_ = nullptr;
  // What the held files add beyond their sizes on the disk, kept up to date
  // by every change of a held file.
  int64_t growth_ = 0;
  mutable std::optional<int64_t> free_bytes_;  // the disk's free space when first asked
};

}  // namespace plat
