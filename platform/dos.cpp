// DOS drives and files on host folders.
//
// Record puts and appends go straight to the host file; a write that cannot
// be completed leaves the file as it was before it. A file opened for
// sequential output (and every whole-file write) is built under a scratch
// name no DOS name can reach, flushed to the disk, and moved over the old
// file only when the program closes it: a failed write, an error that stops
// the program, or a kill before the close leave the old file whole. The
// scratch copies a kill leaves behind are removed when the drive is mounted.
//
// Inside a write group (platform/write_group.h) none of this touches the
// disk: every write goes to the drive's held writes, which the program's
// reads, searches and sizes see, until the commit writes them all.
#include "platform/dos.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <unordered_map>

#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/host_files.h"
#include "platform/numbers.h"
#include "platform/redo_log.h"
#include "platform/write_group.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

constexpr int max_file_number = 15;
constexpr int max_record_length = 32767;
// No file grows past what a DOS 3 fixed disk holds: a record number typed
// far too large is a full disk, not a huge host file.
constexpr int64_t max_file_bytes = int64_t{32} << 20;
// A drive letter that is not configured reads like an empty drive.
constexpr int absent_drive_error = err::disk_not_ready;
// A rename from one drive to another: the run-time refuses it as a bad name.
constexpr int rename_across_drives_error = err::bad_file_name;
constexpr char end_of_file_mark = 0x1A;
constexpr int bytes_per_sector = 512;
constexpr int max_sectors_per_cluster = 64;  // cluster size stays within 32768
constexpr int64_t max_clusters = 32767;
// A log past this is checkpointed at the commit that made it so: a replay
// stays short.
constexpr int64_t max_log_bytes = int64_t{1} << 20;

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

[[noreturn]] void raise_host(int e) { raise(host::error_number(e)); }

std::vector<uint8_t> read_whole(int fd) {
  std::vector<uint8_t> out(std::size_t(host::size_of(fd)));
  out.resize(host::read_at(fd, 0, out.data(), out.size()));
  return out;
}

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() { ::close(fd_); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

FoundFile found_file(const std::string& name, const fs::path& path) {
  FoundFile f;
  f.name = name;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return f;
  f.size = uint32_t(std::min<int64_t>(st.st_size, UINT32_MAX));
  std::tm tm{};
  const time_t t = st.st_mtime;
  if (::localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) return f;
  // A directory entry holds the year up to 2107 and seconds in steps of two.
  f.year = std::min(tm.tm_year + 1900, 2107);
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.minute = tm.tm_min;
  f.second = tm.tm_sec / 2 * 2;
  return f;
}

int clusters_of(uint64_t bytes, int sectors_per_cluster) {
  const uint64_t n = bytes / uint64_t(sectors_per_cluster * bytes_per_sector);
  return int(std::min<uint64_t>(n, max_clusters));
}

}  // namespace

struct Dos::OpenFile {
  FileMode mode = FileMode::input;
  char drive = 'C';
  std::string name;       // upper-case 8.3
  fs::path path;          // the host file the bytes are read from and written to
  std::string host_name;  // its name in the drive's folder
  int fd = -1;            // opened when first needed
  int record_length = 128;
  int64_t size = 0;      // bytes in the file (output, append, random)
  int64_t write_at = 0;  // where the next sequential item goes
  // Output and append: the items written since the last flush, to go to
  // the file at `pending_at` in one write (the file was `pending_restore`
  // bytes long before them). A write that failed there is raised by the
  // close, as `deferred_error`.
  std::string pending;
  int64_t pending_at = 0;
  int64_t pending_restore = 0;
  int deferred_error = 0;
  static constexpr std::size_t pending_limit = 65536;
  std::string data;        // input: the text up to the first 1Ah
  std::size_t pos = 0;     // input: the next character
  bool short_get = false;  // random: the last get ran past the end
  // Random: the file's bytes page by page as last read or written, filled
  // when first read; every put writes through to the file (or the group's
  // held writes) first, so the cache never holds what the file does not.
  // A page past the end holds zeros there, as a read of a gap gives them.
  static constexpr int64_t page_bytes = 32768;
  std::unordered_map<int64_t, std::unique_ptr<uint8_t[]>> pages;
  // The page last found in `pages` (its entries stay where they are until
  // cleared, which forgets it): records are mostly read in order.
  int64_t last_page = -1;
  uint8_t* last_page_bytes = nullptr;
  uint8_t* page(int64_t n) {
    if (last_page_bytes != nullptr && last_page == n) return last_page_bytes;
    const auto it = pages.find(n);
    if (it == pages.end()) return nullptr;
    last_page = n;
    last_page_bytes = it->second.get();
    return last_page_bytes;
  }
  void clear_pages() {
    pages.clear();
    last_page = -1;
    last_page_bytes = nullptr;
  }
  // Another number is (or was) open on the same file: a put here makes
  // those read it again. Set at the open, never cleared (a close only ends
  // sharing, and a stale mark costs a look, not a wrong read).
  bool shared = false;
  // Output: `path` is a scratch copy that replaces `target` at the close.
  // `broken` once a write failed: a copy that would replace an old file is
  // then dropped at the close, and the old file stays; a new file is made
  // with what was written, as DOS makes it (its program erases it).
  fs::path target;
  bool scratch = false;
  bool replaces = false;
  bool broken = false;

  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // Dropping a file that was never closed drops its scratch copy with it.
  ~OpenFile() { discard(); }

  const std::string& host() const { return host_name; }
  void set_path(fs::path p) {
    path = std::move(p);
    host_name = path.filename().string();
  }
  void forget_fd() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    clear_pages();
  }
  void discard() {
    forget_fd();
    if (scratch) ::unlink(path.c_str());
    scratch = false;
  }
  // The close: a scratch copy is flushed and moved over its target. The
  // run-time's number when that fails (the old file is then kept), else 0.
  int finish() {
    if (!scratch || (broken && replaces)) {
      discard();
      return 0;
    }
    int code = fd >= 0 ? host::sync_file(fd) : 0;
    if (fd >= 0 && ::close(fd) != 0 && code == 0 && errno != EINTR) code = host::error_number(errno);
    fd = -1;
    if (code == 0 && !fs::exists(path)) code = host::replace_whole(path, {});
    if (code == 0) code = host::replace_by(path, target);
    if (code != 0) ::unlink(path.c_str());
    scratch = false;
    return code;
  }
  // The close inside a write group: the move is held like every write.
  void finish_held(HeldWrites& h) {
    if (scratch) {
      if (broken && replaces)
        h.remove(host());
      else
        h.rename(host(), target.filename().string());
    }
    forget_fd();
    scratch = false;  // nothing of it is on the disk to remove
  }

  bool at_end() const { return pos >= data.size(); }
  char peek() const { return data[pos]; }
  bool at_line_end() const { return !at_end() && (peek() == '\r' || peek() == '\n'); }
  void skip_blanks() {
    while (!at_end() && peek() == ' ') ++pos;
  }
  // CR LF, a lone CR or a lone LF.
  void skip_line_end() {
    if (at_end()) return;
    if (peek() == '\r') {
      ++pos;
      if (!at_end() && peek() == '\n') ++pos;
    } else if (peek() == '\n') {
      ++pos;
    }
  }
  // After an item: trailing blanks, then one comma or one line end.
  void skip_separator() {
    skip_blanks();
    if (!at_end() && peek() == ',')
      ++pos;
    else
      skip_line_end();
  }
};

