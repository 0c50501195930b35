// Files open on DOS file numbers: opening and closing, sequential output
// (buffered, and for a rewrite built under a scratch copy that replaces the
// old file at the close) and sequential input. Their bytes are the drive's
// files (platform/drive_files.h): the host folder, or a group's held writes.
#include <algorithm>

#include "platform/dos.h"
#include "platform/dos_open_file.h"
#include "platform/errors.h"
#include "platform/host_drive.h"
#include "platform/host_files.h"
#include "platform/numbers.h"
#include "platform/write_group.h"

namespace plat {

using namespace dos_limits;

Dos::OpenFile& Dos::file(int number) {
  if (number < 1 || number > max_file_number || !files_[number]) raise(err::bad_file_number);
  return *files_[number];
}

const Dos::OpenFile& Dos::file(int number) const {
  if (number < 1 || number > max_file_number || !files_[number]) raise(err::bad_file_number);
  return *files_[number];
}

int64_t Dos::file_size(OpenFile& f) { return std::max<int64_t>(0, files_of(f.drive).size(f.host())); }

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
  f->ref = FileRef(found.value_or(n.name), mode != FileMode::input);
  f->record_length = record_length;
  DriveFiles& files = files_of(n.drive);
  switch (mode) {
    case FileMode::input: {
      if (!found) raise(err::file_not_found);
      const std::vector<uint8_t> bytes = files.read_whole(f->ref);
      f->ref.close();
      f->data.assign(bytes.begin(), bytes.end());
      f->data.resize(std::min(f->data.size(), f->data.find(end_of_file_mark)));
      break;
    }
    case FileMode::output:
      if (found && d.writes_refused()) raise(err::permission_denied);
      if (!found) check_create(d);
      // Built under the scratch name; the close moves it over the file.
      f->target = f->host();
      f->replaces = found.has_value();
      f->ref = FileRef(host::scratch_of(f->target).string(), true);
      files.create(f->ref);
      f->scratch = true;
      break;
    case FileMode::append:
      if (found && d.writes_refused()) raise(err::permission_denied);
      if (!found) check_create(d);
      files.open_for_writing(f->ref, !found);
      f->size = file_size(*f);
      f->write_at = f->size;
      // Appending goes over a closing 1Ah, or the new lines could never be read.
      if (f->size > 0) {
        uint8_t last = 0;
        if (files.read(f->ref, f->size - 1, &last, 1) == 1 && last == end_of_file_mark)
          f->write_at = f->size - 1;
      }
      break;
    case FileMode::random:
      if (!found) {
        check_create(d);
        files.open_for_writing(f->ref, true);
      }
      f->size = file_size(*f);
      break;
  }
  for (auto& other : files_)
    if (other && other->drive == f->drive && other->name == f->name) other->shared = f->shared = true;
  files_[number] = std::move(f);
}

void Dos::drop_rewrite(OpenFile& f) {
  if (f.scratch && hosts_.count(f.drive) != 0) files_of(f.drive).drop_rewrite(f.ref);
  f.scratch = false;
  f.forget_fd();
}

void Dos::finish(OpenFile& f) {
  flush_pending(f);
  // Items that never reached the copy spoil it, as a failed write does.
  if (f.deferred_error != 0) f.broken = true;
  Drive* d = drive(f.drive);
  // An injected failure of a close: what it had left to write is lost, so a
  // file being written sequentially is not made or replaced.
  if (f.mode != FileMode::input && d != nullptr && d->faults.counts(FaultOp::close))
    if (const int code = trap([&] { count_op(*d, FaultOp::close); }); code != 0) {
      drop_rewrite(f);
      raise(code);
    }
  const int deferred = f.deferred_error;
  int code = 0;
  if (!f.scratch) {
    f.forget_fd();
  } else if (f.broken && f.replaces) {
    // A rewrite that failed keeps the old file.
    drop_rewrite(f);
  } else {
    // One that made a new file makes it with what was written, as DOS does.
    code = trap([&] { files_of(f.drive).finish_rewrite(f.ref, f.target); });  // the old file stays
    f.scratch = false;
    f.forget_fd();
  }
  if (deferred != 0) raise(deferred);
  if (code != 0) raise(code);
}

void Dos::write_pending(OpenFile& f) {
  if (f.pending.empty()) return;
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
  const auto* data = reinterpret_cast<const uint8_t*>(f.pending.data());
  files_of(f.drive).write(f.ref, f.pending_at, std::span<const uint8_t>(data, f.pending.size()),
                          f.pending_restore);
  f.broken = was_broken;
}

void Dos::flush_pending(OpenFile& f) {
  if (const int code = trap([&] { write_pending(f); }); code != 0 && f.deferred_error == 0)
    f.deferred_error = code;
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
  finish(*f);
}

void Dos::close_all() {
  int first = 0;
  for (auto& f : files_) {
    if (!f) continue;
    const auto closing = std::move(f);
    if (const int code = trap([&] { finish(*closing); }); code != 0 && first == 0) first = code;
  }
  if (first != 0) raise(first);
}

void Dos::drop_unfinished() {
  // What was appended stays appended (inside a group the group drops it).
  flush_all_pending();
  for (auto& f : files_) {
    if (f) drop_rewrite(*f);
    f.reset();
  }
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
  // Items that would make a buffer half full grow it go first instead: a
  // long report does not take a buffer of twice the limit.
  if (f.pending.size() + text.size() > f.pending.capacity() &&
      f.pending.size() >= OpenFile::pending_limit / 2)
    write_pending(f);
  if (f.pending.empty()) {
    f.pending_at = f.write_at;
    f.pending_restore = f.size;
  }
  f.pending += text;
  if (f.pending.size() >= OpenFile::pending_limit) write_pending(f);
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

}  // namespace plat
