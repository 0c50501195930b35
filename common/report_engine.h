// The report output engine. Every printed output of the system (reports,
// journals, the printed ledger, forms) is built line by line and sent
// through here to the session's print destination: the screen (scrolling
// in the work area at an adjustable pace), the parallel printer, a serial
// printer through the launcher's serial services, or the report file on the
// data disk. The engine pages the output, sends the printer's set-up codes,
// applies the session's printer options, falls back to the screen when a
// device fails, lets the operator stop, resume, end or flush a report from
// the keyboard, and takes a resident keyboard handler out of the keyboard
// chain while it prints.
//
// Most report programs use it through Report (report.h), which adds the
// page heading and the page-break rule; forms and the other printing
// programs call the engine's steps themselves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/context.h"
#include "common/field_editor.h"
#include "common/report_line.h"
#include "common/screen.h"
#include "launcher/session_block.h"
#include "platform/runtime.h"

namespace common {

// Where the lines go, from session byte 44: 0 screen; 1 or 2 parallel
// printer; 3 serial printer; 4 report file; any other value is sent like 3.
enum class ReportSink { screen, parallel_printer, serial_printer, report_file };
ReportSink report_sink_of(int destination);

enum class OperatorState { running = 0, ended = 1, flushed = 2 };

// Texts of the engine.
inline constexpr std::string_view terminated_by_operator = " ** TERMINATED BY OPERATOR **";
inline constexpr std::string_view stopped_notice = "==>STOPPED<==";
inline constexpr std::string_view printer_not_ready = "Printer Not Ready";
inline constexpr std::string_view data_disk_full = "Data Disk is Full";

// The report file of the session's company: data drive + "I-" + company
// code + ".RPT".
std::string report_file_name(const SharedContext& ctx, const launcher::SessionBlock& session);

class ReportEngine {
 public:
  // The function keys of the operator keys come from `keys`' current table
  // (kind 3: F1 "Q", F2 "F", F3 "S", F4 "G").
  ReportEngine(Screen& screen, const FieldEditor& keys);

  // ---- line building (columns from 1) ----
  ReportLine& report_line() { return line_; }
  void place_at_column(int c, std::string_view text) { line_.place_at_column(c, text); }
  void place_centred(std::string_view text) { line_.place_centred(report_width_, text); }
  void place_right_aligned(int c, std::string_view text) { line_.place_right_aligned(c, text); }

  // ---- output ----
  // Reads the session's printer settings and destination, opens the report
  // file, sends the set-up codes and takes the keyboard handler out.
  void start_report_output();
  // Sends report_line (the caller clears it) and counts it. False when the
  // operator ended or flushed the report at this line: the line is not sent
  // and the program goes on with its own end of report.
  bool print_report_line();
  // Puts `text` into the line buffer, prints it and clears the buffer.
  bool print_line(std::string_view text);
  // Sends an empty line and counts it; false as print_report_line.
  bool print_blank_line();
  // Fills the page (form feed, or blank lines) so that the next line is the
  // first of a page; false when the operator ended the report meanwhile.
  bool new_page();
  // Closes the page: on a device only a new page, unless the operator ended
  // the report or a foot text is to be printed; on the screen a few blank
  // lines. The terminated notice (or foot text) ends in column 70.
  void end_of_report();
  // Closes the report file and puts the keyboard handler back.
  void end_report_output();

  // ---- operator keys ----
  // Called before every line. True when the operator has just ended ("Q")
  // or flushed ("F") the report: the terminated notice is set and, for
  // FLUSH, the command queue ends after the current command.
  bool check_operator_keys();
  // One keyboard poll: 0 when no key, a function key through the
  // function-key table; ">" halves the screen pace, "<" doubles it up to 8.
  int read_operator_key();
  // The pace loop: cpu speed count x pace x 2.5 rounds.
  void pace_delay(double pace);