// The writes of an open group, drive by drive, and the states of the outer
// groups saved at each nested start.
struct Dos::Group {
  std::map<char, HeldWrites> drives;
  std::vector<std::map<char, HeldWrites>> outer;
  // The drive last found in `drives` (forgotten when `drives` is replaced).
  char last_letter = 0;
  HeldWrites* last = nullptr;
};

Dos::Dos() = default;
// Lines appended to a file the program never closed still reach it, and
// every log is checkpointed: a machine that ends leaves none behind.
Dos::~Dos() {
  if (stopped_) return;  // as a killed process: nothing more is written
  flush_all_pending();
  (void)checkpoint_all();
}

// ---- drives ----

void Dos::add_drive(Drive d) {
  d.letter = upper(d.letter);
  if (d.free_bytes) d.faults.full_after = *d.free_bytes;
  if (drives_.count(d.letter) != 0) (void)checkpoint(d.letter);
  logs_.erase(d.letter);
  mount(d);
  const char letter = d.letter;
  Drive& added = drives_[letter] = std::move(d);
  if (letter >= 'A' && letter <= 'Z') by_letter_[letter - 'A'] = &added;
}

// Mounting a drive finishes a group whose log is complete and removes the
// scratch copies (and the incomplete log) a killed run left behind. A drive
// that cannot be written is left exactly as it is: a log found there waits,
// and the drive with it.
void Dos::mount(Drive& d) {
  std::error_code ec;
  if (!fs::is_directory(d.folder, ec)) return;
  if (d.faults.write_protected || d.faults.not_ready) {
    d.held_back = RedoLog::found_in(d.folder);
    return;
  }
  // A replay that fails keeps the log: every change of the drive's files
  // outside a group tries it again first, and fails with it.
  auto log = std::make_unique<RedoLog>(d.folder);
  (void)log->replay();
  d.log_unfinished = log->unfinished() != 0;
  logs_pending_ = logs_pending_ || log->pending();
  logs_[d.letter] = std::move(log);
  for (fs::directory_iterator it(d.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string host = it->path().filename().string();
    std::error_code type_ec;
    if (host.ends_with(host::scratch_suffix) && it->is_regular_file(type_ec)) ::unlink(it->path().c_str());
  }
}

std::vector<char> Dos::held_back_drives() const {
  std::vector<char> out;
  for (const auto& [letter, d] : drives_)
    if (d.held_back) out.push_back(letter);
  return out;
}

void Dos::remove_drive(char letter) {
  letter = upper(letter);
  (void)checkpoint(letter);
  logs_.erase(letter);
  if (letter >= 'A' && letter <= 'Z') by_letter_[letter - 'A'] = nullptr;
  drives_.erase(letter);
}

Drive* Dos::drive(char letter) { return const_cast<Drive*>(static_cast<const Dos&>(*this).drive(letter)); }

const Drive* Dos::drive(char letter) const {
  letter = upper(letter);
  if (letter >= 'A' && letter <= 'Z') return by_letter_[letter - 'A'];
  auto it = drives_.find(letter);
  return it == drives_.end() ? nullptr : &it->second;
}

std::vector<char> Dos::drive_letters() const {
  std::vector<char> out;
  for (const auto& [letter, d] : drives_) out.push_back(letter);
  return out;
}

const Drive& Dos::ready_drive(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) raise(absent_drive_error);
  if (d->faults.not_ready || d->held_back) raise(err::disk_not_ready);
  std::error_code ec;
  if (!fs::is_directory(d->folder, ec)) raise(err::disk_not_ready);
  return *d;
}

Drive& Dos::ready_drive(char letter) {
  Drive& d = const_cast<Drive&>(static_cast<const Dos&>(*this).ready_drive(letter));
  d.folder_seen_at = host::failures() + 1;
  return d;
}

Drive& Dos::open_file_drive(char letter) {
  // A file's letter is a checked one: its drive is found by its place.
  if (letter >= 'A' && letter <= 'Z') {
    Drive* d = by_letter_[letter - 'A'];
    if (d != nullptr && !d->faults.not_ready && !d->log_unfinished &&
        d->folder_seen_at == host::failures() + 1) [[likely]]
      return *d;
  }
  return open_file_drive_checked(letter);
}

Drive& Dos::open_file_drive_checked(char letter) {
  Drive* d = drive(letter);
  if (d == nullptr) raise(absent_drive_error);
  if (d->faults.not_ready || d->held_back) raise(err::disk_not_ready);
  finish_unfinished(*d);
  if (d->folder_seen_at != host::failures() + 1) return ready_drive(letter);
  return *d;
}

void Dos::drop_record_caches() {
  for (auto& f : files_)
    if (f) f->clear_pages();
}

// ---- injected faults ----

bool DriveFaults::counts(FaultOp op) const {
  return fail_nth > 0 && (fail_op == FaultOp::any || fail_op == op);
}

void Dos::count_op(Drive& d, FaultOp op) {
  DriveFaults& f = d.faults;
  if (!f.counts(op)) return;
  ++f.ops_seen;
  if (f.ops_seen == f.fail_nth || (f.keep_failing && f.ops_seen > f.fail_nth)) raise(f.fail_code);
}

void Dos::check_write(Drive& d, int64_t bytes) {
  if (d.faults.not_ready) raise(err::disk_not_ready);
  if (d.faults.write_protected) raise(err::permission_denied);
  ++d.faults.writes_seen;
  if (d.faults.fail_nth_write > 0 && d.faults.writes_seen == d.faults.fail_nth_write)
    raise(d.faults.fail_nth_write_code);
  count_op(d, FaultOp::write);
  if (d.faults.full_after && bytes > *d.faults.full_after) raise(err::disk_full);
  // Held writes reach the disk only at the commit: their room is checked now.
  if (bytes <= 0 || !group_) return;
  if (const HeldWrites* h = held_of(d.letter); h != nullptr) {
    // Items still waiting to be held take room too, less than one buffer
    // on each number: when that much more fits, they do.
    if (h->room_for(bytes + max_file_number * int64_t(OpenFile::pending_limit))) return;
    int64_t waiting = 0;
    for (const auto& f : files_)
      if (f && f->drive == d.letter && !f->pending.empty())
        waiting += std::max<int64_t>(0, f->size - f->pending_restore);
    if (!h->room_for(bytes + waiting)) raise(err::disk_full);
  }
}

