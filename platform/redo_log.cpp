#include "platform/redo_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/host_files.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// New files smaller than this go through the log: placing one costs a file
// made and moved, and a flush of the whole file system.
constexpr int64_t default_least_placed_bytes = int64_t{64} << 10;

int64_t least_placed = default_least_placed_bytes;

// Room kept free beyond what a commit counts for its record and files: the
// blocks a file system spends on its own bookkeeping (extent and folder
// blocks), which no count of the files' bytes sees.
constexpr uint64_t room_slack_blocks = 16;

// Opens a host file for reading, or -1 when it is not there.
int open_existing(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

class Closer {
 public:
  explicit Closer(int fd) : fd_(fd) {}
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

std::size_t length_of(std::span<const iovec> pieces) {
  std::size_t n = 0;
  for (const iovec& v : pieces) n += v.iov_len;
  return n;
}

// The bytes of the log at `path`; empty when there is none; raises when it
// is there but cannot be read.
std::vector<uint8_t> read_log(const fs::path& path) {
  const int fd = open_existing(path);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    raise(host::error_number(errno));
  }
  Closer closer(fd);
  std::vector<uint8_t> bytes(std::size_t(host::size_of(fd)));
  bytes.resize(host::read_at(fd, 0, bytes.data(), bytes.size()));
  return bytes;
}

// Whether the log in `folder` holds a record of `group` in `role` (none
// when there is no log); raises when it cannot be read, or the folder is
// not there.
bool log_holds(const fs::path& folder, uint64_t group, RecordRole role) {
  // A drive whose folder is not there now cannot tell: the question waits.
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) raise(err::path_not_found);
  for (const RedoRecord& r : decode_redo_log_records(read_log(folder / std::string(redo_log_name))))
    if (r.group == group && r.role == role) return true;
  return false;
}

// How a replay may take a log's bytes.
struct LogSurvey {
  std::size_t first_start = 0;  // where its first record begins
  std::size_t applied_end = 0;  // every record before it was applied (0: not known)
  bool sound = true;            // false: damaged before that point, or not known not to be
};

// A log with a header is sound when every record up to the point it was
// applied to decodes whole and ends there; under a damaged header, when
// every byte after it is a complete record. A log with no header (written
// before there was one) is taken as it always was.
LogSurvey survey_log(std::span<const uint8_t> bytes) {
  LogSurvey s;
  uint64_t applied_end = 0;
  const LogStart start = read_redo_log_header(bytes, applied_end);
  if (start == LogStart::record) return s;
  s.first_start = redo_log_records_start(bytes);
  const uint64_t whole_to = start == LogStart::header ? applied_end : bytes.size();
  if (whole_to < s.first_start || whole_to > bytes.size()) {
    s.sound = false;
    return s;
  }
  std::size_t at = s.first_start;
  while (at < whole_to) {
    std::size_t used = 0;
    if (!decode_redo_record(bytes.subspan(at), used)) break;
    at += used;
  }
  s.sound = at == whole_to;
  if (start == LogStart::header) s.applied_end = std::size_t(applied_end);
  return s;
}

// Writes a held file's blocks into an open host file: blocks that follow
// each other in one call, straight from the held writes. Bytes a fresh file
// does not hold are zeros: its host file is empty before.
void write_blocks(int fd, const HeldFile& f) {
  std::vector<iovec> run;
  int64_t run_at = 0, run_end = 0;
  const auto write_run = [&] {
    if (!run.empty()) host::write_pieces(fd, run_at, run);
    run.clear();
  };
  for (const auto& [n, block] : f.blocks) {
    const int64_t at = n * held_block_size;
    if (at >= f.size) continue;
    const auto count = std::size_t(std::min<int64_t>(held_block_size, f.size - at));
    if (run.empty() || run_end != at) {
      write_run();
      run_at = at;
    }
    // Blocks that lie one after the other in memory too go as one piece.
    if (!run.empty() && static_cast<uint8_t*>(run.back().iov_base) + run.back().iov_len == block.data())
      run.back().iov_len += count;
    else
      run.push_back(iovec{block.data(), count});
    run_end = at + int64_t(count);
  }
  write_run();
}

