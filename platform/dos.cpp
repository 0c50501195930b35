// DOS drives on host folders: the drives and their names, the whole-file
// services (delete, rename, search, free space, whole-file reads and
// writes) and the faults a test injects. The files' bytes are reached
// through the drive's files (platform/drive_files.h): the host folder
// (platform/host_drive.h), or a write group's held writes over it
// (platform/write_group.h), which the program's reads, searches and sizes
// see until the commit writes them all. Open files are in dos_files.cpp,
// record files in dos_records.cpp, groups and logs in dos_groups.cpp.
#include "platform/dos.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos_names.h"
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

// A drive letter that is not configured reads like an empty drive.
constexpr int absent_drive_error = err::disk_not_ready;
// A rename from one drive to another: the run-time refuses it as a bad name.
constexpr int rename_across_drives_error = err::bad_file_name;
constexpr int bytes_per_sector = 512;
constexpr int max_sectors_per_cluster = 64;  // cluster size stays within 32768
constexpr int64_t max_clusters = 32767;

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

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

Dos::Dos() = default;
// Lines appended to a file the program never closed still reach it, and
// every log is checkpointed: a machine that ends leaves none behind.
Dos::~Dos() {
  if (stopped_) return;  // as a killed process: nothing more is written
  // Nothing is left to tell here: the session's end has made what was kept
  // durable and said what it could not (Machine::finish_session); what
  // still fails is lost as a kill loses it, and a log that could not be
  // checkpointed waits for the next mount. Nothing may escape a destructor,
  // not even a host out of memory.
  try {
    flush_all_pending();
    for (auto& f : files_)
      if (f && f->scratch) drop_rewrite(*f);
    (void)trap([this] { make_commits_durable(); });
    (void)trap([this] { checkpoint_all(); });
  } catch (...) {
  }
}

// ---- drives ----

void Dos::add_drive(Drive d) {
  d.letter = upper(d.letter);
  if (d.free_bytes) d.faults.full_after = *d.free_bytes;
  const char letter = d.letter;
  if (drives_.count(letter) != 0) {
    if (kept_.count(folder_letter(letter)) != 0) (void)trap([this] { make_commits_durable(); });
    (void)trap([&] { checkpoint(letter); });
  }
  hosts_.erase(letter);
  Drive& added = drives_[letter] = std::move(d);
  if (letter >= 'A' && letter <= 'Z') by_letter_[letter - 'A'] = &added;
  // Two letters on one folder share its one log: their records follow one
  // another in it.
  std::shared_ptr<RedoLog> log;
  struct stat mine {};
  if (::stat(added.folder.c_str(), &mine) == 0)
    for (const auto& [other, host] : hosts_) {
      struct stat theirs {};
      if (::stat(host->folder().c_str(), &theirs) == 0 && theirs.st_dev == mine.st_dev &&
          theirs.st_ino == mine.st_ino)
        log = host->shared_log();
    }
  if (!log) log = std::make_shared<RedoLog>(added.folder);
  hosts_[letter] = std::make_unique<HostDrive>(added, std::move(log), [this, letter] { checkpoint(letter); });
  name_folder_letters();
  mount(added);
  // A drive of a group that spanned drives may have applied the last part
  // another drive's log kept the commit's evidence for.
  for (auto& [other, host] : hosts_)
    if (other != letter) (void)trap([&] { host->log().settle_evidence(); });
}

void Dos::name_folder_letters() {
  for (auto& [letter, host] : hosts_) {
    char first = letter;
    for (const auto& [other, theirs] : hosts_)
      if (&theirs->log() == &host->log()) {
        first = other;
        break;
      }
    if (letter >= 'A' && letter <= 'Z') folder_letters_[letter - 'A'] = first;
  }
}

