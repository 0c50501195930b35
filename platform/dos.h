// DOS drives and files on host folders: 8.3 names that can never leave their
// drive's folder, sequential text files, fixed-length record files, directory
// search, free space, and per-drive fault injection for tests.
#pragma once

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

#include "platform/commit_state.h"

namespace plat {

enum class DriveKind { removable, fixed };

// The kinds of operation an injected fault counts.
enum class FaultOp { any, create, write, rename, remove, close };

struct DriveFaults {
  bool write_protected = false;       // every create, write, delete, rename: 70
  bool not_ready = false;             // every access: 71
  std::optional<int64_t> full_after;  // bytes that may still be written, then 61
  bool full_for_new_files = false;    // a create is 61
  int fail_nth_write = 0;             // 1-based count of writes, 0 = off
  int fail_nth_write_code = 61;
  int writes_seen = 0;
  // The Nth operation of `fail_op` (creates, writes, renames, deletes and
  // closes of written files counted together for `any`) fails with
  // `fail_code`; with `keep_failing` every one after it fails too.
  FaultOp fail_op = FaultOp::any;
  int fail_nth = 0;  // 1-based, 0 = off
  int fail_code = 61;
  bool keep_failing = false;
  int ops_seen = 0;
  // The next commit's files fail to be written with this number once its
  // record is on the disk (as a disk that filled up in between); with
  // `fail_apply_always` every later try too, until the drive is mounted
  // again. 0 = off.
  int fail_apply = 0;
  bool fail_apply_always = false;
  bool counts(FaultOp op) const;
};

struct FreeSpace {
  int sectors_per_cluster = 0;
  int free_clusters = 0;  // capped at 32767
  int bytes_per_sector = 0;
  int total_clusters = 0;
};

struct Drive {
  char letter = 'C';
  DriveKind kind = DriveKind::fixed;
  std::filesystem::path folder;
  DriveFaults faults;
  std::optional<FreeSpace> free_override;
  // A disk of a given size and free space, as a mount option sets them
  // (machine.cfg): the free space is what writes may use before 61.
  std::optional<int64_t> size_bytes;
  std::optional<int64_t> free_bytes;
  // The host failure count (+1) at which the folder was last found there:
  // record and line work on open files checks it again only after a failure.
  mutable uint64_t folder_seen_at = 0;
  // Whether a name in the folder may have been made, renamed or removed
  // since the folder was last flushed (true until a commit flushes it): a
  // group's commit that makes and removes no name flushes the folder before
  // removing its log only then.
  bool names_unflushed = true;
  // The host will not let the session write the folder (a read-only mount,
  // a folder the user may only read): the errno the host gave, found at the
  // mount. The drive is then write protected, as a diskette with its tab
  // set is: every change is refused with 70 when it is asked for.
  int host_refusal = 0;
  // The drive holds a log of unfinished work but cannot be written (read
  // only or not ready at the mount): nothing on it is changed, and nothing
  // on it is opened, until a mount where it can be written finishes it.
  bool held_back = false;
  // A commit's record is on the disk but its files could not all be
  // written: nothing of the drive is read until they are (Dos).
  bool log_unfinished = false;
  // The mount found the drive's redo log damaged before the point it had
  // been applied to: nothing of it was applied (the files are as the disk
  // held them, and the documents it held that were not applied yet are
  // not in them), and it was kept aside under `kept_log`, a host name of
  // the folder that no DOS name reaches. The session tells the user.
  bool log_kept_aside = false;
  std::string kept_log;

  // Every create, write, delete and rename is refused (70).
  bool writes_refused() const { return faults.write_protected || host_refusal != 0; }
};

// Thrown by a commit that a test stops at a step (Dos::stop_commit_at), as a
// kill would stop it there. Nothing catches it but the test.
struct CommitStopped {
  int step = 0;
};

class DriveFiles;
struct HeldFile;
class HeldWrites;
class HostDrive;
class RedoLog;
struct RedoRecord;

// A parsed DOS file name: drive letter and the 8.3 name in upper case.
struct DosName {
  char drive = 0;
  std::string name;  // "I-ACME01.CNF"
};

struct FoundFile {
  std::string name;  // upper-case 8.3
  uint32_t size = 0;
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

enum class SeqMode { input, output, append };

// Open file modes as the run-time's OPEN statement knows them.
enum class FileMode { input, output, append, random };

class Dos {
 public:
  Dos();
  ~Dos();