// Whether a fresh file's blocks hold every byte up to its size: then its
// host file need not be emptied first for the bytes not held to be zeros.
bool holds_every_block(const HeldFile& f) {
  const int64_t needed = (f.size + held_block_size - 1) / held_block_size;
  int64_t held = 0;
  for (const auto& [n, block] : f.blocks) held += n < needed ? 1 : 0;
  return held == needed;
}

// Nothing is written outside the drive's folder: a file there that is a
// link leading out of it (or nowhere) is refused (75), not followed.
void refuse_link_out(const fs::path& folder, const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  std::error_code target_ec, home_ec;
  const fs::path target = fs::canonical(path, target_ec);
  const fs::path home = fs::canonical(folder, home_ec);
  const fs::path inside = target_ec || home_ec ? fs::path() : target.lexically_relative(home);
  if (inside.empty() || *inside.begin() == "..") raise(err::path_file_access_error);
}

// Applies one file's after-image in place, unflushed; raises. Sets
// `entries_changed` when it made or removed a name in the folder. A file
// moved from another name is in its place by now.
//
// A file needs no scratch copy and rename here: the record is on the disk
// before the first file is touched, so a failure or a kill halfway through
// a file leaves the log, and the next mount writes the file whole again (an
// entry is the file's final state, never a change); the log is removed only
// after every file is flushed.
void apply_file(const fs::path& folder, const std::string& host, const HeldFile& f, bool& entries_changed) {
  const fs::path path = folder / host;
  if (!f.present) {
    if (::unlink(path.c_str()) == 0) {
      entries_changed = true;
      return;
    }
    if (errno != ENOENT) raise(host::error_number(errno));
    return;
  }
  refuse_link_out(folder, path);
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno != ENOENT) raise(host::error_number(errno));
  if (fd < 0) {
    fd = host::open_file(path, O_RDWR | O_CREAT | O_NOFOLLOW);
    entries_changed = true;
  }
  int code = trap([&] {
    if (f.fresh && !holds_every_block(f) && ::ftruncate(fd, 0) != 0) raise(host::error_number(errno));
    write_blocks(fd, f);
    if (host::size_of(fd) != f.size && ::ftruncate(fd, f.size) != 0) raise(host::error_number(errno));
  });
  if (::close(fd) != 0 && code == 0 && errno != EINTR) code = host::error_number(errno);
  if (code != 0) raise(code);
}

// Whether the host file at `path` (not a link) holds `size` bytes with the
// sum `sum`; raises when it is there but cannot be read.
bool holds_sum(const fs::path& path, int64_t size, uint64_t sum) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return false;
    raise(host::error_number(errno));
  }
  Closer closer(fd);
  if (host::size_of(fd) != size) return false;
  std::vector<uint8_t> bytes(std::size_t(size), 0);
  if (host::read_at(fd, 0, bytes.data(), bytes.size()) != bytes.size()) return false;
  return placed_bytes_sum(bytes) == sum;
}

// Whether a file of a record is one to place beside the log: large, and
// every byte of it held (a new file, or one written over whole).
bool placeable(const HeldFile& f) {
  return f.present && f.source.empty() && f.placed.empty() && f.size > 0 && f.size >= least_placed &&
         holds_every_block(f);
}

// Whether the file at `path` in `folder` may be replaced by a placed one:
// none there, or a plain file of one name, of this process's own, with the
// group a new file there gets and no access list, which the placed file can
// be in every way. Any other (a link, a file of several names, another
// user's, one with an access list) is written in place, as always (through
// the link, to every name, or failing as it would). `mode` is given its
// permissions, 0 for none.
bool replaceable(const fs::path& folder, const fs::path& path, mode_t& mode) {
  struct stat st {};
  mode = 0;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  struct stat home {};
  if (::stat(folder.c_str(), &home) != 0) return false;
  const gid_t new_group = (home.st_mode & S_ISGID) != 0 ? home.st_gid : ::getegid();
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid() || st.st_gid != new_group ||
      st.st_dev != home.st_dev)
    return false;
  if (::lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0) return false;
  mode = st.st_mode & 07777;
  return true;
}