// Mounting a drive finishes a group whose log is complete and removes the
// scratch copies, the files placed for a record cut short (and the
// incomplete log) a killed run left behind. A drive
// that cannot be written is left exactly as it is: a log found there waits,
// and the drive with it.
void Dos::mount(Drive& d) {
  std::error_code ec;
  if (!fs::is_directory(d.folder, ec)) return;
  // A folder the host will not let us write is a write-protected drive
  // from the start: every document on it is refused when it is saved,
  // never taken and then lost.
  d.host_refusal = host::write_refusal(d.folder);
  if (d.writes_refused() || d.faults.not_ready) {
    d.held_back = RedoLog::found_in(d.folder);
    return;
  }
  // A replay that fails keeps the log: every change of the drive's files
  // that it names tries it again first, and fails with it.
  RedoLog& log = host_of(d.letter).log();
  (void)trap([&] { log.replay(); });
  d.log_unfinished = log.unfinished() != 0;
  d.kept_log = log.kept_aside();
  d.log_kept_aside = !d.kept_log.empty();
  logs_pending_ = logs_pending_ || log.pending();
  // Files placed beside a log are needed until it is written: only once it
  // is gone are those left (by a record cut short) removed. A damaged log
  // kept aside may name them too: they stay while it is there.
  bool placed_unneeded = !log.pending();
  std::vector<fs::path> placed;
  for (fs::directory_iterator it(d.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string host = it->path().filename().string();
    placed_unneeded = placed_unneeded && !host.starts_with(kept_log_name);
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    if (host.ends_with(host::scratch_suffix)) ::unlink(it->path().c_str());
    if (host.ends_with(placed_suffix)) placed.push_back(it->path());
  }
  if (placed_unneeded)
    for (const fs::path& p : placed) ::unlink(p.c_str());
}

std::vector<char> Dos::held_back_drives() const {
  std::vector<char> out;
  for (const auto& [letter, d] : drives_)
    if (d.held_back) out.push_back(letter);
  return out;
}

int Dos::unfinished_error(char letter) const {
  const auto it = hosts_.find(upper(letter));
  return it == hosts_.end() ? 0 : it->second->log().unfinished();
}

std::vector<char> Dos::drives_with_log_kept_aside() const {
  std::vector<char> out;
  for (const auto& [letter, host] : hosts_)
    if (!host->log().kept_aside().empty()) out.push_back(letter);
  return out;
}

void Dos::remove_drive(char letter) {
  letter = upper(letter);
  if (kept_.count(folder_letter(letter)) != 0) (void)trap([this] { make_commits_durable(); });
  (void)trap([&] { checkpoint(letter); });
  hosts_.erase(letter);
  if (letter >= 'A' && letter <= 'Z') folder_letters_[letter - 'A'] = 0;
  name_folder_letters();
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

HostDrive& Dos::host_of(char letter) { return *hosts_.at(letter); }

DriveFiles& Dos::files_of(char letter) {
  if (HeldWrites* h = held_of(letter)) return *h;
  // Outside a group the commits kept for the answer stand over the disk,
  // and what is written joins them.
  if (!kept_.empty())
    if (const auto kept = kept_.find(folder_letter(letter)); kept != kept_.end()) return kept->second;
  return host_of(letter);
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
  if (d.writes_refused()) raise(err::permission_denied);
  ++d.faults.writes_seen;
  if (d.faults.fail_nth_write > 0 && d.faults.writes_seen == d.faults.fail_nth_write)
    raise(d.faults.fail_nth_write_code);
  count_op(d, FaultOp::write);
  if (d.faults.full_after && bytes > *d.faults.full_after) raise(err::disk_full);
  // Held writes reach the disk only at the commit: their room is checked now.
  if (bytes <= 0) return;
  // Outside a group, a write joins the commits kept for the answer: it is
  // taken only when all of them still fit.
  if (!group_ && kept_.contains(folder_letter(d.letter))) check_kept_room(d, bytes);
  const DriveFiles& files = files_of(d.letter);
  // Items still waiting to be held take room too, less than one buffer on
  // each number: when that much more fits, they do.
  if (files.room_for(bytes + max_file_number * int64_t(OpenFile::pending_limit))) return;
  int64_t waiting = 0;
  for (const auto& f : files_)
    if (f && f->drive == d.letter && !f->pending.empty())
      waiting += std::max<int64_t>(0, f->size - f->pending_restore);
  if (!files.room_for(bytes + waiting)) raise(err::disk_full);
}

void Dos::check_create(Drive& d) {
  if (d.faults.not_ready) raise(err::disk_not_ready);
  if (d.writes_refused()) raise(err::permission_denied);
  if (d.faults.full_for_new_files) raise(err::disk_full);
  count_op(d, FaultOp::create);
}

void Dos::check_change(Drive& d, FaultOp op) {
  if (d.faults.not_ready) raise(err::disk_not_ready);
  if (d.writes_refused()) raise(err::permission_denied);
  count_op(d, op);
}

void Dos::use_space(Drive& d, int64_t bytes) {
  if (d.faults.full_after) *d.faults.full_after -= std::min(bytes, *d.faults.full_after);
}

// ---- names ----

std::optional<std::string> Dos::existing(const Drive& d, const std::string& name) const {
  return files_of(d.letter).host_name_of(name);
}

void Dos::refuse_outside_link(const Drive& d, const std::string& host) const {
  const fs::path path = d.folder / host;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  std::error_code target_ec, home_ec;
  const fs::path target = fs::canonical(path, target_ec);
  const fs::path home = fs::canonical(d.folder, home_ec);
  const fs::path inside = target_ec || home_ec ? fs::path() : target.lexically_relative(home);
  if (inside.empty() || *inside.begin() == "..") raise(err::path_file_access_error);
}

DosName Dos::parse_name(std::string_view name) const {
  const auto parts = dosname::split(name, current_, false);
  ready_drive(parts.drive);
  return DosName{parts.drive, parts.joined()};
}

fs::path Dos::host_path(const DosName& n) const {
  const Drive& d = ready_drive(n.drive);
  return d.folder / existing(d, n.name).value_or(n.name);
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

// ---- whole-file services ----

void Dos::remove(std::string_view pattern) {
  flush_all_pending();
  const auto p = dosname::split(pattern, current_, true);
  Drive& d = ready_drive(p.drive);
  finish_unfinished(d);
  std::vector<std::pair<std::string, std::string>> hits;
  const auto wild = [](const std::string& part) { return part.find_first_of("?*") != std::string::npos; };
  if (!wild(p.base) && !wild(p.ext)) {
    // One name: the file the name opens, found as an open finds it (the
    // whole folder is read only when the exact spelling is not there).
    if (const auto found = existing(d, p.joined())) hits.emplace_back(p.joined(), *found);
  } else {
    for (const auto& [name, host] : files_of(p.drive).list())
      if (dosname::matches(p, name)) hits.emplace_back(name, host);
  }
  // A new file still being written is not on the disk yet, but it is open.
  if (hits.empty())
    for (const auto& f : files_)
      if (f && f->drive == p.drive && dosname::matches(p, f->name)) raise(err::file_already_open);
  if (hits.empty()) raise(err::file_not_found);
  if (d.writes_refused()) raise(err::permission_denied);
  for (const auto& [name, host] : hits)
    if (is_open_file(p.drive, name, false)) raise(err::file_already_open);
  check_change(d, FaultOp::remove);
  DriveFiles& files = files_of(p.drive);
  for (const auto& [name, host] : hits) files.remove(host);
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
  finish_unfinished(d);
  DriveFiles& files = files_of(a.drive);
  const auto listed = files.list();
  const auto src = listed.find(a.joined());
  if (src == listed.end() && is_open_file(a.drive, a.joined(), true)) raise(err::file_already_open);
  if (src == listed.end()) raise(err::file_not_found);
  // A file that is a link out of the drive is refused here too: it would go
  // on leading out under its new name.
  refuse_outside_link(d, src->second);
  // A host file of the new name that DOS does not show (a sub-folder, say)
  // stops the rename too.
  if (listed.count(b.joined()) != 0 || files.name_taken(b.joined())) raise(err::file_already_exists);
  if (d.writes_refused()) raise(err::permission_denied);
  if (is_open_file(a.drive, a.joined(), false)) raise(err::file_already_open);
  check_change(d, FaultOp::rename);
  files.rename(src->second, b.joined());
}

std::vector<FoundFile> Dos::find(std::string_view pattern) const {
  flush_all_pending();
  const auto p = dosname::split(pattern, current_, true);
  const Drive& d = ready_drive(p.drive);
  DriveFiles& files = files_of(p.drive);
  std::vector<FoundFile> out;
  const auto add = [&](const std::string& name, const std::string& host) {
    FoundFile f = found_file(name, d.folder / host);
    // The size the file has for the program (held writes give their own).
    f.size = uint32_t(std::min<int64_t>(std::max<int64_t>(0, files.size(host)), UINT32_MAX));
    out.push_back(f);
  };
  // A name without wildcards finds that one file or none.
  if (const std::string name = p.joined(); name.find_first_of("?*") == std::string::npos) {
    if (const auto host = existing(d, name)) add(name, *host);
    return out;
  }
  for (const auto& [name, host] : files.list())
    if (dosname::matches(p, name)) add(name, host);
  return out;  // the map keeps them in name order
}

FreeSpace Dos::free_space(char letter) const {
  flush_all_pending();
  const Drive& d = ready_drive(letter);
  if (d.free_override) return *d.free_override;
  struct statvfs st {};
  if (::statvfs(d.folder.c_str(), &st) != 0) raise(host::error_number(errno));
  uint64_t total = uint64_t(st.f_blocks) * st.f_frsize;
  uint64_t free = uint64_t(st.f_bavail) * st.f_frsize;
  free -= std::min<uint64_t>(free, uint64_t(files_of(letter).growth()));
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
  FileRef ref(*found);
  return files_of(n.drive).read_whole(ref);
}

void Dos::write_all(std::string_view name, std::span<const uint8_t> bytes) {
  flush_all_pending();
  const DosName n = parse_name(name);
  Drive& d = ready_drive(n.drive);
  if (is_open_file(n.drive, n.name, false)) raise(err::file_already_open);
  finish_unfinished(d);
  const auto found = existing(d, n.name);
  if (found) refuse_outside_link(d, *found);
  DriveFiles& files = files_of(n.drive);
  const int64_t old_size = found ? std::max<int64_t>(0, files.size(*found)) : 0;
  if (!found) check_create(d);
  const int64_t growth = std::max<int64_t>(0, int64_t(bytes.size()) - old_size);
  check_write(d, growth);
  if (int64_t(bytes.size()) > max_file_bytes) raise(err::disk_full);
  files.write_whole(found.value_or(n.name), bytes);
  use_space(d, growth);
}

}  // namespace plat