  // ---- state ----
  int destination() const { return destination_; }
  ReportSink sink() const { return report_sink_of(destination_); }
  bool to_screen() const { return sink() == ReportSink::screen; }
  int line_count() const { return line_count_; }
  void set_line_count(int n) { line_count_ = n; }
  int lines_per_page() const { return lines_per_page_; }
  // Report programs start a new page when the next lines would pass this.
  int body_limit() const { return body_limit_; }
  // True when `n` more lines would pass the body limit.
  bool fewer_lines_left_than(int n) const { return line_count_ + n > body_limit_; }
  int page_number() const { return page_number_; }
  void set_page_number(int n) { page_number_ = n; }
  int report_width() const { return report_width_; }
  void set_report_width(int w) { report_width_ = w; }
  int left_margin_blanks() const { return left_margin_blanks_; }
  void set_left_margin_blanks(int n) { left_margin_blanks_ = n < 0 ? 0 : n; }
  int printer_option() const { return printer_option_; }
  int baud() const { return baud_; }
  bool upper_case_option() const { return upper_case_option_; }
  bool form_feed_option() const { return form_feed_option_; }
  const std::string& line_end() const { return line_end_; }
  double screen_pace() const { return screen_pace_; }
  void set_screen_pace(double pace) { screen_pace_ = pace; }

  OperatorState operator_state() const { return operator_state_; }
  bool ended_by_operator() const { return operator_state_ != OperatorState::running; }
  // Forgets an operator END (a program that goes on with its next part).
  void clear_operator_state() { operator_state_ = OperatorState::running; }
  // The text at the foot of the last page: " ** TERMINATED BY OPERATOR **"
  // after END or FLUSH; report programs put their printer ID line here.
  const std::string& terminated_notice() const { return terminated_notice_; }
  void set_terminated_notice(std::string_view text) { terminated_notice_.assign(text); }
  // Report programs print the foot text at the end of every report that
  // has one, whatever the destination and whether or not it was ended.
  void set_print_foot_always(bool on) { print_foot_always_ = on; }
  int send_retries() const { return send_retries_; }

  Screen& screen() const { return screen_; }
  launcher::SessionBlock session() const;

 private:
  // What the screen shows of a send that failed for good.
  enum class Echo { none, scroll_only, line };

  void call_service(int k, std::initializer_list<int16_t*> args = {});
  void apply_screen_margin();
  void initialise_serial_port();
  void open_report_file();
  // The message for a report file the disk refused with `error`.
  std::string report_file_message(int error) const;
  // Prints `text` as a report line: print_report_line's work for a text
  // that need not be in the line buffer.
  bool send_report_text(std::string_view text);
  // Shows a line in the work area (an empty one only scrolls) and scrolls.
  void show_on_screen(std::string_view line);
  void scroll_screen();
  // Sends `text` to the device destination; on failure retries or falls
  // back to the screen, showing `echo` there.
  void send_line(std::string_view text, Echo echo, std::string_view screen_text);
  // Tries one send; true when it went out. A serial printer's failure
  // leaves its status word in `status`.
  bool try_send(ReportSink target, std::string_view text, uint16_t& status);
  void fall_back_to_screen();
  // One pass of end_of_report; false when the operator ended the report
  // during it (the pass then starts over as the end of an ended report).
  bool end_of_report_pass();
  bool foot_to_print() const;
  // The key code of a key as inkey gives it, through the function-key table.
  int key_code(const std::string& key) const;
  int take_pace_key(int code);
  void show_stopped_notice();
  void erase_stopped_notice();

  Screen& screen_;
  const FieldEditor& keys_;

  ReportLine line_;
  // The line in capitals (the upper-case option), with its margin and line
  // end for a device, and as the work area shows it: kept from line to line
  // so that a report line costs no allocation.
  std::string out_text_;
  std::string wire_;
  std::string screen_text_;
  int report_width_ = 72;
  int line_count_ = 73;
  int page_number_ = 0;
  int destination_ = 0;
  bool upper_case_option_ = false;
  bool form_feed_option_ = false;
  int left_margin_blanks_ = 1;
  int printer_option_ = 0;
  int lines_per_page_ = 66;
  int body_limit_ = 66;
  int baud_ = 0;
  std::string blank_line_text_;
  std::string line_end_ = "\r";
  double screen_pace_ = 0.125;
  OperatorState operator_state_ = OperatorState::running;
  std::string terminated_notice_;
  int send_retries_ = 0;
  bool print_foot_always_ = false;
  bool report_file_open_ = false;
};

}  // namespace common