  void add_drive(Drive d);
  // The drives that hold unfinished work they cannot finish (Drive::held_back).
  std::vector<char> held_back_drives() const;
  // The error number that keeps a drive's log from being finished
  // (Drive::log_unfinished), or 0.
  int unfinished_error(char letter) const;
  // The state of a drive's log (platform/commit_state.h).
  LogState log_state(char letter) const;
  // The drives whose redo log was found damaged and kept aside, unapplied
  // (Drive::log_kept_aside), at the mount or since.
  std::vector<char> drives_with_log_kept_aside() const;
  void remove_drive(char letter);
  Drive* drive(char letter);
  const Drive* drive(char letter) const;
  std::vector<char> drive_letters() const;
  char current_drive() const { return current_; }
  void set_current_drive(char letter) { current_ = letter; }
  std::pair<int, int> version() const { return {3, 10}; }

  // Parses and checks a name (64 when not a valid DOS name, 71 for a drive
  // that is absent or not ready). Throws RuntimeError.
  DosName parse_name(std::string_view name) const;
  // Host path of a checked name (the file need not exist).
  std::filesystem::path host_path(const DosName& n) const;
  bool exists(std::string_view name) const;

  // ---- files by file number 1..15 ----
  void open(int number, std::string_view name, FileMode mode, int record_length = 128);
  // Closing a closed number does nothing. Closing a file written
  // sequentially moves its new contents over the old file; when that fails
  // the old file stays and the error is raised (the number is closed anyway).
  void close(int number);
  void close_all();  // every number closed; the first error raised after
  // Closes every number without finishing what is being written: files
  // opened for output keep their old contents. For a program stopped by an
  // error, whose rewrites are incomplete.
  void drop_unfinished();

  // ---- write groups (platform/write_group.h) ----
  // Between begin_group() and commit_group() every write is held; commit
  // writes them all through the redo log (raising the error number of a
  // failure: nothing written when the log could not be made, the rest
  // finished by the next mount when it could). abandon_group() drops the
  // writes since the matching begin. Groups nest.
  void begin_group();
  void commit_group();
  void abandon_group();
  void abandon_all_groups();
  int group_depth() const;
  // Tests: the next commit stops at its `step`th step (1: the record
  // written but for its end; 2: on the disk, nothing applied; then after
  // each file applied) by throwing CommitStopped; 0 = never. The Dos is then
  // as a killed process leaves it: it writes nothing more, not even when
  // destroyed.
  void stop_commit_at(int step) { commit_stop_ = step; }
  // Tests: the Dos is from now on as a killed process leaves it.
  void stop_as_killed() { stopped_ = true; }
  // While a program runs, a commit leaves its files unflushed and its
  // record in the drive's log (platform/write_group.h), until a checkpoint:
  // before any change outside a group, when the log grows large, and when
  // this is turned off (at the program's end) or the drive goes. Off, every
  // commit ends with the checkpoint. Turning it off raises the error number
  // of a checkpoint that failed (its log is then kept for the next mount).
  void defer_flushes(bool on);
  // Commits kept for the user's answer: while on, a commit that its drives
  // have room for is kept in memory, over the disk (the program and every
  // later one read it there), and made durable with everything committed
  // since, at once, by make_commits_durable() before the program next waits
  // for the user, or when what is kept grows large, and at the end. A
  // session killed before that loses only documents whose save the user
  // never saw answered; the disk holds each group whole or not at all.
  // The checkpoints of the logs come when a log grows large and at the
  // end, not at each program's end. For the session's machine; tests of
  // the commit steps keep it off.
  // A failure leaves nothing of them logged: they are dropped, not saved
  // (drop_kept_commits), and the error raised.
  void keep_commits_for_answer(bool on);
  void make_commits_durable();
  // The commits kept for the answer dropped unwritten, with whatever was
  // open over them: every open group, every file number (closed without
  // finishing a rewrite).
  void drop_kept_commits();
  bool is_open(int number) const;
  FileMode mode_of(int number) const;

