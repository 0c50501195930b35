// Write groups on the Dos: the held writes of each drive while a group is
// open (platform/write_group.h), the commit through each drive's redo log
// (platform/redo_log.h), one commit point for a group over several drives,
// and the checkpoints that flush what the logs hold and remove them.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <random>

#include "platform/dos.h"
#include "platform/dos_open_file.h"
#include "platform/errors.h"
#include "platform/host_drive.h"
#include "platform/host_files.h"
#include "platform/redo_log.h"
#include "platform/write_group.h"

namespace plat {
namespace {

namespace fs = std::filesystem;
using namespace dos_limits;

// The commits kept for the answer are made durable sooner when they hold
// more than this: a long run of them never grows without end.
constexpr int64_t max_kept_bytes = int64_t{16} << 20;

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
  // Taken by the names as written, as the log joins them again: a link on
  // the way is followed alike both ways.
  std::error_code from_ec, to_ec;
  const fs::path a = fs::absolute(from, from_ec).lexically_normal();
  const fs::path b = fs::absolute(to, to_ec).lexically_normal();
  const fs::path relative = from_ec || to_ec ? fs::path() : b.lexically_relative(a);
  return relative.empty() ? b.string() : relative.string();
}

}  // namespace

HeldWrites* Dos::held_of(char letter) {
  if (!group_) return nullptr;
  // Letters over one folder hold their writes together: each reads the
  // others'.
  letter = folder_letter(letter);
  if (HeldWrites* h = group_->last.find(letter)) [[likely]]
    return h;
  return held_of_found(letter);
}

HeldWrites* Dos::held_of_found(char letter) {
  auto it = group_->drives.find(letter);
  if (it == group_->drives.end()) {
    const Drive* d = drive(letter);
    if (d == nullptr) return nullptr;
    it = group_->drives.emplace(letter, HeldWrites(d->folder)).first;
    // A group is held over the commits kept for the answer, over the disk.
    if (const auto kept = kept_.find(letter); kept != kept_.end()) it->second.set_below(&kept->second);
  }
  group_->last.remember(letter, &it->second);
  return &it->second;
}

