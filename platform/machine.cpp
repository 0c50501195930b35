#include "platform/machine.h"

#include <utility>

#include "platform/errors.h"
#include "platform/runtime.h"

namespace plat {

Machine::Machine(MachineSettings settings, const ProgramTable& programs, KeySource* keys, Display* display)
    : settings_(std::move(settings)),
      programs_(programs),
      display_(display),
      memory_(settings_.profile),
      video_(memory_) {
  video_.set_mode(settings_.profile.initial_video_mode);
  memory_.set_arena(0x1000, settings_.memory_top);
  keyboard_.set_source(keys);
  if (display_ != nullptr) {
    keyboard_.set_before_wait([this] { display_->present(video_); });
    clock_.set_before_sleep(
        [this](std::chrono::microseconds pause) { display_->present_for_pause(video_, pause); });
    video_.set_beep_listener([this] { display_->bell(); });
  }
  for (const auto& d : settings_.drives) dos_.add_drive(d);
  dos_.set_current_drive(settings_.start_drive);
  if (settings_.keep_commits_for_answer) {
    dos_.keep_commits_for_answer(true);
    // Before the user sees the screen and answers, what was committed is on
    // the disk, or dropped and the failure shown by the program at hand.
    keyboard_.set_on_wait([this] {
      make_answer_durable();
      // The program at hand shows the failure before it is given a key.
      if (!running_.empty() && answer_failed()) raise(take_answer_failure());
    });
    // And before anything is painted: a save is never seen before it is on
    // the disk (a failure is raised by the program's next key call).
    if (display_ != nullptr) display_->set_before_paint([this] { make_answer_durable(); });
  }
  if (!settings_.printer_file.empty()) printer_.set_file(settings_.printer_file);
  if (!settings_.serial_file.empty()) serial_.set_file(settings_.serial_file);
}

Machine::~Machine() = default;

void Machine::make_answer_durable() {
  const int code = trap([this] { dos_.make_commits_durable(); });
  if (code != 0 && answer_failure_ == 0) answer_failure_ = code;
}

int Machine::finish_session() {
  if (settings_.keep_commits_for_answer) make_answer_durable();
  return take_answer_failure();
}

// The files the program's commits wrote are flushed and the logs removed; a
// checkpoint that fails keeps its log for the next mount, and there is no
// one left to tell.
void Machine::end_deferred_flushes() {
  // Commits kept for the answer stay kept, their logs unflushed, from one
  // program to the next: the session's end (or a log grown large) flushes.
  if (settings_.keep_commits_for_answer) return;
  try {
    dos_.defer_flushes(false);
  } catch (const RuntimeError&) {
  }
}

void Machine::register_far(uint16_t segment, uint16_t offset, FarEntry entry) {
  far_entries_[linear(segment, offset)] = std::move(entry);
}

void Machine::unregister_far(uint16_t segment, uint16_t offset) {
  far_entries_.erase(linear(segment, offset));
}

void Machine::far_call(uint16_t segment, uint16_t offset, std::span<int16_t* const> args) {
  auto it = far_entries_.find(linear(segment, offset));
  if (it == far_entries_.end()) raise(err::illegal_function_call);
  it->second(args);
}

namespace {

// "C:C03QRN", "C03QRN.EXE", "C:\C03QRN.EXE" -> DOS name with the .EXE.
std::string exe_name(std::string_view file) {
  std::string s(file);
  const auto slash = s.find_last_of('\\');
  if (slash != std::string::npos) {
    const std::string drive = (s.size() > 1 && s[1] == ':') ? s.substr(0, 2) : "";
    s = drive + s.substr(slash + 1);
  }
  const auto colon = s.find(':');
  const std::string base = colon == std::string::npos ? s : s.substr(colon + 1);
  if (base.find('.') == std::string::npos) s += ".EXE";
  return s;
}

}  // namespace

Machine::ExecResult Machine::exec(std::string_view file_name, std::string_view command_tail) {
  (void)command_tail;
  // Resolve the first program: DOS errors 2 (not found), 8 (memory), 11 (format).
  std::string program;
  {
    std::string contents;
    try {
      const auto bytes = dos_.read_all(exe_name(file_name));
      contents.assign(bytes.begin(), bytes.end());
    } catch (const RuntimeError& e) {
      return ExecResult{e.code == err::disk_not_ready ? 0x15 : (e.code == err::bad_file_name ? 3 : 2), 0};
    }
    const uint32_t used_to = memory_.block_segment() + memory_.block_paragraphs();
    if (uint32_t(memory_.arena_top()) < used_to + program_paragraphs) return ExecResult{8, 0};
    auto named = ProgramTable::named_in(contents);
    if (!named || programs_.find(*named) == nullptr) return ExecResult{11, 0};
    program = *named;
  }

  int return_code = 0;
  for (;;) {
    const ProgramFactory* factory = programs_.find(program);
    if (factory == nullptr) break;
    auto instance = (*factory)();
    Runtime rt(*this, program);
    running_ = program;
    ++started_;
    if (listener_) listener_(program);
    std::string next;
    bool restart = false;
    // While the program runs its commits leave their files unflushed, kept
    // by the drive's log until its end (platform/write_group.h).
    if (!settings_.keep_commits_for_answer) dos_.defer_flushes(true);
    try {
      try {
        instance->run(rt);
      } catch (const RuntimeError& e) {
        // A program stopped by an error never finishes the files it was
        // rewriting, nor its open write group: they keep their old contents.
        dos_.drop_unfinished();
        if (!rt.trapping()) {
          rt.platform_report(e);
        } else {
          rt.set_trapping(false);  // an error inside the handler does not recurse
          try {
            instance->on_error(rt, e);
            rt.platform_report(e);
          } catch (const RuntimeError& e2) {
            rt.platform_report(e2);
          }
        }
      }
    } catch (const ProgramTransfer& t) {
      next = t.file;
    } catch (const ProgramRestart&) {
      restart = true;
    } catch (const ProgramEnd& e) {
      return_code = e.return_code;
    } catch (...) {
      instance.reset();
      dos_.drop_unfinished();
      end_deferred_flushes();
      running_.clear();
      throw;
    }
    instance.reset();
    // A program that ends closes its files as DOS does; a close that cannot
    // be finished keeps the old file, and there is no one left to tell.
    try {
      dos_.close_all();
    } catch (const RuntimeError&) {
    }
    // A document the program left uncommitted is not written.
    dos_.abandon_all_groups();
    end_deferred_flushes();
    if (restart) continue;
    if (next.empty()) break;
    program = next;
  }
  running_.clear();
  return ExecResult{0, return_code};
}

}  // namespace plat
