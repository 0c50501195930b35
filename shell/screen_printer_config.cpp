/*
 * Reads, checks and rewrites the two-group configuration file. The readers turn one group into
 * numbers, pass them through valid() and return nothing if a count, a value or the file access
 * fails. The savers instead carry the other group as raw text in a KeptGroup, so that it goes back
 * into the file as it was. Both savers finish reading the old file before write_file opens the
 * same path for output. File work runs under rt.trap, which turns a raised error into a code, so
 * that the file number is released after a failure too.
 */
#include "shell/screen_printer_config.h"

#include <cmath>

#include "platform/numbers.h"

namespace shell {

namespace {

// A NaN fails the comparisons and is refused. The range test also makes the later conversion to
// int exact for the ranges used here.
bool whole_in(double value, double low, double high) {
  return value >= low && value <= high && std::floor(value) == value;
}

// With `highest` 15 this allows 1 to 7 and 9 to 15; with 7 the test for 8 no longer matters.
bool colour_ok(int colour, int highest) { return colour >= 1 && colour <= highest && colour != 8; }

// A group as the file holds it: its count and that many lines of text.
struct KeptGroup {
  // Must equal lines.size() when the group is written, because a reader finds the next group by
  // this count.
  int count = 0;
  std::vector<std::string> lines;
};

KeptGroup read_kept_group(plat::Runtime& rt, int n) {
  KeptGroup group;
  // A count no group of the system has (a damaged file) makes the old file
  // unreadable rather than a loop over millions of lines or a negative count
  // written back.
  const double count = rt.input_number(n);
  if (!whole_in(count, 0, printer_group_count)) plat::raise(plat::err::illegal_function_call);
  group.count = int(count);
  for (int i = 0; i < group.count; ++i) group.lines.push_back(rt.line_input(n));
  return group;
}

// Five colours, the width and the mode make the seven lines the count announces. Their order must
// match the reads in read_screen_group.
KeptGroup screen_lines(const ScreenSettings& s) {
  KeptGroup group{screen_group_count, {}};
  for (int colour : s.colours) group.lines.push_back(plat::number_text_single(float(colour)));
  group.lines.push_back(plat::number_text_single(float(s.width)));
  group.lines.push_back(plat::number_text_single(float(s.display_mode)));
  return group;
}

// One text line, ten values and five setup codes make 16 lines, in the order read_printer_group
// takes them.
KeptGroup printer_lines(const PrinterSettings& p) {
  KeptGroup group{printer_group_count, {p.id_line}};
  for (int value : {p.printer_option, p.line_end_mode, p.form_feed_flag, p.advance_blank_flag, p.printer_kind,
                    p.lines_per_page, p.left_margin, p.baud_rate, p.print_upper_case, p.setup_code_count})
    group.lines.push_back(plat::number_text_single(float(value)));
  // Every slot is written, used or not, since the group's count is fixed at 16.
  for (int code : p.setup_codes) group.lines.push_back(plat::number_text_single(float(code)));
  return group;
}

// Reads the old file's two groups as text; false when it cannot be read.
bool read_old_file(plat::Runtime& rt, std::string_view prefix, int n, KeptGroup& screen, KeptGroup& printer) {
  // Each group is assigned only after its last line was read, so an error midway never leaves a
  // half-filled group.
  const int error = rt.trap([&] {
    rt.open(n, screen_printer_config_path(prefix), plat::FileMode::input);
    screen = read_kept_group(rt, n);
    printer = read_kept_group(rt, n);
  });
  // The close has a trap of its own because it also runs after a failed open; its outcome does not
  // affect the result.
  rt.trap([&] { rt.close(n); });
  return error == 0;
}

void write_file(plat::Runtime& rt, std::string_view prefix, int n, const KeptGroup& screen,
                const KeptGroup& printer) {
  const int error = rt.trap([&] {
    rt.open(n, screen_printer_config_path(prefix), plat::FileMode::output);
    for (const KeptGroup* group : {&screen, &printer}) {
      rt.write_single(n, float(group->count));
      for (const std::string& line : group->lines) rt.write_line(n, line);
    }
    rt.write_single(n, 0);
    rt.close(n);
  });
  if (error != 0) {
    // Copied before the closing trap, which could replace the last error, and thrown once the file
    // number is free.
    const plat::RuntimeError failure = rt.last_error();
    rt.trap([&] { rt.close(n); });
    throw failure;
  }
}

}  // namespace

bool ScreenSettings::valid(int highest_colour) const {
  for (int i : {0, 1, 2, 4})
    if (!colour_ok(colours[size_t(i)], highest_colour)) return false;
  // The background may be 0 or 8 and is not bound by `highest_colour`.
  if (colours[3] < 0 || colours[3] > 15) return false;
  return (width == 40 || width == 80) && (display_mode == 1 || display_mode == 2);
}

bool PrinterSettings::valid() const {
  static constexpr int bauds[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600};
  bool baud_ok = false;
  // The rate must be one of the listed ones even for a parallel printer, where printer_kind is 2.
  for (int b : bauds) baud_ok = baud_ok || b == baud_rate;
  if (!baud_ok) return false;
  if (printer_kind != 2 && printer_kind != 3) return false;
  if (lines_per_page < 11 || lines_per_page > 199) return false;
  if (left_margin < 0 || left_margin > 40) return false;
  if (advance_blank_flag < 0 || advance_blank_flag > 1) return false;
  if (form_feed_flag < 0 || form_feed_flag > 1) return false;
  if (line_end_mode < 0 || line_end_mode > 2) return false;
  if (print_upper_case < 0 || print_upper_case > 1) return false;
  if (printer_option < 0 || printer_option > 255) return false;
  if (setup_code_count < 0 || setup_code_count > printer_setup_code_slots) return false;
  // Slots beyond setup_code_count are checked as well, since the file holds all five.
  for (int code : setup_codes)
    if (code < 0 || code > 255) return false;
  return true;
}

std::string screen_printer_config_path(std::string_view program_prefix) {
  return std::string(program_prefix) + std::string(screen_printer_config_file_name);
}

std::optional<ScreenSettings> read_screen_group(plat::Runtime& rt, std::string_view program_prefix,
                                                int highest_colour, int n) {
  ScreenSettings s;
  bool whole = true;
  bool present = false;
  const int error = rt.trap([&] {
    rt.open(n, screen_printer_config_path(program_prefix), plat::FileMode::input);
    const double count = rt.input_number(n);
    // This leaves only the lambda: `present` stays false, so the caller gets no group although no
    // error was raised.
    if (count == 0) return;
    present = true;
    // Only a count of 7 is a screen group the system wrote.
    if (count != screen_group_count) {
      whole = false;
      return;
    }
    // A value out of range marks the group as damaged and yields 0, so that it is never converted
    // to int; reading goes on and the group is refused at the end.
    auto next = [&](double low, double high) {
      const double v = rt.input_number(n);
      if (!whole_in(v, low, high)) whole = false;
      return whole_in(v, low, high) ? int(v) : 0;
    };
    for (int& colour : s.colours) colour = next(0, 255);
    s.width = next(0, 255);
    s.display_mode = next(0, 255);
  });
  rt.trap([&] { rt.close(n); });
  if (error != 0 || !present || !whole || !s.valid(highest_colour)) return std::nullopt;
  return s;
}

std::optional<PrinterSettings> read_printer_group(plat::Runtime& rt, std::string_view program_prefix, int n) {
  PrinterSettings p;
  bool whole = true;
  bool present = false;
  const int error = rt.trap([&] {
    rt.open(n, screen_printer_config_path(program_prefix), plat::FileMode::input);
    const double skip = rt.input_number(n);
    // Passes over the screen group without judging its values: a count of 7 skips seven lines, a
    // count of 0 none.
    for (int i = 0; i < skip; ++i) rt.line_input(n);
    const double count = rt.input_number(n);
    if (count == 0) return;
    present = true;
    if (count != printer_group_count) {
      whole = false;
      return;
    }
    auto next = [&] {
      // Only the 16-bit integer range is tested here; the narrower limits of each value are left
      // to valid().
      const double v = rt.input_number(n);
      if (!whole_in(v, -32768, 32767)) whole = false;
      return whole_in(v, -32768, 32767) ? int(v) : 0;
    };
    // Taken as a whole line of text, before the numbers that follow it.
    p.id_line = rt.line_input(n);
    p.printer_option = next();
    p.line_end_mode = next();
    p.form_feed_flag = next();
    p.advance_blank_flag = next();
    p.printer_kind = next();
    p.lines_per_page = next();
    p.left_margin = next();
    p.baud_rate = next();
    p.print_upper_case = next();
    p.setup_code_count = next();
    for (int& code : p.setup_codes) code = next();
  });
  rt.trap([&] { rt.close(n); });
  if (error != 0 || !present || !whole || !p.valid()) return std::nullopt;
  return p;
}

void save_screen_group(plat::Runtime& rt, std::string_view program_prefix, const ScreenSettings& screen,
                       int n) {
  KeptGroup old_screen;
  KeptGroup old_printer;
  // The old screen group is read only to reach the printer group behind it. After a failure the
  // printer group is written as count 0.
  if (!read_old_file(rt, program_prefix, n, old_screen, old_printer)) old_printer = {};
  write_file(rt, program_prefix, n, screen_lines(screen), old_printer);
}

void save_printer_group(plat::Runtime& rt, std::string_view program_prefix, const PrinterSettings& printer,
                        const ScreenSettings& current_screen, int n) {
  KeptGroup old_screen;
  KeptGroup old_printer;
  // A failure in either group replaces the screen group, even if that one had been read in full.
  if (!read_old_file(rt, program_prefix, n, old_screen, old_printer))
    old_screen = screen_lines(current_screen);
  write_file(rt, program_prefix, n, old_screen, printer_lines(printer));
}

}  // namespace shell