// Moves the file `from` of the folder to the name `host`, replacing what
// had that name (not through a link leading out of the folder, when
// `no_link_out`); done already when `from` is gone.
void move_in(const fs::path& folder, const std::string& from, const std::string& host, bool no_link_out,
             bool& entries_changed) {
  const fs::path path = folder / from;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) raise(host::error_number(errno));
    return;
  }
  if (no_link_out) refuse_link_out(folder, folder / host);
  if (::rename(path.c_str(), (folder / host).c_str()) != 0) raise(host::error_number(errno));
  entries_changed = true;
}

// Moves a file to its new name. Done already when the old name is gone: a
// record that moves files is the only one of its log, and its old names are
// gone in its final state.
void apply_move(const fs::path& folder, const std::string& host, const HeldFile& f, bool& entries_changed) {
  move_in(folder, f.source, host, false, entries_changed);
}

// Moves a file placed beside the log into place. Done already when the
// placed file is gone: a replay keeps it in the record only while it is
// there whole (RedoLog::settle_placed).
void apply_placed(const fs::path& folder, const std::string& host, const HeldFile& f, bool& entries_changed) {
  move_in(folder, f.placed, host, true, entries_changed);
}

// Open host files, closed together when they go.
class OpenFiles {
 public:
  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;
  ~OpenFiles() {
    for (const int fd : fds) ::close(fd);
  }
  std::vector<int> fds;
};

}  // namespace

int64_t least_placed_bytes() { return least_placed; }
void set_least_placed_bytes(int64_t bytes) { least_placed = bytes; }

RedoLog::RedoLog(fs::path folder) : folder_(std::move(folder)), path_(folder_ / std::string(redo_log_name)) {}

bool RedoLog::found_in(const fs::path& folder) {
  struct stat st {};
  return ::lstat((folder / std::string(redo_log_name)).c_str(), &st) == 0;
}

fs::path RedoLog::peer_folder(const std::string& peer) const { return (folder_ / peer).lexically_normal(); }

// Room for the record at the end of the log and for what its files add to
// the disk, counted in the file system's blocks.
uint64_t RedoLog::blocks_needed(const std::map<std::string, HeldFile>& files, std::size_t length,
                                uint64_t unit, const std::map<std::string, HeldFile>* more) const {
  const auto blocks = [unit](uint64_t bytes) { return (bytes + unit - 1) / unit; };
  uint64_t need = blocks(uint64_t(end_) + length) - blocks(uint64_t(end_));
  const auto grown = [&](const std::string& host, const HeldFile& f) {
    if (!f.present) return;
    struct stat now {};
    const fs::path old = folder_ / (f.source.empty() ? host : f.source);
    const uint64_t had = ::stat(old.c_str(), &now) == 0 ? uint64_t(now.st_size) : 0;
    const uint64_t wants = blocks(uint64_t(f.size));
    if (wants > blocks(had)) need += wants - blocks(had);
  };
  // A file in both counts at the larger of its two sizes.
  for (const auto& [host, f] : files)
    if (more == nullptr || !more->contains(host) || more->at(host).size < f.size) grown(host, f);
  if (more != nullptr)
    for (const auto& [host, f] : *more)
      if (!files.contains(host) || files.at(host).size <= f.size) grown(host, f);
  return need;
}

void check_disk_room(const fs::path& folder, const std::function<uint64_t(uint64_t unit)>& blocks_needed) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return;  // the writes find out
  const uint64_t unit = st.f_frsize != 0 ? st.f_frsize : 4096;
  uint64_t need = blocks_needed(unit);
  need += room_slack_blocks + need / 64;
  if (need > uint64_t(st.f_bavail)) raise(err::disk_full);
}