void Dos::check_create(Drive& d) {
  if (d.faults.not_ready) raise(err::disk_not_ready);
  if (d.faults.write_protected) raise(err::permission_denied);
  if (d.faults.full_for_new_files) raise(err::disk_full);
  count_op(d, FaultOp::create);
}

void Dos::check_change(Drive& d, FaultOp op) {
  if (d.faults.not_ready) raise(err::disk_not_ready);
  if (d.faults.write_protected) raise(err::permission_denied);
  count_op(d, op);
}

void Dos::use_space(Drive& d, int64_t bytes) {
  if (d.faults.full_after) *d.faults.full_after -= std::min(bytes, *d.faults.full_after);
}

// ---- write groups ----

HeldWrites* Dos::held_of(char letter) {
  if (!group_) return nullptr;
  if (group_->last != nullptr && group_->last_letter == letter) [[likely]]
    return group_->last;
  return held_of_found(letter);
}

HeldWrites* Dos::held_of_found(char letter) {
  auto it = group_->drives.find(letter);
  if (it == group_->drives.end()) {
    const Drive* d = drive(letter);
    if (d == nullptr) return nullptr;
    it = group_->drives.emplace(letter, HeldWrites(d->folder)).first;
  }
  group_->last_letter = letter;
  group_->last = &it->second;
  return group_->last;
}

const HeldWrites* Dos::held_of(char letter) const {
  if (!group_) return nullptr;
  if (group_->last != nullptr && group_->last_letter == letter) return group_->last;
  auto it = group_->drives.find(letter);
  return it == group_->drives.end() ? nullptr : &it->second;
}

void Dos::begin_group() {
  flush_all_pending();
  if (!group_) {
    // A group reads the files as its drive's log leaves them: one whose
    // records were not all written is written again first.
    for (const auto& [letter, log] : logs_)
      if (log->unfinished() != 0) (void)checkpoint(letter);
    group_ = std::make_unique<Group>();
    return;
  }
  group_->outer.push_back(group_->drives);
}

int Dos::group_depth() const { return group_ ? int(group_->outer.size()) + 1 : 0; }

void Dos::abandon_group() {
  if (!group_) return;
  flush_all_pending();
  // Nothing of the disk changed: only a file the group wrote reads
  // otherwise once its writes are dropped, so only its pages (and, as the
  // outermost group ends, its host file and size) are taken again. A group
  // that wrote no open file (a drive's write test) leaves them all as
  // they were.
  std::vector<OpenFile*> written;
  for (auto& f : files_) {
    if (!f) continue;
    const auto it = group_->drives.find(f->drive);
    if (it != group_->drives.end() && it->second.files().count(f->host()) != 0) written.push_back(f.get());
  }
  for (OpenFile* f : written) f->clear_pages();
  if (!group_->outer.empty()) {
    group_->last = nullptr;
    group_->drives = std::move(group_->outer.back());
    group_->outer.pop_back();
    return;
  }
  group_.reset();
  for (OpenFile* f : written) {
    f->forget_fd();
    if (f->mode == FileMode::input) continue;
    // A rewrite the group held is dropped with it: its close leaves the old
    // file, or no file, as a failed rewrite does.
    if (f->mode == FileMode::output) f->broken = f->replaces = true;
    f->size = file_size(*f);
    f->write_at = std::min(f->write_at, f->size);
  }
}

void Dos::abandon_all_groups() {
  if (!group_) return;
  flush_all_pending();
  group_.reset();
  after_group();
}

namespace {

// A name for a group that spans drives, the same in the records of all of
// them: never 0 (the mark of a group on one drive).
uint64_t new_group_number() {
  static std::mt19937_64 numbers{std::random_device{}() ^ uint64_t(::getpid()) << 32 ^
                                 uint64_t(::time(nullptr))};
  uint64_t n = 0;
  while (n == 0) n = numbers();
  return n;
}

// Where `to` lies seen from `from`: relative where it can be, so that a
// machine folder moved whole keeps its logs' meaning.
std::string folder_seen_from(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::path relative = fs::relative(to, from, ec);
  return ec || relative.empty() ? fs::absolute(to, ec).string() : relative.string();
}

}  // namespace

void Dos::log_group(std::vector<std::pair<char, RedoRecord>>& records, const std::function<void()>& step) {
  std::vector<RedoLog*> logged;
  // The parts first, the first drive's record last: it commits the group.
  for (std::size_t k = 0; k < records.size(); ++k) {
    auto& [letter, record] = records[(k + 1) % records.size()];
    RedoLog& log = log_of(letter, drive(letter)->folder);
    // A log whose records are not all written may have given the group
    // files cut short to read: it is not committed on top of them. A
    // record that moves files stands alone in its log.
    int code = log.unfinished();
    if (code == 0 && log.pending() && (record.moves() || log.holds_moves())) code = checkpoint(letter);
    if (code == 0) code = log.append(record, step);
    if (code != 0) {
      // Not every part is logged: none of the group is written.
      for (RedoLog* done : logged) done->drop_last();
      after_group();
      raise(code);
    }
    logged.push_back(&log);
    logs_pending_ = true;
  }
}

