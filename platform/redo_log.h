// The redo log of one drive's folder: a file of records, each a committed
// group's final state of every file it touched on the drive
// (platform/redo_record.h), appended in commit order. The states a log goes
// through and the rules of the whole commit path are in
// platform/commit_state.h.
//
// A group is committed once its record is on the disk (flushed, and the
// folder flushed when the log was made); a group that spans drives once its
// commit record is on the disk of its first drive, after the parts on the
// others. Room on the disk for the record and for everything applying it
// writes is counted before the record is appended: a commit the disk cannot
// hold leaves nothing to apply. The files are then written in place without
// flushing them: the log keeps the group until a checkpoint has flushed
// every file written since the log was begun, and the folder's names, and
// then removed the log. So after a kill or a power cut at any moment,
// replaying every complete record in order gives each file the state of the
// last group that wrote it, and a record cut short (the last one, its commit
// never returned) is dropped, as is a part whose group never reached its
// commit record.
//
// A large file that a group on one drive writes whole (a new file, or one
// written over from its first byte to its last) does not go through the
// log, when what it replaces is a plain file of one name or none: its bytes
// are written beside the log, under the file's name and `placed_suffix`,
// and flushed by the same flush as the record, which names them and holds
// their sum; applying the record moves them into place. A replay moves in a
// placed file found whole; one gone or not whole was moved in before, or the
// flush that was to commit its record never ended (then its file does not
// hold the bytes, and the record, the last of its log, is dropped).
//
// A replay must never overwrite a later write: the drive checkpoints before
// every change of its files outside a group (Dos), so the files a log
// holds have changed since only by its own groups. A record that moves a
// file from one name to another is replayed correctly only as the one
// record of its log: the log is checkpointed before it is appended and at
// once after it is applied.
//
// The first drive of a group that spans drives keeps the evidence of the
// group's commit (its record without the files) until no part is left to
// apply: a part is applied by a replay only when that evidence is found.
//
// The log remembers how far it was applied. Its header
// (platform/redo_record.h) holds the offset up to which every record has
// been applied to the files: written with the first record, under the same
// flush, and written again in place, unflushed, each time every record
// appended has been applied (the next record's flush, or the checkpoint,
// takes it to the disk; an append waits for no record unfinished, so the
// header is exact). A power cut cannot damage a record before that point:
// each was on the disk before a later one was applied. Something else can (a
// bad disk, a copy of the folder taken mid-session, a file cut short or
// changed), and replaying what decodes of such a log would write an earlier
// record's state over what the later ones left on the disk: the books taken
// back. So a replay first checks that every record up to that point decodes
// whole; then it goes on as above (the records there need no evidence of
// their commit: they were applied, so committed). When they do not, nothing
// of the log is applied: it is kept aside under a name no DOS name reaches
// (`kept_log_name`), the files stay exactly as on the disk, and the drive
// says so (RedoLog::kept_aside(), Drive::log_kept_aside), for the session to
// tell the user. A header damaged itself cannot tell damage from a record cut
// short: the log is replayed when every byte after it is a complete record,
// and kept aside otherwise. A log written before there was a header is
// replayed as it always was.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/redo_record.h"

