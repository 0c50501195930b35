#include "common/report_engine.h"

#include <algorithm>
#include <cmath>

#include "common/record_access.h"
#include "common/terminal_error.h"
#include "launcher/launcher_area.h"
#include "launcher/services.h"

namespace common {

namespace {

// Rows of the work area where report lines appear, and of the stopped
// notice (columns from the right edge).
constexpr int screen_line_row = 23;
constexpr int screen_line_row_narrow = 22;  // at 40 columns the line takes two rows
constexpr int screen_line_columns = 80;     // blanks up to column 79
constexpr int stopped_row = 23;
constexpr int stopped_from_right = 15;

constexpr int first_line_count = 73;  // makes the first heading start a new page
constexpr double first_screen_pace = 0.125;
constexpr double slowest_screen_pace = 8;
constexpr double pace_rounds_per_count = 2.5;
constexpr int messages_before_fall_back = 3;
constexpr char form_feed = 12;
constexpr int quick_exit_key = 11;

std::string hex_word(uint16_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), digits[value & 15]);
    value = uint16_t(value >> 4);
  } while (value != 0);
  return out;
}

}  // namespace

ReportSink report_sink_of(int destination) {
  switch (destination) {
    case 0:
      return ReportSink::screen;
    case 1:
    case 2:
      return ReportSink::parallel_printer;
    case 4:
      return ReportSink::report_file;
    default:
      return ReportSink::serial_printer;
  }
}

std::string report_file_name(const SharedContext& ctx, const launcher::SessionBlock& session) {
  return ctx.data_drive + "I-" + session.company_code() + ".RPT";
}

ReportEngine::ReportEngine(Screen& screen, const FieldEditor& keys) : screen_(screen), keys_(keys) {}

launcher::SessionBlock ReportEngine::session() const { return session_block(screen_.rt(), screen_.ctx()); }

void ReportEngine::call_service(int k, std::initializer_list<int16_t*> args) {
  common::call_service(screen_.rt(), screen_.ctx(), k, args);
}

// ---------------------------------------------------------------- start

void ReportEngine::start_report_output() {
  const launcher::SessionBlock s = session();
  line_.clear();
  report_width_ = 72;
  destination_ = s.print_destination();
  upper_case_option_ = s.print_upper_case() != 0;
  form_feed_option_ = s.form_feed_flag() != 0;
  const int margin = s.left_margin();
  left_margin_blanks_ = margin < 6 ? 1 : margin - 4;
  printer_option_ = s.printer_option();
  lines_per_page_ = s.lines_per_page();
  body_limit_ = lines_per_page_ - s.page_foot_lines();
  baud_ = s.baud_rate();
  line_count_ = first_line_count;
  operator_state_ = OperatorState::running;
  page_number_ = 0;
  screen_pace_ = first_screen_pace;
  send_retries_ = 0;
  terminated_notice_.clear();

  blank_line_text_ = s.advance_blank_flag() == 1 ? " " : "";
  switch (s.line_end_mode()) {
    case 1:
      line_end_ = "\r\n";
      break;
    case 2:
      line_end_ = "\n\r";
      break;
    default:
      line_end_ = "\r";
      break;
  }

  if (sink() == ReportSink::screen) apply_screen_margin();
  if (sink() == ReportSink::serial_printer) initialise_serial_port();
  // The report file is opened before anything is written to it, set-up
  // codes included.
  if (sink() == ReportSink::report_file) open_report_file();
  if (destination_ > 1) {
    for (char code : s.printer_setup_codes()) {
      if (to_screen()) break;
      send_line(std::string(1, code), Echo::none, {});
    }
  }
  call_service(launcher::service::unhook_keyboard);
}

void ReportEngine::apply_screen_margin() { left_margin_blanks_ = screen_.ctx().screen_width == 40 ? 0 : 1; }

void ReportEngine::initialise_serial_port() {
  for (int failures = 0;;) {
    int16_t speed = int16_t(baud_);
    int16_t result = 0;
    call_service(launcher::service::serial_init, {&speed, &result});
    if (result == 0) return;
    if (++failures > messages_before_fall_back) {
      fall_back_to_screen();
      apply_screen_margin();
      return;
    }
    screen_.show_error_message(printer_not_ready);
  }
}

void ReportEngine::open_report_file() {
  plat::Runtime& rt = screen_.rt();
  const std::string name = report_file_name(screen_.ctx(), session());
  const int error = rt.trap([&] { rt.open(slot::report, name, plat::FileMode::append); });
  if (error == 0) {
    report_file_open_ = true;
    return;
  }
  // A report file that cannot be opened is treated as a full disk (or a
  // write-protected one, when that is what it is): one message, and the
  // report goes to the screen.
  screen_.show_error_message(report_file_message(error));
  fall_back_to_screen();
}