void Dos::commit_group() {
  if (!group_) return;
  flush_all_pending();
  if (!group_->outer.empty()) {
    group_->outer.pop_back();  // the outer group holds them now
    return;
  }
  // The group ends here whatever happens below.
  const std::unique_ptr<Group> g = std::move(group_);
  int steps = 0;
  CommitStep step;
  if (commit_stop_ > 0)
    step = [this, &steps] {
      if (++steps != commit_stop_) return;
      stopped_ = true;
      throw CommitStopped{steps};
    };
  std::vector<std::pair<char, RedoRecord>> records;
  for (auto& [letter, h] : g->drives) {
    if (h.empty() || drive(letter) == nullptr) continue;
    h.settle_moves();
    records.emplace_back(letter, RedoRecord{});
    records.back().second.files = h.release_files();
  }
  if (records.empty()) {
    after_group();
    return;
  }
  if (records.size() > 1) {
    const uint64_t number = new_group_number();
    const fs::path& first = drive(records.front().first)->folder;
    for (std::size_t i = 0; i < records.size(); ++i) {
      RedoRecord& r = records[i].second;
      r.group = number;
      const fs::path& own = drive(records[i].first)->folder;
      if (i == 0) {
        r.role = RecordRole::commit;
        for (std::size_t j = 1; j < records.size(); ++j)
          r.peers.push_back(folder_seen_from(own, drive(records[j].first)->folder));
      } else {
        r.role = RecordRole::part;
        r.peers.push_back(folder_seen_from(own, first));
      }
    }
  }
  log_group(records, step);
  // Committed: the document is saved. A failure from here on leaves the
  // log, which the next checkpoint (or the next mount) finishes; the
  // program reads nothing half written meanwhile (finish_unfinished).
  for (std::size_t i = 1; i < records.size(); ++i)
    parts_of_[records.front().first].push_back(records[i].first);
  std::vector<char> due;
  for (auto& [letter, record] : records) {
    RedoLog& log = log_of(letter, drive(letter)->folder);
    DriveFaults& faults = drive(letter)->faults;
    if (faults.fail_apply != 0) {
      log.fail_applies(faults.fail_apply, faults.fail_apply_always);
      faults.fail_apply = 0;
    }
    const int code = log.apply(record, step);
    drive(letter)->log_unfinished = code != 0;
    if (code == 0 && (!defer_ || log.bytes() > max_log_bytes || log.holds_moves())) due.push_back(letter);
  }
  // The parts before the first drive, whose log keeps the commit's evidence
  // while a part waits.
  for (auto it = due.rbegin(); it != due.rend(); ++it) (void)checkpoint(*it);
  after_group();
}

void Dos::defer_flushes(bool on) {
  defer_ = on;
  if (on) return;
  if (const int code = checkpoint_all(); code != 0) raise(code);
}

RedoLog& Dos::log_of(char letter, const fs::path& folder) {
  auto& log = logs_[letter];
  if (!log || log->folder() != folder) {
    if (log) (void)checkpoint(letter);
    log = std::make_unique<RedoLog>(folder);
  }
  return *log;
}

int Dos::checkpoint(char letter) {
  // After a commit stopped as by a kill only a mount finishes its group.
  if (stopped_) return 0;
  // The parts of the groups this drive's log committed go first: while one
  // waits, the log keeps the evidence of the commit.
  if (const auto parts = parts_of_.find(letter); parts != parts_of_.end()) {
    const std::vector<char> waiting = std::move(parts->second);
    parts_of_.erase(parts);
    for (char part : waiting)
      if (part != letter) (void)checkpoint(part);
  }
  const auto it = logs_.find(letter);
  if (it == logs_.end() || !it->second->pending()) return 0;
  Drive* d = drive(letter);
  const int code = it->second->checkpoint(d != nullptr && !d->names_unflushed);
  if (code == 0 && d != nullptr) d->names_unflushed = false;  // the folder was flushed last
  logs_pending_ = std::any_of(logs_.begin(), logs_.end(), [](const auto& l) { return l.second->pending(); });
  return code;
}

int Dos::checkpoint_all() {
  int first = 0;
  for (auto& [letter, log] : logs_)
    if (const int code = checkpoint(letter); code != 0 && first == 0) first = code;
  return first;
}

void Dos::settle(char letter) {
  if (!logs_pending_) return;
  if (const int code = checkpoint(letter); code != 0) raise(code);
}

void Dos::finish_unfinished(Drive& d) {
  if (!d.log_unfinished) return;
  const auto it = logs_.find(d.letter);
  if (it == logs_.end() || it->second->unfinished() == 0) {
    d.log_unfinished = false;
    return;
  }
  // Under an open group the disk must not change: only its commit (refused
  // while the log is unfinished) or a later read outside it tries again.
  if (!group_) (void)checkpoint(d.letter);
  if (const int code = it->second->unfinished(); code != 0) raise(code);
  d.log_unfinished = false;
}

void Dos::refuse_outside_link(const Drive& d, const fs::path& path) const {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  std::error_code target_ec, home_ec;
  const fs::path target = fs::canonical(path, target_ec);
  const fs::path home = fs::canonical(d.folder, home_ec);
  const fs::path inside = target_ec || home_ec ? fs::path() : target.lexically_relative(home);
  if (inside.empty() || *inside.begin() == "..") raise(err::path_file_access_error);
}

// After a group the files it touched may have been replaced or never made:
// every open file finds its host file again when next used.
void Dos::after_group() {
  for (auto& f : files_) {
    if (!f) continue;
    f->forget_fd();
    if (f->mode == FileMode::input) continue;
    f->size = file_size(*f);
    f->write_at = std::min(f->write_at, f->size);
  }
}

// ---- bytes of open files ----

int Dos::fd_of(OpenFile& f, bool create) {
  if (f.fd >= 0) return f.fd;
  const bool writing = f.mode != FileMode::input;
  if (create)
    if (Drive* d = drive(f.drive)) d->names_unflushed = true;  // the file may be made here
  int fd = ::open(f.path.c_str(), (writing ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0) | O_CLOEXEC, 0666);
  // A file the host will not let us write is still readable; its writes fail.
  if (fd < 0 && writing && (errno == EACCES || errno == EPERM || errno == EROFS) && !create)
    fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (!create && errno == ENOENT) return -1;  // reads as empty
    raise_host(errno);
  }
  f.fd = fd;
  return fd;
}

int64_t Dos::file_size(OpenFile& f) {
  if (const HeldWrites* h = held_of(f.drive)) return h->size(f.host());
  const int fd = fd_of(f, false);
  return fd < 0 ? 0 : host::size_of(fd);
}

std::size_t Dos::read_file(OpenFile& f, int64_t offset, uint8_t* out, std::size_t count) {
  if (const HeldWrites* h = held_of(f.drive)) return h->read(f.host(), offset, out, count);
  const int fd = fd_of(f, false);
  return fd < 0 ? 0 : host::read_at(fd, offset, out, count);
}

void Dos::write_file(OpenFile& f, int64_t offset, std::span<const uint8_t> bytes) {
  if (HeldWrites* h = held_of(f.drive)) {
    h->write(f.host(), offset, bytes);
    return;
  }
  settle(f.drive);
  host::write_at(fd_of(f, true), offset, bytes, f.size);
}

// ---- names ----

std::map<std::string, std::string> Dos::listing(const Drive& d) const {
  auto files = dosname::visible_files(d.folder);
  const HeldWrites* h = held_of(d.letter);
  if (h == nullptr) return files;
  for (const auto& [host, f] : h->files()) {
    const std::string name = dosname::visible_name(host);
    if (name.empty()) continue;
    if (f.present) {
      files[name] = host;
    } else if (const auto it = files.find(name); it != files.end() && it->second == host) {
      files.erase(it);
    }
  }
  return files;
}

