// A report as a sequence of lines. The program gives the page layout (its
// heading, width, margin rule and foot text) and then only lines; paging,
// headings, destinations, failures and the operator keys are the engine's.
//
//   common::Report report(engine, {.heading = [&](common::Report& r) {
//                                    r.centred(company_name);
//                                    r.line(rule);
//                                  }});
//   report.start();
//   for (...) {
//     common::ReportLine l;
//     l.place_at_column(15, name);
//     l.place_right_aligned(66, amount);
//     if (!report.line(l)) break;  // the operator ended the report
//   }
//   report.finish();
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/report_engine.h"
#include "common/report_line.h"

namespace common {

class Report;

// How the left margin is taken at the start of a report.
enum class MarginRule {
  // The engine's: printers and the report file get session byte 43 minus 4
  // (1 below 6), the screen 1 (0 at 40 columns).
  engine,
  // The report programs': printers and the report file get session byte 43
  // unchanged, the screen 4 (0 at 40 columns).
  report_program,
};

struct PageLayout {
  // Prints the heading of a page, right after the page break; the page
  // number has already been counted up. Its lines never break the page.
  std::function<void(Report&)> heading;
  // Width for centring and for the foot text.
  int width = 72;
  MarginRule margin = MarginRule::engine;
  // line() and blank() start a new page by themselves once the body limit
  // is reached. A program that pages by its own rule turns this off and
  // calls page_break() where its rule says.
  bool automatic_page_breaks = true;
  // With print_foot, this text is printed at the foot of the last page,
  // ending in column 70, whenever it is not empty and for every destination
  // (the report programs' printer ID line); END or FLUSH replaces it with
  // the terminated notice.
  bool print_foot = false;
  std::string foot_text;
};

class Report {
 public:
  Report(ReportEngine& engine, PageLayout layout) : engine_(engine), layout_(std::move(layout)) {}

  // The engine's start of report output, then the layout's settings.
  void start();
  // Prints a line; when no line is left on the page, a new page with its
  // heading comes first. False once the operator has ended or flushed the
  // report: nothing is printed then, and the program goes to finish().
  bool line(std::string_view text);
  bool line(const ReportLine& l) { return line(l.text()); }
  bool centred(std::string_view text);
  bool blank();
  // Starts a new page with its heading when fewer than n lines are left, so
  // that the next n lines stay together. False once the report was ended.
  bool keep_together(int n);
  // A group of lines checked for room once: a new page first when fewer
  // than `room` lines are left, then `body` prints all of its lines on this
  // page, never broken by a page change (they may run into the foot lines,
  // as on the printed forms these reports were laid out for). False once
  // the report was ended, or when `body` says so.
  template <typename Body>
  bool group(int room, Body&& body) {
    if (!keep_together(room)) return false;
    const bool outer = in_group_;
    in_group_ = true;
    const bool ok = body();
    in_group_ = outer;
    return ok && !stopped();
  }
  // A new page with its heading, whatever is left of this one.
  bool page_break();
  // The close of the last page (foot text or terminated notice at its foot),
  // then the end of report output.
  void finish();
  // The two halves of finish(), for programs that do more in between.
  void finish_page() { engine_.end_of_report(); }
  void end_output() { engine_.end_report_output(); }

  bool stopped() const { return engine_.ended_by_operator(); }
  bool flushed() const { return engine_.operator_state() == OperatorState::flushed; }
  int page_number() const { return engine_.page_number(); }
  int width() const { return layout_.width; }
  ReportEngine& engine() { return engine_; }

 private:
  bool print(std::string_view text);
  bool breaks_here() const;
  ReportEngine& engine_;
  PageLayout layout_;
  bool in_heading_ = false;
  bool in_group_ = false;
};

}  // namespace common
