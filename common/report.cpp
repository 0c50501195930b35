/*
 * Adds page breaks and headings to the engine's line output. Lines and blanks check for room
 * first, and a break runs the layout's heading, which prints through the same path. Once the
 * operator ends the report, printing calls return false, but finish() still closes the page and
 * the output.
 */
#include "common/report.h"

namespace common {

namespace {
constexpr int report_program_screen_margin = 4;
}

void Report::start() {
  // Resets width, margin and foot text, so the layout's values must follow it.
  engine_.start_report_output();
  engine_.set_report_width(layout_.width);
  if (layout_.margin == MarginRule::report_program) {
    if (engine_.to_screen())
      engine_.set_left_margin_blanks(
          engine_.screen().ctx().screen_width == 40 ? 0 : report_program_screen_margin);
    else
      engine_.set_left_margin_blanks(engine_.session().left_margin());
  }
  // Set either way: the engine's start leaves this flag as the last report had it.
  engine_.set_print_foot_always(layout_.print_foot);
  if (layout_.print_foot) engine_.set_terminated_notice(layout_.foot_text);
}

bool Report::print(std::string_view text) {
  if (stopped()) return false;
  if (breaks_here() && !page_break()) return false;
  return engine_.print_line(text);
}

bool Report::breaks_here() const {
  // With a body limit of 60, a count of 59 still takes a line (59 + 1 = 60); a count of 60 breaks.
  return layout_.automatic_page_breaks && !in_heading_ && !in_group_ && engine_.fewer_lines_left_than(1);
}

bool Report::line(std::string_view text) { return print(text); }

bool Report::centred(std::string_view text) {
  ReportLine l;
  l.place_centred(layout_.width, text);
  return print(l.text());
}

bool Report::blank() {
  if (stopped()) return false;
  if (breaks_here() && !page_break()) return false;
  return engine_.print_blank_line();
}

bool Report::keep_together(int n) {
  if (stopped()) return false;
  if (engine_.fewer_lines_left_than(n)) return page_break();
  return true;
}

bool Report::page_break() {
  if (stopped() || !engine_.new_page()) return false;
  engine_.set_page_number(engine_.page_number() + 1);
  if (layout_.heading) {
    // Without this, a heading longer than the body would break the page and call itself again.
    in_heading_ = true;
    layout_.heading(*this);
    in_heading_ = false;
  }
  // END or FLUSH may have come during the heading.
  return !stopped();
}

void Report::finish() {
  finish_page();
  end_output();
}

}  // namespace common