std::optional<fs::path> Dos::existing(const Drive& d, const std::string& name) const {
  // A host file spelled exactly as the DOS name is the one the listing
  // would give (it wins over every other spelling); a held write of the
  // group under that spelling decides before it. Only when neither is there,
  // or the group holds the name under another spelling, is the whole folder
  // read.
  if (dosname::visible_name(name) == name) {
    const HeldWrites* h = held_of(d.letter);
    const HeldFile* held = h != nullptr ? h->held(name) : nullptr;
    const bool other_spelling =
        h != nullptr && std::any_of(h->files().begin(), h->files().end(), [&](const auto& f) {
          return f.first != name && dosname::visible_name(f.first) == name;
        });
    if (!other_spelling) {
      fs::path exact = d.folder / name;
      if (held != nullptr && held->present) return exact;
      struct stat st {};
      if (::stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (held != nullptr) return std::nullopt;  // removed in the group
        return exact;
      }
    }
  }
  const auto files = listing(d);
  const auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return d.folder / it->second;
}

DosName Dos::parse_name(std::string_view name) const {
  const auto parts = dosname::split(name, current_, false);
  ready_drive(parts.drive);
  return DosName{parts.drive, parts.joined()};
}

fs::path Dos::host_path(const DosName& n) const {
  const Drive& d = ready_drive(n.drive);
  if (auto found = existing(d, n.name)) return *found;
  return d.folder / n.name;
}

bool Dos::exists(std::string_view name) const {
  flush_all_pending();
  const DosName n = parse_name(name);
  return existing(ready_drive(n.drive), n.name).has_value();
}

bool Dos::is_open_file(char drive_letter, const std::string& name, bool writers_only) const {
  for (const auto& f : files_) {
    if (!f || f->drive != drive_letter || f->name != name) continue;
    if (!writers_only || f->mode == FileMode::output || f->mode == FileMode::append) return true;
  }
  return false;
}

// ---- opening and closing ----

Dos::OpenFile& Dos::file(int number) {
  if (number < 1 || number > max_file_number || !files_[number]) raise(err::bad_file_number);
  return *files_[number];
}

const Dos::OpenFile& Dos::file(int number) const {
  if (number < 1 || number > max_file_number || !files_[number]) raise(err::bad_file_number);
  return *files_[number];
}

void Dos::open(int number, std::string_view name, FileMode mode, int record_length) {
  if (number < 1 || number > max_file_number) raise(err::bad_file_number);
  flush_all_pending();
  if (files_[number]) raise(err::file_already_open);
  if (mode == FileMode::random && (record_length < 1 || record_length > max_record_length))
    raise(err::illegal_function_call);
  const DosName n = parse_name(name);
  Drive& d = ready_drive(n.drive);
  const bool writing = mode == FileMode::output || mode == FileMode::append;
  // A file being written sequentially is open on one number only.
  if (is_open_file(n.drive, n.name, !writing)) raise(err::file_already_open);
  finish_unfinished(d);

  const auto found = existing(d, n.name);
  if (found) refuse_outside_link(d, *found);
  auto f = std::make_unique<OpenFile>();
  f->mode = mode;
  f->drive = n.drive;
  f->name = n.name;
  f->set_path(found ? *found : d.folder / n.name);
  f->record_length = record_length;
  HeldWrites* h = held_of(n.drive);
  switch (mode) {
    case FileMode::input: {
      if (!found) raise(err::file_not_found);
      std::vector<uint8_t> bytes;
      if (h != nullptr) {
        bytes = h->read_whole(f->host());
      } else {
        const int fd = host::open_file(f->path, O_RDONLY);
        FdCloser closer(fd);
        bytes = read_whole(fd);
      }
      f->data.assign(bytes.begin(), bytes.end());
      f->data.resize(std::min(f->data.size(), f->data.find(end_of_file_mark)));
      break;
    }
    case FileMode::output:
      if (found && d.faults.write_protected) raise(err::permission_denied);
      if (!found) check_create(d);
      // Built under the scratch name; the close moves it over the file.
      f->target = f->path;
      f->replaces = found.has_value();
      f->set_path(host::scratch_of(f->target));
      if (h != nullptr) {
        h->create(f->host());
      } else {
        settle(n.drive);
        d.names_unflushed = true;
        f->fd = host::open_file(f->path, O_WRONLY | O_CREAT | O_TRUNC);
      }
      f->scratch = true;
      break;
    case FileMode::append:
      if (found && d.faults.write_protected) raise(err::permission_denied);
      if (!found) {
        check_create(d);
        if (h != nullptr) h->create(f->host());
      }
      if (h == nullptr) {
        if (!found) settle(n.drive);
        d.names_unflushed = d.names_unflushed || !found;
        f->fd = host::open_file(f->path, O_RDWR | O_CREAT);
      }
      f->size = file_size(*f);
      f->write_at = f->size;
      // Appending goes over a closing 1Ah, or the new lines could never be read.
      if (f->size > 0) {
        uint8_t last = 0;
        if (read_file(*f, f->size - 1, &last, 1) == 1 && last == end_of_file_mark) f->write_at = f->size - 1;
      }
      break;
    case FileMode::random:
      if (!found) {
        check_create(d);
        if (h != nullptr) {
          h->create(f->host());
        } else {
          settle(n.drive);
          d.names_unflushed = true;
          f->fd = host::open_file(f->path, O_RDWR | O_CREAT);
        }
      } else if (h == nullptr) {
        fd_of(*f, false);
      }
      f->size = file_size(*f);
      break;
  }
  for (auto& other : files_)
    if (other && other->drive == f->drive && other->name == f->name) other->shared = f->shared = true;
  files_[number] = std::move(f);
}

int Dos::finish(OpenFile& f) {
  flush_pending(f);
  // Items that never reached the copy spoil it, as a failed write does.
  if (f.deferred_error != 0) f.broken = true;
  HeldWrites* h = held_of(f.drive);
  Drive* d = drive(f.drive);
  // An injected failure of a close: what it had left to write is lost, so a
  // file being written sequentially is not made or replaced.
  if (f.mode != FileMode::input && d != nullptr && d->faults.counts(FaultOp::close)) {
    try {
      count_op(*d, FaultOp::close);
    } catch (const RuntimeError& e) {
      if (h != nullptr && f.scratch) h->remove(f.host());
      f.scratch = f.scratch && h == nullptr;
      f.discard();
      return e.code;
    }
  }
  const int deferred = f.deferred_error;
  if (h != nullptr) {
    f.finish_held(*h);
    return deferred;
  }
  if (f.scratch && !(f.broken && f.replaces)) {
    try {
      settle(f.drive);
    } catch (const RuntimeError& e) {
      f.discard();  // the old file stays
      return deferred != 0 ? deferred : e.code;
    }
  }
  const int code = f.finish();
  return deferred != 0 ? deferred : code;
}