void RedoLog::check_room(const std::map<std::string, HeldFile>& files, std::size_t length,
                         const std::map<std::string, HeldFile>* more) const {
  check_disk_room(folder_, [&](uint64_t unit) { return blocks_needed(files, length, unit, more); });
}

RedoLog::PlacedFiles::~PlacedFiles() {
  for (const int fd : fds) ::close(fd);
}

void RedoLog::place_new_files(RedoRecord& record, PlacedFiles& placed) const {
  if (record.role != RecordRole::alone) return;  // one commit point: the log of the first drive
  // A file an earlier record of the log names goes through the log: a
  // replay writes that record again over the file, and only a record that
  // holds the bytes can write them again after it.
  struct Chosen {
    const std::string* host;
    HeldFile* file;
    mode_t mode;
  };
  std::vector<Chosen> chosen;
  for (auto& [host, f] : record.files) {
    mode_t mode = 0;
    if (placeable(f) && !touches(host) && replaceable(folder_, folder_ / host, mode))
      chosen.push_back({&host, &f, mode});
  }
  if (chosen.empty()) return;
  // The room counted as for a record that holds their bytes: they take it
  // beside the log instead.
  check_room(record.files, redo_record_length(record));
  const int code = trap([&] {
    for (const Chosen& c : chosen) {
      const std::string name = *c.host + std::string(placed_suffix);
      placed.hosts.push_back(*c.host);
      const int fd = host::open_file(folder_ / name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
      placed.fds.push_back(fd);
      // The file keeps its permissions, as when it is written in place.
      if (c.mode != 0 && ::fchmod(fd, c.mode) != 0) raise(host::error_number(errno));
      write_blocks(fd, *c.file);
      // The disk may start on them while the record is made: the flush
      // that commits it then waits for less.
      if (host::flushing()) (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      c.file->placed = name;
      c.file->placed_sum = held_bytes_sum(*c.file);
    }
  });
  if (code != 0) {
    take_back_placed(record, placed);
    raise(code);
  }
}

// The files placed for a record that is not logged after all: gone again,
// and the record holds their bytes as before.
void RedoLog::take_back_placed(RedoRecord& record, const PlacedFiles& placed) const {
  for (const std::string& host : placed.hosts) {
    ::unlink((folder_ / (host + std::string(placed_suffix))).c_str());
    HeldFile& f = record.files.at(host);
    f.placed.clear();
    f.placed_sum = 0;
  }
}

void RedoLog::append(RedoRecord& record, const CommitStep& step) {
  PlacedFiles placed;
  place_new_files(record, placed);
  const RecordPieces log(record);
  std::vector<iovec> pieces = log.pieces();
  if (placed.empty()) check_room(record.files, length_of(pieces));
  // The log is opened by its name for every record: were it removed behind
  // this drive's back (by a mount of the same folder), the record goes to a
  // new log, whose name is flushed too.
  int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  const bool made = fd < 0;
  RedoLogHeader header{};
  if (fd < 0 && errno != ENOENT) {
    const int code = host::error_number(errno);
    take_back_placed(record, placed);
    raise(code);
  }
  if (made) {
    const int code = trap([&] { fd = host::open_file(path_, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW); });
    if (code != 0) {
      take_back_placed(record, placed);
      raise(code);
    }
    end_ = 0;
    first_start_ = int64_t(redo_log_header_length);
    unapplied_ = 0;
    // The header goes first, saying that nothing is applied yet.
    header = encode_redo_log_header(uint64_t(first_start_));
    pieces.insert(pieces.begin(), iovec{header.data(), header.size()});
  }
  const std::size_t length = length_of(pieces);
  Closer closer(fd);
  const int64_t start = end_;
  const int code = trap([&] {
    if (step && length > 8) {
      // For a test, the record without its end mark first: cut short there.
      iovec& last = pieces.back();
      const std::size_t keep = last.iov_len - std::min<std::size_t>(last.iov_len, 8);
      const iovec tail{static_cast<uint8_t*>(last.iov_base) + keep, last.iov_len - keep};
      last.iov_len = keep;
      host::write_pieces(fd, start, pieces);
      step();
      host::write_pieces(fd, start + int64_t(length - tail.iov_len), std::span(&tail, 1));
    } else {
      host::write_pieces(fd, start, pieces);
    }
    // The files placed for the record, the record, and the folder's names
    // when there are new ones (the log's own, the placed files'): each
    // flushed on its own, never the whole file system, which would wait for
    // every other program's writes too. Until the last flush returns the
    // commit has not happened: a replay drops a last record whose placed
    // files are not there whole (RedoLog::settle_placed), and a record cut
    // short.
    for (const int placed_fd : placed.fds) host::sync_data(placed_fd);
    host::sync_data(fd);
    if (made || !placed.empty()) host::sync_folder(folder_);
  });
  if (code != 0) {
    // No part of the record may stay for a replay to find.
    if (made) {
      ::unlink(path_.c_str());
    } else if (::ftruncate(fd, start) == 0) {
      (void)trap([fd] { host::sync_data(fd); });
    }
    take_back_placed(record, placed);
    raise(code);
  }
  last_start_ = made ? first_start_ : start;
  end_ = start + int64_t(length);
  ++unapplied_;
  for (const std::string& host : placed.hosts) {
    placed_bytes_ += record.files.at(host).size;
    placed_flushed_.push_back(host);
  }
  pending_ = true;
  holds_moves_ = holds_moves_ || record.moves();
  if (record.role == RecordRole::commit) evidence_.push_back(Evidence{record.group, record.peers});
  if (step) step();  // on the disk: the group is committed (or its part logged)
}

void RedoLog::drop_last() {
  if (end_ == last_start_) return;
  if (unapplied_ > 0) --unapplied_;
  if (last_start_ == first_start_) {
    ::unlink(path_.c_str());
    (void)trap([this] { host::sync_folder(folder_); });
    end_ = 0;
    pending_ = unfinished_ != 0 || !written_.empty();
    return;
  }
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    if (::ftruncate(fd, last_start_) == 0) (void)trap([fd] { host::sync_data(fd); });
    ::close(fd);
  }
  end_ = last_start_;
}

void RedoLog::apply(const RedoRecord& record, const CommitStep& step) {
  write_files(record, step);
  // Every record appended is applied now: the header says so, unflushed.
  if (unapplied_ > 0 && --unapplied_ == 0) mark_applied(end_);
}

void RedoLog::mark_applied(int64_t applied_end) const {
  if (first_start_ == 0) return;  // a log written before there was a header has no room for one
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  Closer closer(fd);
  const RedoLogHeader header = encode_redo_log_header(uint64_t(applied_end));
  const iovec piece{const_cast<uint8_t*>(header.data()), header.size()};
  // A header not written says less was applied: a replay then asks fewer
  // records to be whole, as before this record.
  (void)trap([&] { host::write_pieces(fd, 0, std::span(&piece, 1)); });
}

void RedoLog::write_files(const RedoRecord& record, const CommitStep& step) {
  // Every file of the record counts as written from now on, also when the
  // apply stops before it: a change outside the groups checkpoints first.
  for (const auto& [host, f] : record.files) {
    const auto at = std::lower_bound(written_.begin(), written_.end(), host);
    if (at == written_.end() || *at != host) written_.insert(at, host);
    // Written in place now: what its placing flushed is not all it holds.
    if (f.placed.empty()) std::erase(placed_flushed_, host);
  }
  const int code = trap([&] {
    if (fail_apply_ != 0) {
      const int failing = fail_apply_;
      if (!fail_apply_always_) fail_apply_ = 0;
      raise(failing);
    }
    for (const auto& [host, f] : record.files) {
      if (f.source.empty() || !f.present) continue;
      bool changed = false;
      apply_move(folder_, host, f, changed);
      names_changed_ = names_changed_ || changed;
    }
    for (const auto& [host, f] : record.files) {
      bool changed = false;
      if (f.placed.empty())
        apply_file(folder_, host, f, changed);
      else
        apply_placed(folder_, host, f, changed);
      names_changed_ = names_changed_ || changed;
      if (step) step();
    }
  });
  if (code != 0) {
    unfinished_ = code;
    raise(code);
  }
}

bool RedoLog::write_records_again() {
  const std::vector<uint8_t> bytes = read_log(path_);
  const LogSurvey survey = survey_log(bytes);
  if (!survey.sound) {
    keep_aside();
    return false;
  }
  // What wrote the records before, and the folder's names, are not known:
  // every file of the log is flushed, and the folder.
  names_changed_ = true;
  evidence_.clear();
  // Every file a record names counts as written before any is applied: a
  // change outside a group to one of them waits for the log, also when the
  // records before its record cannot be applied now.
  for (const RedoRecord& r : decode_redo_log_records(bytes))
    for (const auto& [host, f] : r.files) {
      const auto at = std::lower_bound(written_.begin(), written_.end(), host);
      if (at == written_.end() || *at != host) written_.insert(at, host);
    }
  std::size_t valid = survey.first_start;
  for (std::span<const uint8_t> rest = std::span(bytes).subspan(valid); !rest.empty();) {
    std::size_t used = 0;
    auto record = decode_redo_record(rest, used);
    if (!record) break;
    // A record the header says was applied was committed.
    const bool applied = valid + used <= survey.applied_end;
    // A part whose group never reached its commit record was never
    // committed: it is the last record of its log, and is dropped. A log
    // of the commit that cannot be read leaves it undecided: the log waits.
    if (!applied && record->role == RecordRole::part &&
        !log_holds(peer_folder(record->peers.front()), record->group, RecordRole::commit))
      break;
    // The last record: no complete one after it (bytes after it may be
    // what a failed commit left).
    if (record->places()) {
      std::size_t next = 0;
      if (!settle_placed(*record, !applied && !decode_redo_record(rest.subspan(used), next))) break;
    }
    if (record->role == RecordRole::commit) evidence_.push_back(Evidence{record->group, record->peers});
    holds_moves_ = holds_moves_ || record->moves();
    write_files(*record, {});
    valid += used;
    rest = rest.subspan(used);
  }
  // What follows the last record taken is no record: a later one goes there.
  if (valid < bytes.size()) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      if (::ftruncate(fd, int64_t(valid)) == 0) (void)trap([fd] { host::sync_data(fd); });
      ::close(fd);
    }
  }
  end_ = int64_t(valid);
  last_start_ = end_;
  first_start_ = int64_t(survey.first_start);
  unapplied_ = 0;
  mark_applied(end_);
  return true;
}

