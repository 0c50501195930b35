// The screen routines every program draws with: cursor placement and
// clearing through the launcher's services, the colours, centred and
// highlighted text, the error message on the message row, the "one moment"
// notice, the press-Enter prompt, the screen id and the progress line, and
// three small text routines.
//
// Cursor, clearing and colour go through launcher services 0 to 5; the text
// itself is ordinary text output at the cursor, which the launcher's console
// hook draws in the colour the last colour service set.
//
// Columns worked out from lengths are rounded with `nearest` (halves up)
// in every routine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/context.h"
#include "platform/runtime.h"

namespace common {

// The last character other than a blank ends the text; all blanks give "".
std::string right_trim(std::string_view text);
// Every character above code 96 is lowered by 32 (so "{" becomes "[").
std::string upper_case_answer(std::string_view text);
// Only "a".."z" become capitals; used for printing in capitals.
std::string upper_case_line(std::string_view text);
// A position worked out from a length: nearest whole number, halves up.
int column_of(double position);

class Screen {
 public:
  // The context's colour state (current_foreground) is kept in `ctx`.
  Screen(plat::Runtime& rt, SharedContext& ctx) : rt_(&rt), ctx_(&ctx) {}

  // ---- cursor and clearing ----
  void set_cursor(int row, int column);    // service 2
  void set_cursor_column(int column);      // service 3; the row stays
  void move_to_column(double column);      // rounded
  void locate(double row, double column);  // both rounded
  void clear_line();                       // cursor to the end of its row
  void clear_lines(int n);                 // that, and n rows below (bounded by the screen)
  void locate_clear_line(double row, double column);
  void locate_clear_lines(double row, double column, int n);
  // Rows first to last, whole (each cleared from column 0).
  void clear_rows(int first, int last);
  // Clears from (row, column) down to and including the message row.
  void locate_clear_to_bottom(double row, double column);
  void clear_to_bottom();
  void clear_screen();
  void cursor_off();
  void cursor_on();

  // ---- colours ----
  void colour_normal();
  void colour_heading();
  void colour_field();
  void colour_inverse();  // background colour on the inverse colour
  void colour_restore();  // back to current_foreground on the background
  void set_colour(int foreground, int background);

  // ---- text ----
  void print(std::string_view text);            // at the cursor, no line end
  void print_line(std::string_view text = {});  // text, then a line end
  void print_at(double row, double column, std::string_view text);
  void beep();
  // The background colour on the inverse colour, then colour_restore.
  void print_inverse(std::string_view text);
  // Blinking background colour on the inverse colour, then colour_restore.
  void print_highlighted(std::string_view text);
  // Centred on the cursor's row, then a line end.
  void print_centred(std::string_view text);
  // " Error: " + text + " " centred and highlighted on the message row with a
  // beep; waits for any key (a function key is taken whole), clears the row
  // and draws the function-key legend again.
  void show_error_message(std::string_view text);
  // " One moment please... " centred and highlighted on `row`; the cursor
  // is left two rows higher.
  void show_one_moment(int row);
  // "Press " + the Enter-key name in inverse + " to continue." at the cursor.
  void show_press_enter();
  // The program heading on a cleared screen: the system title centred on
  // row 0, `title` centred on row 1 and `row_2`, when given, on row 2, in the
  // heading colour; the screen id (the context's, or `screen_id` unless that
  // is none) at the right of row 0; the colour normal after.
  void show_heading(std::string_view title);
  void show_heading(std::string_view title, std::optional<std::string_view> screen_id,
                    std::string_view row_2 = {});
  // The screen id in inverse at the right end of row 0; while session byte
  // 24 is set, the free memory in bytes instead.
  void show_screen_id();
  void show_screen_id(std::string_view text);
  // " Status " + n (right-aligned to the width of total) + " :" + total on
  // row 19, centred, in the normal colour.
  void show_progress(double n, double total);

  // The field editor draws its function-key legend again through this
  // after an error message has been cleared; none by default.
  void set_legend_redraw(std::function<void()> redraw) { legend_redraw_ = std::move(redraw); }

  plat::Runtime& rt() const { return *rt_; }
  SharedContext& ctx() const { return *ctx_; }

 private:
  void service(int k, int a, int b);

  plat::Runtime* rt_;
  SharedContext* ctx_;
  std::function<void()> legend_redraw_;
};

}  // namespace common