namespace plat {

// The host name of a drive's redo log: its extension is too long for any
// DOS name, so no program can reach it.
inline constexpr std::string_view redo_log_name = "~GROUP.~redo";
// The host name of a file's bytes placed beside the log is the file's
// own followed by this: out of every DOS name too. A mount removes those no
// log needs any more.
inline constexpr std::string_view placed_suffix = ".~placed";
// The host name a damaged log is kept under (numbered from 2 when one is
// there already): out of every DOS name, and no scratch name, so that no
// mount removes it. The files placed beside it stay while it is there.
inline constexpr std::string_view kept_log_name = "~GROUP.~damaged";

// The smallest file placed beside the log instead of written into it.
// A test sets it low to place every file it can (invctl with
// INVCTL_PLACED_BYTES).
int64_t least_placed_bytes();
void set_least_placed_bytes(int64_t bytes);

// Called between the steps of a commit; a test stops a commit there as a
// kill would, by throwing.
using CommitStep = std::function<void()>;

// Raises 61 when the file system of `folder` has not the room that
// `blocks_needed` (in blocks of the unit it is given) counts, with a margin
// for the file system's own bookkeeping.
void check_disk_room(const std::filesystem::path& folder,
                     const std::function<uint64_t(uint64_t unit)>& blocks_needed);

class RedoLog {
 public:
  explicit RedoLog(std::filesystem::path folder);
  const std::filesystem::path& folder() const { return folder_; }
  // Whether records may be on the disk whose files are not known to be
  // flushed: a checkpoint is due before any change outside a group.
  bool pending() const { return pending_; }
  // The bytes of records on the disk.
  int64_t bytes() const { return end_; }
  // Those and the bytes of the files placed beside the log since it was
  // begun: what a checkpoint makes safe.
  int64_t bytes_committed() const { return end_ + placed_bytes_; }
  // The error number that left some record's files not all written (a
  // checkpoint writes them again first), or 0.
  int unfinished() const { return unfinished_; }
  // Whether a record that moves files is in the log: nothing may be
  // appended after it before a checkpoint.
  bool holds_moves() const { return holds_moves_; }
  // Whether a record in the log names the host file `host`: a replay would
  // write or remove it.
  bool touches(const std::string& host) const {
    return std::binary_search(written_.begin(), written_.end(), host);
  }
  // Appends a group's record and flushes it: on the disk when it returns.
  // The large files written whole of a record that stands alone are placed beside
  // the log first (HeldFile::placed is set). Raises (61 when the disk has
  // no room for it and its files) with the record taken off again and
  // nothing placed. Steps: the record written but for its end (a kill
  // there leaves it cut short), and the record on the disk.
  void append(RedoRecord& record, const CommitStep& step);
  // Raises 61 when the disk has no room now for a record of `files` (and of
  // `more`, written over them) and for what the files add.
  void check_room(const std::map<std::string, HeldFile>& files,
                  const std::map<std::string, HeldFile>* more = nullptr) const {
    check_room(files, redo_record_length(files) + (more != nullptr ? redo_record_length(*more) : 0), more);
  }
  // The blocks of `unit` bytes that a record of `length` bytes at the end
  // of the log, and what its files (and `more`) add, take on the disk.
  uint64_t blocks_needed(const std::map<std::string, HeldFile>& files, std::size_t length, uint64_t unit,
                         const std::map<std::string, HeldFile>* more = nullptr) const;
  // Takes the last record appended off again (another drive of the group
  // could not log its part).
  void drop_last();
  // Writes a committed record's files in place, unflushed (moves first); a
  // step after each file. Raises on a failure: the log then stays until a
  // checkpoint has written every record of it again (unfinished()).
  void apply(const RedoRecord& record, const CommitStep& step);
  // Flushes what the records wrote and removes the log (or keeps only the
  // evidence of commits whose parts still wait on other drives); raises
  // with the log kept. `names_flushed`: no name of the folder was made or
  // removed outside the groups since the folder was last flushed.
  void checkpoint(bool names_flushed);
  // A log that keeps only the evidence of commits whose parts waited on
  // other drives is removed once none waits any more (those drives were
  // mounted since, and applied them); raises with it kept.
  void settle_evidence();
  // At the mount: a log found in the folder is written again record by
  // record, flushed, and removed; one with no complete record is dropped;
  // one damaged before the point it was applied to is kept aside, unapplied
  // (kept_aside()). Raises when that failed (the log is kept: pending()).
  void replay();
  // The host name a damaged log of this folder was kept under (the last
  // one, since this object was made), or empty.
  const std::string& kept_aside() const { return kept_aside_; }
  // Whether a log is in the folder (without reading it).
  static bool found_in(const std::filesystem::path& folder);
  // Tests: the next apply (and with `always` every one after it, replays
  // included) fails with `code` before it writes anything, as a disk that
  // filled up between the record and its files would make it fail.
  void fail_applies(int code, bool always) {
    fail_apply_ = code;
    fail_apply_always_ = always;
  }

 private:
  struct Evidence {
    uint64_t group = 0;
    std::vector<std::string> peers;
  };
  // False when the log was damaged before the point it was applied to:
  // then kept aside, with nothing of it written.
  bool write_records_again();
  void keep_aside();
  // The records applied up to `applied_end`: the header says so.
  void mark_applied(int64_t applied_end) const;
  // Writes a record's files; see apply().
  void write_files(const RedoRecord& record, const CommitStep& step);
  // The files placed for a record: open until the flush that commits it has
  // been checked for their write errors.
  struct PlacedFiles {
    std::vector<std::string> hosts;
    std::vector<int> fds;
    PlacedFiles() = default;
    PlacedFiles(const PlacedFiles&) = delete;
    PlacedFiles& operator=(const PlacedFiles&) = delete;
    ~PlacedFiles();
    bool empty() const { return hosts.empty(); }
  };
  void place_new_files(RedoRecord& record, PlacedFiles& placed) const;
  void take_back_placed(RedoRecord& record, const PlacedFiles& placed) const;
  bool settle_placed(RedoRecord& record, bool last) const;
  void flush_written(bool names_flushed);
  void check_room(const std::map<std::string, HeldFile>& files, std::size_t length,
                  const std::map<std::string, HeldFile>* more = nullptr) const;
  std::filesystem::path peer_folder(const std::string& peer) const;
  // The evidence of commits whose parts have not all been applied yet.
  std::vector<Evidence> still_waited_for() const;
  void keep_evidence_only(const std::vector<Evidence>& waiting);
  // The log removed from the disk for good (raises with it kept).
  void remove_log();
  std::filesystem::path folder_;
  std::filesystem::path path_;
  int64_t end_ = 0;           // where the next record goes
  int64_t last_start_ = 0;    // where the last record appended begins
  int64_t first_start_ = 0;   // where the first record begins: after the header, or 0 when there is none
  int unapplied_ = 0;         // records appended and not applied yet
  int64_t placed_bytes_ = 0;  // see bytes_committed()
  bool pending_ = false;
  bool holds_moves_ = false;
  int unfinished_ = 0;                // see unfinished()
  bool names_changed_ = false;        // records made or removed names in the folder
  std::vector<std::string> written_;  // host files written since the log was begun (sorted)
  // Files placed beside the log (flushed with their records) and not
  // written in place since: a checkpoint need not flush them again.
  std::vector<std::string> placed_flushed_;
  std::vector<Evidence> evidence_;  // the commit records of groups that span drives
  std::string kept_aside_;          // see kept_aside()
  int fail_apply_ = 0;
  bool fail_apply_always_ = false;
};

}  // namespace plat