int Dos::write_pending(OpenFile& f) {
  if (f.pending.empty()) return 0;
  // The items leave the buffer whatever the outcome; the buffer keeps its
  // room for the items after them.
  struct Emptied {
    std::string& items;
    ~Emptied() { items.clear(); }
  } emptied{f.pending};
  // A failed write into a scratch copy spoils the copy: the close drops it
  // and the old file stays. So does a failure before these items.
  const bool was_broken = f.broken;
  f.broken = true;
  try {
    const auto* data = reinterpret_cast<const uint8_t*>(f.pending.data());
    const std::span<const uint8_t> span(data, f.pending.size());
    if (HeldWrites* h = held_of(f.drive)) {
      h->write(f.host(), f.pending_at, span);
    } else {
      settle(f.drive);
      host::write_at(fd_of(f, true), f.pending_at, span, f.pending_restore);
    }
  } catch (const RuntimeError& e) {
    return e.code;
  }
  f.broken = was_broken;
  return 0;
}

void Dos::flush_pending(OpenFile& f) {
  if (const int code = write_pending(f); code != 0 && f.deferred_error == 0) f.deferred_error = code;
}

void Dos::flush_all_pending() const {
  // The items are the program's writes already: where they go changes, not
  // what the program sees, so the services that only look may send them.
  auto& self = const_cast<Dos&>(*this);
  for (auto& f : self.files_)
    if (f && !f->pending.empty()) self.flush_pending(*f);
}

void Dos::close(int number) {
  if (number < 1 || number > max_file_number) raise(err::bad_file_number);
  if (!files_[number]) return;
  const auto f = std::move(files_[number]);
  if (const int code = finish(*f); code != 0) raise(code);
}

void Dos::close_all() {
  int first = 0;
  for (auto& f : files_) {
    if (!f) continue;
    const auto closing = std::move(f);
    if (const int code = finish(*closing); code != 0 && first == 0) first = code;
  }
  if (first != 0) raise(first);
}

void Dos::drop_unfinished() {
  // What was appended stays appended (inside a group the group drops it).
  flush_all_pending();
  for (auto& f : files_) f.reset();
  abandon_all_groups();
}

bool Dos::is_open(int number) const {
  return number >= 1 && number <= max_file_number && files_[number] != nullptr;
}

FileMode Dos::mode_of(int number) const { return file(number).mode; }

int Dos::record_length(int number) const { return file(number).record_length; }

int64_t Dos::length_of(int number) {
  OpenFile& f = file(number);
  open_file_drive(f.drive);
  flush_pending(f);
  return file_size(f);
}

// ---- sequential output ----

void Dos::write_sequential(int number, std::string_view text) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::output && f.mode != FileMode::append) raise(err::bad_file_mode);
  Drive& d = open_file_drive(f.drive);
  const int64_t end = f.write_at + int64_t(text.size());
  const int64_t growth = std::max<int64_t>(0, end - f.size);
  // A failed write into a scratch copy spoils the copy: the close drops it
  // and the old file stays.
  f.broken = true;
  check_write(d, growth);
  if (end > max_file_bytes) raise(err::disk_full);
  f.broken = false;
  // The items go to the file together: at the close, at a group's start or
  // end, before anything looks at the files, or when enough are waiting.
  if (!f.pending.empty() && f.pending_at + int64_t(f.pending.size()) != f.write_at) flush_pending(f);
  if (f.pending.empty()) {
    f.pending_at = f.write_at;
    f.pending_restore = f.size;
  }
  f.pending += text;
  if (f.pending.size() >= OpenFile::pending_limit)
    if (const int code = write_pending(f); code != 0) raise(code);
  f.write_at = end;
  f.size = std::max(f.size, end);
  use_space(d, growth);
}

void Dos::write_text(int number, std::string_view text, bool line_end) {
  if (!line_end) {
    write_sequential(number, text);
    return;
  }
  item_buffer_.assign(text);
  item_buffer_ += "\r\n";
  write_sequential(number, item_buffer_);
}

void Dos::write_number_single(int number, float value, bool line_end) {
  write_text(number, number_text_single(value), line_end);
}

void Dos::write_number_double(int number, double value, bool line_end) {
  write_text(number, number_text_double(value), line_end);
}

// ---- sequential input ----

std::string Dos::line_input(int number) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::input) raise(err::bad_file_mode);
  open_file_drive(f.drive);
  if (f.at_end()) raise(err::input_past_end);
  const std::size_t start = f.pos;
  while (!f.at_end() && !f.at_line_end()) ++f.pos;
  std::string line = f.data.substr(start, f.pos - start);
  f.skip_line_end();
  return line;
}

double Dos::input_number(int number) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::input) raise(err::bad_file_mode);
  open_file_drive(f.drive);
  while (!f.at_end() && (f.peek() == ' ' || f.at_line_end())) ++f.pos;
  if (f.at_end()) raise(err::input_past_end);
  const std::size_t start = f.pos;
  while (!f.at_end() && f.peek() != ' ' && f.peek() != ',' && !f.at_line_end()) ++f.pos;
  const double value = val(std::string_view(f.data).substr(start, f.pos - start));
  f.skip_separator();
  return value;
}

std::string Dos::input_string(int number) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::input) raise(err::bad_file_mode);
  open_file_drive(f.drive);
  f.skip_blanks();
  if (f.at_end()) raise(err::input_past_end);
  std::string item;
  if (f.peek() == '"') {
    ++f.pos;
    const std::size_t start = f.pos;
    while (!f.at_end() && f.peek() != '"') ++f.pos;
    item = f.data.substr(start, f.pos - start);
    if (!f.at_end()) ++f.pos;  // the closing quote
  } else {
    const std::size_t start = f.pos;
    while (!f.at_end() && f.peek() != ',' && !f.at_line_end()) ++f.pos;
    item = f.data.substr(start, f.pos - start);
  }
  f.skip_separator();
  return item;
}

bool Dos::eof(int number) {
  OpenFile& f = file(number);
  open_file_drive(f.drive);
  switch (f.mode) {
    case FileMode::input:
      return f.at_end();
    case FileMode::random:
      return f.short_get;
    default:
      raise(err::bad_file_mode);
  }
}

// ---- record files ----

std::vector<uint8_t> Dos::get(int number, int32_t record) {
  std::vector<uint8_t> out(std::size_t(file(number).record_length));
  get(number, record, out);
  return out;
}

// A page of a record file as the program sees it, read when first needed:
// the bytes past the end of the file are zeros.
uint8_t* Dos::page_of(OpenFile& f, int64_t page) {
  if (uint8_t* bytes = f.page(page)) [[likely]]
    return bytes;
  return read_page(f, page);
}