std::string ReportEngine::report_file_message(int error) const {
  // A disk that may not be written is not full: it says so, as the
  // terminal-error message says it.
  if (error == plat::err::permission_denied) return "Data " + screen_.ctx().media_word + " Write Protected";
  return std::string(data_disk_full);
}

// ---------------------------------------------------------------- lines

bool ReportEngine::print_report_line() { return send_report_text(line_.text()); }

bool ReportEngine::print_line(std::string_view text) {
  // The text goes out as it stands: the line buffer is not filled first,
  // only left empty afterwards, as after a print of the buffer.
  const bool printed = send_report_text(text);
  line_.clear();
  return printed;
}

bool ReportEngine::send_report_text(std::string_view text) {
  if (check_operator_keys()) return false;
  ++line_count_;
  std::string_view out = text;
  if (upper_case_option_ && !text.empty()) {
    out_text_ = upper_case_line(text);
    out = out_text_;
  }
  if (to_screen()) {
    show_on_screen(out);
    return true;
  }
  wire_.assign(size_t(left_margin_blanks_), ' ');
  wire_ += out;
  wire_ += line_end_;
  send_line(wire_, Echo::line, out);
  return true;
}

bool ReportEngine::print_blank_line() {
  if (check_operator_keys()) return false;
  ++line_count_;
  send_retries_ = 0;
  if (to_screen())
    scroll_screen();
  else
    send_line(blank_line_text_ + line_end_, Echo::scroll_only, {});
  return true;
}

void ReportEngine::show_on_screen(std::string_view line) {
  if (!line.empty()) {
    const SharedContext& ctx = screen_.ctx();
    std::string& text = screen_text_;
    text.assign(size_t(left_margin_blanks_), ' ');
    text += line;
    // The line fills the work area's bottom row (both rows at 40 columns);
    // what is wider than that is cut, so that it never runs into the
    // message row and scrolls the whole screen.
    text.resize(screen_line_columns, ' ');
    screen_.print_at(ctx.screen_width == 40 ? screen_line_row_narrow : screen_line_row, 0, text);
  }
  scroll_screen();
}

void ReportEngine::scroll_screen() {
  call_service(launcher::service::scroll_work_area);
  if (screen_.ctx().screen_width == 40) call_service(launcher::service::scroll_work_area);
  pace_delay(screen_pace_);
}

void ReportEngine::pace_delay(double pace) {
  const SharedContext& ctx = screen_.ctx();
  const int count = peek_word(screen_.rt(), ctx, uint16_t(ctx.area_offset + launcher::area::cpu_speed_count));
  const double rounds = std::floor(double(count) * pace * pace_rounds_per_count);
  if (rounds >= 1) screen_.rt().delay(uint32_t(rounds), count);
}

// ---------------------------------------------------------------- sender

void ReportEngine::send_line(std::string_view text, Echo echo, std::string_view screen_text) {
  for (;;) {
    const ReportSink target = sink();
    if (target == ReportSink::screen) break;
    uint16_t status = 0;
    if (try_send(target, text, status)) return;
    ++send_retries_;
    if (send_retries_ <= messages_before_fall_back) {
      if (target == ReportSink::report_file) {
        screen_.show_error_message(report_file_message(screen_.rt().last_error().code));
      } else if (target == ReportSink::serial_printer) {
        screen_.show_error_message(std::string(printer_not_ready) + ", Status=" + hex_word(status));
        continue;
      } else {
        screen_.show_error_message(printer_not_ready);
        continue;
      }
    }
    fall_back_to_screen();
    break;
  }
  if (echo == Echo::line)
    show_on_screen(screen_text);
  else if (echo == Echo::scroll_only)
    show_on_screen({});
}

bool ReportEngine::try_send(ReportSink target, std::string_view text, uint16_t& status) {
  plat::Runtime& rt = screen_.rt();
  switch (target) {
    case ReportSink::parallel_printer:
      return rt.trap([&] { rt.lprint(text); }) == 0;
    case ReportSink::report_file:
      return rt.trap([&] { rt.write_text(slot::report, text); }) == 0;
    case ReportSink::serial_printer:
      for (char c : text) {
        int16_t character = int16_t(uint8_t(c));
        int16_t result = 0;
        call_service(launcher::service::serial_send, {&character, &result});
        if (result != 0) {
          status = uint16_t(result);
          return false;
        }
      }
      return true;
    case ReportSink::screen:
      break;
  }
  return true;
}

void ReportEngine::fall_back_to_screen() {
  // A report file given up is closed at once; a failing close changes
  // nothing more, so that no later close (the chain-out's) trips over it.
  if (report_file_open_) {
    plat::Runtime& rt = screen_.rt();
    (void)rt.trap([&] { rt.close(slot::report); });
    report_file_open_ = false;
  }
  destination_ = 0;
  session().set_print_destination(0);
}