  // Sequential output.
  void write_text(int number, std::string_view text, bool line_end = true);
  void write_number_single(int number, float value, bool line_end = true);
  void write_number_double(int number, double value, bool line_end = true);
  // Sequential input.
  std::string line_input(int number);
  double input_number(int number);
  std::string input_string(int number);
  bool eof(int number);
  // Record files.
  std::vector<uint8_t> get(int number, int32_t record);
  // The same into the caller's buffer: its first record-length bytes (the
  // rest zeros), with nothing allocated.
  void get(int number, int32_t record, std::span<uint8_t> out);
  void put(int number, int32_t record, std::span<const uint8_t> bytes);
  // Whole records in bulk, for a file read or rewritten from end to end:
  // `out` (or `bytes`) holds records first, first + 1, ... back to back, a
  // whole number of them (else 5). The bytes are those of that many gets
  // (zeros past the end of the file) or puts one after the other, in one
  // read or one write.
  void get_records(int number, int32_t first, std::span<uint8_t> out);
  void put_records(int number, int32_t first, std::span<const uint8_t> bytes);
  int record_length(int number) const;
  int64_t length_of(int number);  // bytes (LOF)

  // Whole-file services.
  void remove(std::string_view pattern);  // wildcards allowed; 53 when none
  void rename(std::string_view from, std::string_view to);
  std::vector<FoundFile> find(std::string_view pattern) const;  // name order
  FreeSpace free_space(char letter) const;

  // Raw whole-file access for the machine's own use (install, tests).
  std::vector<uint8_t> read_all(std::string_view name) const;
  void write_all(std::string_view name, std::span<const uint8_t> bytes);