uint8_t* Dos::read_page(OpenFile& f, int64_t page) {
  auto filled = std::make_unique_for_overwrite<uint8_t[]>(std::size_t(OpenFile::page_bytes));
  const std::size_t got =
      read_file(f, page * OpenFile::page_bytes, filled.get(), std::size_t(OpenFile::page_bytes));
  std::fill(filled.get() + got, filled.get() + OpenFile::page_bytes, uint8_t{0});
  uint8_t* bytes = f.pages.emplace(page, std::move(filled)).first->second.get();
  f.last_page = page;
  f.last_page_bytes = bytes;
  return bytes;
}

void Dos::get(int number, int32_t record, std::span<uint8_t> out) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::random) raise(err::bad_file_mode);
  if (record < 1) raise(err::bad_record_number);
  open_file_drive(f.drive);
  const auto offset = uint64_t(record - 1) * uint64_t(f.record_length);
  const uint64_t from = offset % OpenFile::page_bytes;
  // Records are mostly read in order: most lie whole in the page read last.
  if (out.size() == std::size_t(f.record_length) && from + out.size() <= std::size_t(OpenFile::page_bytes) &&
      f.last_page_bytes != nullptr && uint64_t(f.last_page) == offset / OpenFile::page_bytes) [[likely]] {
    std::memcpy(out.data(), f.last_page_bytes + from, out.size());
    f.short_get = int64_t(offset) + f.record_length > f.size;
    return;
  }
  read_record(f, int64_t(offset), out);
}

void Dos::read_record(OpenFile& f, int64_t offset, std::span<uint8_t> out) {
  const auto length = std::min(out.size(), std::size_t(f.record_length));
  if (length < out.size()) std::fill(out.begin() + std::ptrdiff_t(length), out.end(), uint8_t{0});
  const int64_t end = offset + f.record_length;
  const int64_t copy_end = offset + int64_t(length);
  for (int64_t at = offset; at < copy_end;) {
    const int64_t page = at / OpenFile::page_bytes;
    const uint8_t* bytes = page_of(f, page);
    const int64_t from = at - page * OpenFile::page_bytes;
    const int64_t n = std::min(copy_end - at, OpenFile::page_bytes - from);
    std::memcpy(out.data() + (at - offset), bytes + from, std::size_t(n));
    at += n;
  }
  f.short_get = end > f.size;
}

void Dos::put(int number, int32_t record, std::span<const uint8_t> bytes) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::random) raise(err::bad_file_mode);
  if (record < 1) raise(err::bad_record_number);
  Drive& d = open_file_drive(f.drive);
  // The record buffer is always one record: short data padded with zeros,
  // longer data cut.
  std::span<const uint8_t> rec = bytes;
  if (bytes.size() != std::size_t(f.record_length)) {
    record_buffer_.assign(std::size_t(f.record_length), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), record_buffer_.size()), record_buffer_.begin());
    rec = record_buffer_;
  }
  const int64_t offset = int64_t(record - 1) * f.record_length;
  const int64_t end = offset + f.record_length;
  const int64_t growth = std::max<int64_t>(0, end - f.size);
  check_write(d, growth);
  if (end > max_file_bytes) raise(err::disk_full);
  // A gap before the record reads as zeros; a failed write is cut back to
  // the old length, so the file still ends at its last whole record.
  try {
    write_file(f, offset, rec);
  } catch (...) {
    // What the file holds now is not known: read it again.
    f.clear_pages();
    throw;
  }
  f.size = std::max(f.size, end);
  use_space(d, growth);
  // The pages in memory take the record; other numbers open on the same
  // file read it again.
  for (int64_t at = offset; at < end;) {
    const int64_t page = at / OpenFile::page_bytes;
    const int64_t from = at - page * OpenFile::page_bytes;
    const int64_t n = std::min(end - at, OpenFile::page_bytes - from);
    if (uint8_t* cached = f.page(page))
      std::memcpy(cached + from, rec.data() + (at - offset), std::size_t(n));
    at += n;
  }
  if (f.shared)
    for (auto& other : files_)
      if (other && other.get() != &f && other->drive == f.drive && other->name == f.name) {
        other->clear_pages();
        other->size = std::max(other->size, end);
      }
}

// ---- whole-file services ----

void Dos::remove(std::string_view pattern) {
  flush_all_pending();
  const auto p = dosname::split(pattern, current_, true);
  Drive& d = ready_drive(p.drive);
  std::vector<std::pair<std::string, std::string>> hits;
  const auto wild = [](const std::string& part) { return part.find_first_of("?*") != std::string::npos; };
  if (!wild(p.base) && !wild(p.ext)) {
    // One name: the file the name opens, found as an open finds it (the
    // whole folder is read only when the exact spelling is not there).
    if (const auto found = existing(d, p.joined())) hits.emplace_back(p.joined(), found->filename().string());
  } else {
    for (const auto& [name, host] : listing(d))
      if (dosname::matches(p, name)) hits.emplace_back(name, host);
  }
  // A new file still being written is not on the disk yet, but it is open.
  if (hits.empty())
    for (const auto& f : files_)
      if (f && f->drive == p.drive && dosname::matches(p, f->name)) raise(err::file_already_open);
  if (hits.empty()) raise(err::file_not_found);
  if (d.faults.write_protected) raise(err::permission_denied);
  for (const auto& [name, host] : hits)
    if (is_open_file(p.drive, name, false)) raise(err::file_already_open);
  check_change(d, FaultOp::remove);
  if (HeldWrites* h = held_of(p.drive)) {
    for (const auto& [name, host] : hits) h->remove(host);
    return;
  }
  settle(p.drive);
  d.names_unflushed = true;
  for (const auto& [name, host] : hits)
    if (::unlink((d.folder / host).c_str()) != 0 && errno != ENOENT) raise_host(errno);
}