// A log damaged before the point it was applied to: nothing of it is
// written, and it goes aside for a person to look at. What this process
// wrote through it reaches the disk, and the new name with it.
void RedoLog::keep_aside() {
  fs::path kept = folder_ / std::string(kept_log_name);
  struct stat st {};
  for (int n = 2; ::lstat(kept.c_str(), &st) == 0; ++n)
    kept = folder_ / (std::string(kept_log_name) + std::to_string(n));
  if (::rename(path_.c_str(), kept.c_str()) != 0) raise(host::error_number(errno));
  kept_aside_ = kept.filename().string();
  (void)trap([this] { flush_written(false); });
  written_.clear();
  placed_flushed_.clear();
  evidence_.clear();
  end_ = last_start_ = first_start_ = 0;
  unapplied_ = 0;
  placed_bytes_ = 0;
  pending_ = holds_moves_ = names_changed_ = false;
}

// Before a record that places files is written again: a placed file
// there whole is moved in; one that is not was moved in already (its file
// holds its bytes, unless a later record of the log changed it since) and
// is left out. When its file does not hold them either and no record
// follows, the flush that was to put the record on the disk never ended:
// it was never committed, and false drops it.
bool RedoLog::settle_placed(RedoRecord& record, bool last) const {
  for (auto it = record.files.begin(); it != record.files.end();) {
    const HeldFile& f = it->second;
    if (f.placed.empty() || holds_sum(folder_ / f.placed, f.size, f.placed_sum)) {
      ++it;
      continue;
    }
    if (last && !holds_sum(folder_ / it->first, f.size, f.placed_sum)) return false;
    it = record.files.erase(it);
  }
  return true;
}

