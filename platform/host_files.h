// Host file calls shared by the drives and the write groups: the run-time's
// error number for a host error, whole writes and reads at an offset, and
// flushes to the disk.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace plat::host {

// The host name of a file's scratch copy: the second dot keeps it out of
// every DOS name, so no program can open, find or delete it. A mount removes
// what a kill left of them.
inline constexpr std::string_view scratch_suffix = ".~new";
std::filesystem::path scratch_of(const std::filesystem::path& target);

// The run-time's error number for a failing host call (errno). Every call
// counts as a failure seen (failures()). ENOMEM throws std::bad_alloc.
int error_number(int e);
// How many host failures the process has seen: a drive's folder, checked
// once, is checked again after any of them. Read on every record access, so
// it is a plain load.
extern uint64_t failures_seen;
inline uint64_t failures() { return failures_seen; }

// Whether the host lets this process make, write and remove files in
// `folder`: 0, or the errno of its refusal (EROFS for a read-only mount,
// EACCES or EPERM for a folder it may only read). A folder that is not
// there refuses nothing here: the drive is then not ready.
int write_refusal(const std::filesystem::path& folder);
// Raises what the host answers for writing the existing file `path` in
// place (70 for a file it may only read); nothing for a file not there.
void check_writable(const std::filesystem::path& path);

// Opens a host file (0666 before the umask); raises the run-time's error.
int open_file(const std::filesystem::path& path, int flags);
int64_t size_of(int fd);  // raises
// Writes all bytes at `offset`. On a failure the file is cut back to
// `restore` bytes, so no part of the failed write remains; raises.
void write_at(int fd, int64_t offset, std::span<const uint8_t> bytes, int64_t restore);
// Writes the pieces one after the other from `offset`, straight from where
// they are, in as few calls as the host takes; raises. A failure leaves
// what was written so far (the callers redo or drop the whole file).
void write_pieces(int fd, int64_t offset, std::span<const iovec> pieces);
// Up to `count` bytes at `offset`; fewer at the end of the file; raises.
std::size_t read_at(int fd, int64_t offset, uint8_t* out, std::size_t count);

// Flushing to the disk is what makes a rename a safe replacement after a
// power cut; it is also slow. The test runs, which make many thousands of
// files in throw-away folders, switch it off (invctl with
// INVCTL_NO_DISK_FLUSH=1); nothing else changes with it.
bool flushing();
void set_flushing(bool on);
// How many flushes to the disk the process has asked for (counted also
// while flushing is switched off): what a run costs in flushes.
uint64_t flushes();
// The same by kind of flush. Every flush of the process goes through the
// helpers below, so these are all it makes.
struct FlushCounts {
  uint64_t fsync = 0;      // a file's (or folder's) bytes, size and times
  uint64_t fdatasync = 0;  // a file's bytes and size
  uint64_t syncfs = 0;     // one whole file system
  // Every file system of the host: never asked for, as it would wait for
  // every other program's writes too; counted so that no kind is missing.
  uint64_t sync = 0;
  uint64_t total() const { return fsync + fdatasync + syncfs + sync; }
};
const FlushCounts& flush_counts();
// Flushes a file; raises.
void sync_file(int fd);
// Flushes a file's bytes and what reading them back needs (its size), not
// its times; raises.
void sync_data(int fd);
// Flushes a folder's entries (a rename, a new or removed file); raises.
void sync_folder(const std::filesystem::path& folder);
// Moves a flushed scratch copy over its target and flushes the folder (a
// folder that cannot be flushed is no failure of the move); raises, with
// the scratch copy gone.
void replace_by(const std::filesystem::path& scratch, const std::filesystem::path& target);
// Writes a whole file through a flushed scratch copy and a rename; raises,
// with the old file whole.
void replace_whole(const std::filesystem::path& target, std::span<const uint8_t> bytes);

}  // namespace plat::host