void Dos::rename(std::string_view from, std::string_view to) {
  flush_all_pending();
  drop_record_caches();
  const auto a = dosname::split(from, current_, false);
  const auto b = dosname::split(to, current_, false);
  if (a.drive != b.drive) {
    ready_drive(a.drive);
    raise(rename_across_drives_error);
  }
  Drive& d = ready_drive(a.drive);
  const auto files = listing(d);
  const auto src = files.find(a.joined());
  if (src == files.end() && is_open_file(a.drive, a.joined(), true)) raise(err::file_already_open);
  if (src == files.end()) raise(err::file_not_found);
  if (files.count(b.joined()) != 0) raise(err::file_already_exists);
  if (d.faults.write_protected) raise(err::permission_denied);
  if (is_open_file(a.drive, a.joined(), false)) raise(err::file_already_open);
  check_change(d, FaultOp::rename);
  if (HeldWrites* h = held_of(a.drive)) {
    if (h->present(b.joined())) raise(err::file_already_exists);
    h->rename(src->second, b.joined());
    return;
  }
  const fs::path old_path = d.folder / src->second;
  const fs::path new_path = d.folder / b.joined();
  settle(a.drive);
  d.names_unflushed = true;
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

std::vector<FoundFile> Dos::find(std::string_view pattern) const {
  flush_all_pending();
  const auto p = dosname::split(pattern, current_, true);
  const Drive& d = ready_drive(p.drive);
  const HeldWrites* h = held_of(p.drive);
  std::vector<FoundFile> out;
  const auto add = [&](const std::string& name, const std::string& host) {
    FoundFile f = found_file(name, d.folder / host);
    if (h != nullptr && h->held(host) != nullptr)
      f.size = uint32_t(std::min<int64_t>(h->size(host), UINT32_MAX));
    out.push_back(f);
  };
  // A name without wildcards finds that one file or none.
  if (const std::string name = p.joined(); name.find_first_of("?*") == std::string::npos) {
    if (const auto path = existing(d, name)) add(name, path->filename().string());
    return out;
  }
  for (const auto& [name, host] : listing(d))
    if (dosname::matches(p, name)) add(name, host);
  return out;  // the map keeps them in name order
}

FreeSpace Dos::free_space(char letter) const {
  flush_all_pending();
  const Drive& d = ready_drive(letter);
  if (d.free_override) return *d.free_override;
  struct statvfs st {};
  if (::statvfs(d.folder.c_str(), &st) != 0) raise_host(errno);
  uint64_t total = uint64_t(st.f_blocks) * st.f_frsize;
  uint64_t free = uint64_t(st.f_bavail) * st.f_frsize;
  if (const HeldWrites* h = held_of(letter)) free -= std::min<uint64_t>(free, uint64_t(h->growth()));
  if (d.size_bytes) total = uint64_t(*d.size_bytes);
  if (d.faults.full_after)
    free = std::min<uint64_t>(free, uint64_t(std::max<int64_t>(0, *d.faults.full_after)));
  // The cluster size grows with the disk as FORMAT chose it, up to 32 KiB.
  FreeSpace s;
  s.bytes_per_sector = bytes_per_sector;
  s.sectors_per_cluster = 1;
  while (s.sectors_per_cluster < max_sectors_per_cluster &&
         total / uint64_t(s.sectors_per_cluster * bytes_per_sector) > uint64_t(max_clusters))
    s.sectors_per_cluster *= 2;
  s.total_clusters = clusters_of(total, s.sectors_per_cluster);
  s.free_clusters = std::min(clusters_of(free, s.sectors_per_cluster), s.total_clusters);
  return s;
}

std::vector<uint8_t> Dos::read_all(std::string_view name) const {
  flush_all_pending();
  const DosName n = parse_name(name);
  const Drive& d = ready_drive(n.drive);
  const_cast<Dos&>(*this).finish_unfinished(const_cast<Drive&>(d));
  const auto found = existing(d, n.name);
  if (!found) raise(err::file_not_found);
  refuse_outside_link(d, *found);
  if (const HeldWrites* h = held_of(n.drive)) return h->read_whole(found->filename().string());
  const int fd = host::open_file(*found, O_RDONLY);
  FdCloser closer(fd);
  return read_whole(fd);
}

void Dos::write_all(std::string_view name, std::span<const uint8_t> bytes) {
  flush_all_pending();
  const DosName n = parse_name(name);
  Drive& d = ready_drive(n.drive);
  if (is_open_file(n.drive, n.name, false)) raise(err::file_already_open);
  const auto found = existing(d, n.name);
  if (found) refuse_outside_link(d, *found);
  HeldWrites* h = held_of(n.drive);
  int64_t old_size = 0;
  if (found) {
    if (h != nullptr) {
      old_size = h->size(found->filename().string());
    } else {
      std::error_code ec;
      old_size = int64_t(fs::file_size(*found, ec));
      if (ec) old_size = 0;
    }
  } else {
    check_create(d);
  }
  const int64_t growth = std::max<int64_t>(0, int64_t(bytes.size()) - old_size);
  check_write(d, growth);
  if (int64_t(bytes.size()) > max_file_bytes) raise(err::disk_full);
  const fs::path target = found ? *found : d.folder / n.name;
  if (h != nullptr) {
    const std::string host = target.filename().string();
    h->create(host);
    h->write(host, 0, bytes);
  } else {
    settle(n.drive);
    // Written beside the file and moved over it: a failed write leaves the old contents.
    if (const int code = host::replace_whole(target, bytes); code != 0) raise(code);
  }
  use_space(d, growth);
}

// ---- record files in bulk ----

void Dos::get_records(int number, int32_t first, std::span<uint8_t> out) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::random) raise(err::bad_file_mode);
  if (first < 1) raise(err::bad_record_number);
  if (out.size() % std::size_t(f.record_length) != 0) raise(err::illegal_function_call);
  open_file_drive(f.drive);
  // Straight from the file (or the group's held writes): the record pages
  // are written through, so the file holds what they hold.
  const int64_t offset = int64_t(first - 1) * f.record_length;
  const std::size_t got = read_file(f, offset, out.data(), out.size());
  std::fill(out.begin() + std::ptrdiff_t(got), out.end(), uint8_t{0});
  if (!out.empty()) f.short_get = offset + int64_t(out.size()) > f.size;
}

void Dos::put_records(int number, int32_t first, std::span<const uint8_t> bytes) {
  OpenFile& f = file(number);
  if (f.mode != FileMode::random) raise(err::bad_file_mode);
  if (first < 1) raise(err::bad_record_number);
  if (bytes.size() % std::size_t(f.record_length) != 0) raise(err::illegal_function_call);
  Drive& d = open_file_drive(f.drive);
  if (bytes.empty()) return;
  const int64_t offset = int64_t(first - 1) * f.record_length;
  const int64_t end = offset + int64_t(bytes.size());
  const int64_t growth = std::max<int64_t>(0, end - f.size);
  check_write(d, growth);
  if (end > max_file_bytes) raise(err::disk_full);
  // Every number open on the file forgets the records it holds in memory
  // (its next get reads them again), also when the write fails: what the
  // file holds then is not known.
  for (auto& other : files_)
    if (other && other->drive == f.drive && other->name == f.name) other->clear_pages();
  write_file(f, offset, bytes);
  for (auto& other : files_)
    if (other && other->drive == f.drive && other->name == f.name) other->size = std::max(other->size, end);
  use_space(d, growth);
}

}  // namespace plat