std::vector<RedoLog::Evidence> RedoLog::still_waited_for() const {
  std::vector<Evidence> out;
  for (const Evidence& e : evidence_)
    for (const std::string& peer : e.peers) {
      bool waits = false;
      // A part whose log cannot be read may still wait: the evidence stays.
      if (trap([&] { waits = log_holds(peer_folder(peer), e.group, RecordRole::part); }) != 0 || waits) {
        out.push_back(e);
        break;
      }
    }
  return out;
}

// The log with the files of its records gone: the commit records of the
// groups whose parts still wait, so that their replay finds them committed.
void RedoLog::keep_evidence_only(const std::vector<Evidence>& waiting) {
  // Nothing in it is left to apply: its header says so.
  std::vector<uint8_t> bytes(redo_log_header_length);
  for (const Evidence& e : waiting) {
    RedoRecord r;
    r.group = e.group;
    r.role = RecordRole::commit;
    r.peers = e.peers;
    const std::vector<uint8_t> one = encode_redo_record(r);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  const RedoLogHeader header = encode_redo_log_header(bytes.size());
  std::copy(header.begin(), header.end(), bytes.begin());
  host::replace_whole(path_, bytes);
  end_ = int64_t(bytes.size());
  last_start_ = end_;
  first_start_ = int64_t(redo_log_header_length);
  unapplied_ = 0;
  evidence_ = waiting;
}

// Every file the records wrote, and the names as the groups left them,
// reach the disk before the log goes: each file flushed (its bytes and its
// size), then the folder. Only this session's own files: a flush of the
// whole file system would wait for every other program's writes as well.
void RedoLog::flush_written(bool names_flushed) {
  OpenFiles files;
  for (const std::string& host : written_) {
    // A file placed beside the log was flushed with its record, and only
    // moved into place since: the folder's flush below takes its name.
    if (std::find(placed_flushed_.begin(), placed_flushed_.end(), host) != placed_flushed_.end()) continue;
    const int fd = open_existing(folder_ / host);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // removed by a group
      raise(host::error_number(errno));
    }
    files.fds.push_back(fd);
    // All of them on their way to the disk at once: each flush below then
    // waits only for what is left of its own.
    if (host::flushing()) (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
  for (const int fd : files.fds) host::sync_data(fd);
  if (names_changed_ || !names_flushed) host::sync_folder(folder_);
}

void RedoLog::checkpoint(bool names_flushed) {
  if (!pending_) return;
  if (unfinished_ != 0) {
    bool written = false;
    if (const int code = trap([&] { written = write_records_again(); }); code != 0) {
      unfinished_ = code;
      raise(code);
    }
    unfinished_ = 0;
    if (!written) return;  // kept aside: nothing of it to flush or remove
  }
  flush_written(names_flushed);
  if (const std::vector<Evidence> waiting = still_waited_for(); !waiting.empty()) {
    keep_evidence_only(waiting);
  } else {
    remove_log();
  }
  placed_bytes_ = 0;
  pending_ = false;
  holds_moves_ = false;
  names_changed_ = false;
  written_.clear();
  placed_flushed_.clear();
}

void RedoLog::settle_evidence() {
  if (pending_ || evidence_.empty()) return;
  const std::vector<Evidence> waiting = still_waited_for();
  if (waiting.size() == evidence_.size()) return;
  if (!waiting.empty())
    keep_evidence_only(waiting);
  else
    remove_log();
}

void RedoLog::remove_log() {
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) raise(host::error_number(errno));
  // And the log is gone for good before any later write.
  host::sync_folder(folder_);
  evidence_.clear();
  end_ = 0;
  last_start_ = 0;
}

void RedoLog::replay() {
  if (!found_in(folder_)) return;
  pending_ = true;
  unfinished_ = err::device_io_error;  // not known to be written: written again
  checkpoint(false);
}

}  // namespace plat