 private:
  struct OpenFile;
  struct Group;
  // ---- drives (dos.cpp) ----
  void mount(Drive& d);
  // The configured, ready drive of a letter (71 otherwise).
  Drive& ready_drive(char letter);
  const Drive& ready_drive(char letter) const;
  // The same for work on a file already open: the folder is looked at again
  // only when a host call failed since it was last seen.
  Drive& open_file_drive(char letter);
  [[gnu::noinline]] Drive& open_file_drive_checked(char letter);
  // The files of a drive as the program sees them now: the group's held
  // writes while a group is open, else the host folder
  // (platform/drive_files.h). Every file service asks this once.
  DriveFiles& files_of(char letter);
  DriveFiles& files_of(char letter) const { return const_cast<Dos&>(*this).files_of(letter); }
  HostDrive& host_of(char letter);
  // The letter that stands for every letter over the same folder (the first
  // of them): their held writes and the commits kept for the answer are
  // kept under it, so that each letter reads what the others wrote.
  char folder_letter(char letter) const {
    return letter >= 'A' && letter <= 'Z' && folder_letters_[letter - 'A'] != 0
               ? folder_letters_[letter - 'A']
               : letter;
  }
  void name_folder_letters();
  // The host name a DOS name of the drive opens, or none.
  std::optional<std::string> existing(const Drive& d, const std::string& name) const;
  // A file of the drive that is a link leading outside its folder is
  // refused (75), never followed.
  void refuse_outside_link(const Drive& d, const std::string& host) const;
  // Forgets the records every open file holds in memory (after anything
  // that may change files behind them: a group's end, a whole-file service).
  void drop_record_caches();
  // Whether a file is open on some number (only for output or append when
  // `writers_only`).
  bool is_open_file(char drive, const std::string& name, bool writers_only) const;
  // ---- injected faults and the room on a drive (dos.cpp) ----
  void count_op(Drive& d, FaultOp op);
  void check_change(Drive& d, FaultOp op);
  // Fault checks before a write that makes the file grow by `bytes`, and the
  // bookkeeping of the space used once it succeeded.
  void check_write(Drive& d, int64_t bytes);
  void check_create(Drive& d);
  void use_space(Drive& d, int64_t bytes);
  // ---- groups, logs and checkpoints (dos_groups.cpp) ----
  HeldWrites* held_of(char letter);
  const HeldWrites* held_of(char letter) const { return const_cast<Dos&>(*this).held_of(letter); }
  [[gnu::noinline]] HeldWrites* held_of_found(char letter);
  // Before a file of the drive is opened or read: a log whose records were
  // not all written is written again first (outside a group; raises when
  // that still fails), so that nothing half written or stale is read.
  void finish_unfinished(Drive& d);
  // Appends the group's records, the first drive's last (raises, with
  // nothing of the group logged, when one cannot be appended).
  void log_group(std::vector<std::pair<char, RedoRecord>>& records, const std::function<void()>& step);
  // Writes committed records through the drives' logs: one commit point
  // for records over several drives, the files applied, the logs that are
  // due checkpointed. Raises with nothing logged when a record cannot be.
  void write_through_logs(std::vector<std::pair<char, RedoRecord>>& records,
                          const std::function<void()>& step);
  // Raises 61 unless the file systems have room for every record of
  // `demands` and what its files add, the drives of one file system counted
  // together: what is taken is always written.
  struct RoomDemand {
    char letter = 0;
    const std::map<std::string, HeldFile>* files = nullptr;
    const std::map<std::string, HeldFile>* more = nullptr;  // written over them, in the same record
  };
  void check_room(const std::vector<RoomDemand>& demands);
  // The room a write of `bytes` outside a group takes beside the commits
  // kept for the answer (raises 61 when they would not fit).
  void check_kept_room(const Drive& d, int64_t bytes);
  // The step hook of a test's stopped commit (stop_commit_at), or none.
  std::function<void()> commit_step(int& steps);
  // The checkpoint of a drive's log (raises when it fails: the log is kept).
  void checkpoint(char letter);
  // Every drive's, the first failure raised after all were tried.
  void checkpoint_all();
  void after_group();
  // Rule 7 of platform/commit_state.h: every open file gives up its host
  // descriptor and pages, and opens its file by its name when next used.
  // Called wherever a host file may have been replaced under an open one:
  // after a group, after kept commits are made durable under an open
  // group, after a checkpoint wrote a log's records again.
  void reopen_files_by_name();
  // ---- open files (dos_files.cpp) ----
  OpenFile& file(int number);
  const OpenFile& file(int number) const;
  // The close of an open file; raises the first failure (a write that
  // failed before it first), the file closed anyway.
  void finish(OpenFile& f);
  // A rewrite given up: its scratch copy goes, the old file stays.
  void drop_rewrite(OpenFile& f);
  // Buffered sequential output: writes what a file has waiting (raises);
  // flush_pending keeps a failure for the close to raise.
  void write_pending(OpenFile& f);
  void flush_pending(OpenFile& f);
  void flush_all_pending() const;
  void write_sequential(int number, std::string_view bytes);
  int64_t file_size(OpenFile& f);
  // ---- records (dos_records.cpp) ----
  // The page `page` of a record file's cache, read when first needed.
  uint8_t* page_of(OpenFile& f, int64_t page);
  [[gnu::noinline]] uint8_t* read_page(OpenFile& f, int64_t page);
  // A record read whole from the pages, at its byte `offset`.
  [[gnu::noinline]] void read_record(OpenFile& f, int64_t offset, std::span<uint8_t> out);

  std::map<char, Drive> drives_;
  // The drives by letter A..Z (null: none), kept with `drives_`: a record
  // access finds its drive without a search.
  Drive* by_letter_[26] = {};
  char folder_letters_[26] = {};  // see folder_letter()
  // The host folder of each drive, with its redo log.
  std::map<char, std::unique_ptr<HostDrive>> hosts_;
  char current_ = 'C';
  std::unique_ptr<OpenFile> files_[16];
  std::unique_ptr<Group> group_;
  int commit_stop_ = 0;
  bool stopped_ = false;  // a test stopped a commit: nothing more is written
  // The drives whose logs hold parts of groups that a drive's log (the key)
  // committed: they are checkpointed before it.
  std::map<char, std::vector<char>> parts_of_;
  bool logs_pending_ = false;  // some log may be on the disk
  bool defer_ = false;
  bool keep_for_answer_ = false;
  // The commits kept for the user's answer, drive by drive: the files as
  // they stand after them, over the disk.
  std::map<char, HeldWrites> kept_;
  // What the records of the kept commits take in the logs (counted at each
  // commit, and grown by every write outside a group since), and the room
  // the disk had when they began to be kept.
  int64_t kept_log_bytes_ = 0;
  std::optional<int64_t> kept_free_bytes_;
  std::vector<uint8_t> record_buffer_;  // a put's data padded or cut to one record
  std::string item_buffer_;             // a written item with its line end
};

}  // namespace plat