// ---------------------------------------------------------------- pages

bool ReportEngine::new_page() {
  // The count is the number of the next line on the page, so a count past
  // the page length means the page has run over into the next one. A count
  // equal to the page length is one line short of a full page: it gets one
  // blank line, not a blank page more.
  if (line_count_ > lines_per_page_) line_count_ -= lines_per_page_;
  if (line_count_ == 1) return true;
  if (!to_screen() && form_feed_option_) {
    send_line(std::string(1, form_feed), Echo::none, {});
    line_count_ = 1;
    return true;
  }
  while (line_count_ < lines_per_page_ + 1)
    if (!print_blank_line()) return false;
  line_count_ = 1;
  return true;
}

bool ReportEngine::foot_to_print() const {
  return ended_by_operator() || (print_foot_always_ && !terminated_notice_.empty());
}

void ReportEngine::end_of_report() {
  // An END or FLUSH during the closing lines starts the close over, now as
  // the close of an ended report.
  while (!end_of_report_pass()) {
  }
}

bool ReportEngine::end_of_report_pass() {
  const bool device = !to_screen();
  if (device && !foot_to_print()) return new_page();
  if (!device) line_count_ = lines_per_page_ - 8;
  if (line_count_ + 1 > lines_per_page_) line_count_ -= lines_per_page_;
  const int foot_line = lines_per_page_ - 3;
  bool foot_reached = true;
  while (line_count_ != foot_line) {
    if (line_count_ >= lines_per_page_ + 1) {
      foot_reached = false;
      break;
    }
    if (!print_blank_line()) return false;
  }
  if (foot_reached && foot_to_print()) {
    line_.clear();
    place_at_column(report_width_ - int(terminated_notice_.size()) - 1, terminated_notice_);
    const bool printed = print_report_line();
    line_.clear();
    if (!printed) return false;
  }
  return new_page();
}

void ReportEngine::end_report_output() {
  if (sink() == ReportSink::report_file && report_file_open_) {
    plat::Runtime& rt = screen_.rt();
    const int error = rt.trap([&] { rt.close(slot::report); });
    report_file_open_ = false;
    if (error != 0) {
      destination_ = 0;
      session().set_print_destination(0);
      screen_.show_error_message(report_file_message(error));
    }
  }
  call_service(launcher::service::rehook_keyboard);
}

// ---------------------------------------------------------------- operator keys

int ReportEngine::key_code(const std::string& key) const {
  if (key.empty()) return 0;
  const SharedContext& ctx = screen_.ctx();
  if (uint8_t(key[0]) == ctx.fkey_lead_code) {
    if (key.size() < 2) return 0;
    const int n = uint8_t(key[1]) - ctx.fkey_base_code;
    return n >= 1 && n <= function_key_count ? keys_.function_key_code(n) : 0;
  }
  return uint8_t(key[0]);
}

int ReportEngine::take_pace_key(int code) {
  if (code == '>') screen_pace_ /= 2;
  if (code == '<') screen_pace_ = std::min(screen_pace_ * 2, slowest_screen_pace);
  return code;
}

int ReportEngine::read_operator_key() { return take_pace_key(key_code(screen_.rt().inkey())); }

void ReportEngine::show_stopped_notice() {
  screen_.locate(stopped_row, screen_.ctx().screen_width - stopped_from_right);
  screen_.print_inverse(stopped_notice);
}

void ReportEngine::erase_stopped_notice() {
  screen_.locate(stopped_row, screen_.ctx().screen_width - stopped_from_right);
  screen_.print(std::string(stopped_notice.size(), ' '));
}

bool ReportEngine::check_operator_keys() {
  // Nearly every line finds no key typed, which changes nothing: that is
  // answered without reading a key.
  if (!screen_.rt().key_waiting()) return false;
  int code = read_operator_key();
  if (code == key_code_stop) {
    show_stopped_notice();
    plat::Runtime& rt = screen_.rt();
    for (;;) {
      // Waiting for the next key is the same as polling for it, without
      // spinning while nothing is typed; the pace keys keep working.
      code = take_pace_key(key_code(rt.wait_key()));
      if (code == quick_exit_key && error_trap_off(rt, screen_.ctx()) != 0) rt.end(0);
      if (code == key_code_go) break;
      if ((code == key_code_end || code == key_code_flush) && !ended_by_operator()) break;
    }
    erase_stopped_notice();
  }
  if (ended_by_operator()) return false;
  if (code == key_code_flush) {
    operator_state_ = OperatorState::flushed;
    end_command_queue(screen_.rt(), screen_.ctx());
  } else if (code == key_code_end) {
    operator_state_ = OperatorState::ended;
  }
  if (!ended_by_operator()) return false;
  terminated_notice_.assign(terminated_by_operator);
  return true;
}

}  // namespace common