void Dos::begin_group() {
  flush_all_pending();
  if (!group_) {
    // A group reads the files as its drive's log leaves them: one whose
    // records were not all written is written again first.
    for (const auto& [letter, host] : hosts_)
      if (host->log().unfinished() != 0) (void)trap([&] { checkpoint(letter); });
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
    const auto it = group_->drives.find(folder_letter(f->drive));
    if (it != group_->drives.end() && it->second.files().count(f->host()) != 0) written.push_back(f.get());
  }
  for (OpenFile* f : written) f->clear_pages();
  if (!group_->outer.empty()) {
    group_->last.forget();
    group_->drives = std::move(group_->outer.back());
    group_->outer.pop_back();
  } else {
    group_.reset();
    for (OpenFile* f : written) f->forget_fd();
  }
  // The files it wrote stand as the writes that are left make them.
  for (OpenFile* f : written) {
    if (f->mode == FileMode::input) continue;
    // A rewrite the group held is dropped with it: its close leaves the old
    // file, or no file, as a failed rewrite does.
    if (f->mode == FileMode::output && files_of(f->drive).size(f->host()) < 0) f->broken = f->replaces = true;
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

void Dos::check_room(const std::vector<RoomDemand>& demands) {
  // What the host will not let the session write is refused here too,
  // before anything is taken: a document is never logged to fail at its
  // apply, nor kept to be lost at the answer.
  for (const RoomDemand& d : demands) {
    const Drive& drv = *drive(d.letter);
    if (const int refusal = host::write_refusal(drv.folder); refusal != 0) raise(host::error_number(refusal));
    for (const auto* files : {d.files, d.more}) {
      if (files == nullptr) continue;
      for (const auto& [host, f] : *files)
        if (f.present) host::check_writable(drv.folder / (f.source.empty() ? host : f.source));
    }
  }
  std::map<dev_t, std::vector<const RoomDemand*>> by_disk;
  for (const RoomDemand& d : demands) {
    struct stat st {};
    if (::stat(drive(d.letter)->folder.c_str(), &st) == 0) by_disk[st.st_dev].push_back(&d);
  }
  for (const auto& [disk, on_it] : by_disk)
    check_disk_room(drive(on_it.front()->letter)->folder, [&](uint64_t unit) {
      uint64_t need = 0;
      for (const RoomDemand* d : on_it) {
        const std::size_t length =
            redo_record_length(*d->files) + (d->more != nullptr ? redo_record_length(*d->more) : 0);
        need += host_of(d->letter).log().blocks_needed(*d->files, length, unit, d->more);
      }
      return need;
    });
}

void Dos::check_kept_room(const Drive& d, int64_t bytes) {
  if (!kept_free_bytes_) {
    struct statvfs st {};
    kept_free_bytes_ = ::statvfs(d.folder.c_str(), &st) == 0 ? int64_t(uint64_t(st.f_bavail) * st.f_frsize)
                                                             : std::numeric_limits<int64_t>::max() / 4;
  }
  // The record and the file each take the bytes once more, and a block each
  // for what the record says of them; with the margin a commit keeps.
  const int64_t need = 2 * (kept_log_bytes_ + bytes + held_block_size);
  if (need + need / 64 + 16 * 4096 > *kept_free_bytes_) raise(err::disk_full);
  kept_log_bytes_ += bytes + held_block_size;
}

void Dos::log_group(std::vector<std::pair<char, RedoRecord>>& records, const std::function<void()>& step) {
  // Room for every record, and for what applying them adds, the drives of
  // one disk together: nothing is logged that cannot be applied.
  {
    std::vector<RoomDemand> demands;
    for (const auto& [letter, record] : records) demands.push_back({letter, &record.files, nullptr});
    if (const int code = trap([&] { check_room(demands); }); code != 0) {
      after_group();
      raise(code);
    }
  }
  std::vector<RedoLog*> logged;
  // The parts first, the first drive's record last: it commits the group.
  for (std::size_t k = 0; k < records.size(); ++k) {
    auto& [letter, record] = records[(k + 1) % records.size()];
    RedoLog& log = host_of(letter).log();
    // A log whose records are not all written may have given the group
    // files cut short to read: it is not committed on top of them. A
    // record that moves files stands alone in its log.
    const int code = trap([&] {
      if (log.unfinished() != 0) raise(log.unfinished());
      if (log.pending() && (record.moves() || log.holds_moves())) checkpoint(letter);
      log.append(record, step);
    });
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

std::function<void()> Dos::commit_step(int& steps) {
  if (commit_stop_ <= 0) return {};
  return [this, &steps] {
    if (++steps != commit_stop_) return;
    stopped_ = true;
    throw CommitStopped{steps};
  };
}

void Dos::write_through_logs(std::vector<std::pair<char, RedoRecord>>& records,
                             const std::function<void()>& step) {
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
    RedoLog& log = host_of(letter).log();
    DriveFaults& faults = drive(letter)->faults;
    if (faults.fail_apply != 0) {
      log.fail_applies(faults.fail_apply, faults.fail_apply_always);
      faults.fail_apply = 0;
    }
    const int code = trap([&] { log.apply(record, step); });
    // Every letter over the folder reads through its log.
    for (auto& [other, d] : drives_)
      if (folder_letter(other) == letter) d.log_unfinished = code != 0;
    if (code == 0 && (!defer_ || log.bytes_committed() > max_log_bytes || log.holds_moves()))
      due.push_back(letter);
  }
  // The parts before the first drive, whose log keeps the commit's evidence
  // while a part waits.
  for (auto it = due.rbegin(); it != due.rend(); ++it) (void)trap([&] { checkpoint(*it); });
}

void Dos::commit_group() {
  if (!group_) return;
  flush_all_pending();
  if (!group_->outer.empty()) {
    group_->outer.pop_back();  // the outer group holds them now
    return;
  }
  const bool moves = std::any_of(group_->drives.begin(), group_->drives.end(),
                                 [](const auto& d) { return d.second.moves(); });
  // A group that moves files is written at once: what was kept for the
  // answer before it reaches the disk first, and the group then stands
  // over the disk itself.
  if (keep_for_answer_ && moves) make_commits_durable();
  // The group ends here whatever happens below.
  const std::unique_ptr<Group> g = std::move(group_);
  if (keep_for_answer_ && !moves) {
    // Kept for the answer: only when the disks have room now for all of it
    // (what was kept before included), so that what is taken is written.
    std::vector<RoomDemand> demands;
    for (const auto& [letter, h] : kept_)
      if (!g->drives.contains(letter) || g->drives.at(letter).empty())
        demands.push_back({letter, &h.files()});
    for (auto& [letter, h] : g->drives) {
      if (h.empty() || drive(letter) == nullptr) continue;
      const auto kept = kept_.find(letter);
      demands.push_back({letter, &h.files(), kept != kept_.end() ? &kept->second.files() : nullptr});
    }
    const int code = trap([&] {
      // A log whose records are not all written refuses the document, as a
      // commit through it would: it could never be made durable.
      for (const RoomDemand& d : demands)
        if (const int unfinished = host_of(d.letter).log().unfinished(); unfinished != 0) raise(unfinished);
      check_room(demands);
    });
    if (code != 0) {
      after_group();
      raise(code);
    }
    int64_t kept_bytes = 0;
    for (auto& [letter, h] : g->drives) {
      if (h.empty() || drive(letter) == nullptr) continue;
      if (const auto kept = kept_.find(letter); kept != kept_.end())
        kept->second.absorb(std::move(h));
      else
        kept_.emplace(letter, std::move(h));
    }
    kept_log_bytes_ = 0;
    for (const auto& [letter, h] : kept_) {
      kept_log_bytes_ += int64_t(redo_record_length(h.files()));
      for (const auto& [host, f] : h.files()) kept_bytes += int64_t(f.blocks.slab_bytes());
    }
    after_group();
    if (kept_bytes > max_kept_bytes) make_commits_durable();
    return;
  }
  // A group that moves files, or any group while nothing is kept for the
  // answer, goes through the logs now (with what was kept before it, which
  // its held writes started from).
  int steps = 0;
  const auto step = commit_step(steps);
  std::vector<std::pair<char, RedoRecord>> records;
  for (auto& [letter, h] : g->drives) {
    if (h.empty() || drive(letter) == nullptr) continue;
    h.settle_moves();
    records.emplace_back(letter, RedoRecord{});
    records.back().second.files = h.release_files();
  }
  if (!records.empty()) write_through_logs(records, step);
  after_group();
}

void Dos::keep_commits_for_answer(bool on) {
  if (!on) make_commits_durable();
  keep_for_answer_ = on;
  if (on) defer_ = true;
}

void Dos::make_commits_durable() {
  if (stopped_ || kept_.empty()) return;
  // Lines waiting to be written are writes kept as well.
  if (!group_) flush_all_pending();
  int steps = 0;
  const auto step = commit_step(steps);
  std::vector<std::pair<char, RedoRecord>> records;
  for (auto& [letter, h] : kept_) {
    if (h.empty() || drive(letter) == nullptr) continue;
    // A file renamed outside a group while commits were kept is written
    // whole: a record of them never moves a file (whose bytes on the disk
    // may not be flushed, or whose old name the record makes anew).
    h.settle_moves(true);
    records.emplace_back(letter, RedoRecord{});
    records.back().second.files = h.release_files();
  }
  if (const int code = trap([&] { write_through_logs(records, step); }); code != 0) {
    // Not written, and nothing of them logged: they are not saved. The
    // user is told (the error raised into the program at hand), so they
    // are dropped, as a kill before the answer drops them, and never
    // written later behind the user's back.
    records.clear();
    drop_kept_commits();
    raise(code);
  }
  // A group open over them reads the disk from now on: it holds the same
  // bytes now. A file may have been replaced by one placed beside the log:
  // every open file finds its host file again (another letter of the same
  // folder too).
  if (group_) {
    for (auto& [letter, h] : group_->drives) h.set_below(nullptr);
    for (auto& outer : group_->outer)
      for (auto& [letter, h] : outer) h.set_below(nullptr);
    reopen_files_by_name();
  }
  kept_.clear();
  kept_log_bytes_ = 0;
  kept_free_bytes_.reset();
  if (!group_) after_group();
}

void Dos::drop_kept_commits() {
  // Whatever is open was written over them: a group is dropped, every file
  // closed without finishing it (its rewrite leaves the old file), and the
  // files read from the disk again.
  drop_unfinished();
  kept_.clear();
  kept_log_bytes_ = 0;
  kept_free_bytes_.reset();
}

void Dos::defer_flushes(bool on) {
  defer_ = on;
  if (!on) checkpoint_all();
}

void Dos::checkpoint(char letter) {
  // After a commit stopped as by a kill only a mount finishes its group.
  if (stopped_) return;
  // The parts of the groups this drive's log committed go first: while one
  // waits, the log keeps the evidence of the commit.
  if (const auto parts = parts_of_.find(letter); parts != parts_of_.end()) {
    const std::vector<char> waiting = std::move(parts->second);
    parts_of_.erase(parts);
    for (char part : waiting)
      if (part != letter) (void)trap([&] { checkpoint(part); });
  }
  const auto it = hosts_.find(letter);
  if (it == hosts_.end() || !it->second->log().pending()) return;
  Drive* d = drive(letter);
  // Records written again may replace files by ones placed beside the log:
  // every open file then finds its host file again.
  const bool writes_again = it->second->log().unfinished() != 0;
  const int code = trap([&] { it->second->log().checkpoint(d != nullptr && !d->names_unflushed); });
  if (writes_again) reopen_files_by_name();
  if (code == 0 && d != nullptr) d->names_unflushed = false;  // the folder was flushed last
  logs_pending_ =
      std::any_of(hosts_.begin(), hosts_.end(), [](const auto& h) { return h.second->log().pending(); });
  if (code != 0) raise(code);
}

void Dos::checkpoint_all() {
  int first = 0;
  for (auto& [letter, host] : hosts_)
    if (const int code = trap([&] { checkpoint(letter); }); code != 0 && first == 0) first = code;
  if (first != 0) raise(first);
}

void Dos::finish_unfinished(Drive& d) {
  if (!d.log_unfinished) return;
  const auto it = hosts_.find(d.letter);
  if (it == hosts_.end() || it->second->log().unfinished() == 0) {
    d.log_unfinished = false;
    return;
  }
  // Under an open group the disk must not change: only its commit (refused
  // while the log is unfinished) or a later read outside it tries again.
  if (!group_) (void)trap([&] { checkpoint(d.letter); });
  if (const int code = it->second->log().unfinished(); code != 0) raise(code);
  d.log_unfinished = false;
}

LogState Dos::log_state(char letter) const {
  const Drive* d = drive(letter);
  if (d == nullptr) return LogState::none;
  if (d->held_back) return LogState::held_back;
  const auto host = hosts_.find(d->letter);
  if (host == hosts_.end()) return LogState::none;
  const RedoLog& log = host->second->log();
  if (log.unfinished() != 0) return LogState::unfinished;
  if (log.pending()) return LogState::pending;
  if (const auto kept = kept_.find(folder_letter(d->letter)); kept != kept_.end() && !kept->second.empty())
    return LogState::kept;
  return LogState::none;
}

void Dos::reopen_files_by_name() {
  for (auto& f : files_)
    if (f) f->forget_fd();
}

// After a group the files it touched may have been replaced or never made:
// every open file finds its host file again when next used.
void Dos::after_group() {
  // What is waiting to be written goes where it was meant to first: the
  // sizes below are taken from the files.
  flush_all_pending();
  reopen_files_by_name();
  for (auto& f : files_) {
    if (!f || f->mode == FileMode::input) continue;
    f->size = file_size(*f);
    f->write_at = std::min(f->write_at, f->size);
  }
}

}  // namespace plat
