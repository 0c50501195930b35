/*
 * Draws text screens by pairing launcher services, which place the cursor, clear rows and set
 * colours, with plain text output at the spot where the cursor then stands. A routine therefore
 * positions first, sets its colour next and prints last. Fractional positions pass through
 * `column_of` before they reach a service. The shared state is the context's `current_foreground`:
 * the normal, heading and field colours record themselves there, and the inverse and highlighted
 * prints rely on it to go back to the colour in force before them.
 */
#include "common/screen.h"

#include <algorithm>

#include "launcher/services.h"
#include "platform/numbers.h"

namespace common {

namespace {

constexpr std::string_view one_moment_text = " One moment please... ";
constexpr int progress_row = 19;
constexpr int blink = 16;  // added to a foreground colour

}  // namespace

std::string right_trim(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return {};
  return std::string(text.substr(0, last + 1));
}

std::string upper_case_answer(std::string_view text) {
  std::string out(text);
  // Compared as unsigned, so codes above 127 are lowered too where char is signed: 225 becomes
  // 193.
  for (char& c : out)
    if (uint8_t(c) > 96) c = char(uint8_t(c) - 32);
  return out;
}

std::string upper_case_line(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

int column_of(double position) {
  // Kept to the range of the services' 16-bit arguments before the
  // conversion, so no figure a program works out can overflow it.
  constexpr double lowest = -32768, highest = 32767;
  const double rounded = plat::nearest(position);
  // Written as a negated test so that NaN, which fails every comparison, also ends up at the
  // lowest value instead of reaching the conversion.
  if (!(rounded >= lowest)) return int(lowest);
  return int(std::min(rounded, highest));
}

// The services take 16-bit arguments by address, hence the two locals. An int outside that range
// would change value in the casts; `column_of` rules this out for positions given as doubles,
// while plain int arguments arrive unchecked.
void Screen::service(int k, int a, int b) {
  int16_t first = int16_t(a);
  int16_t second = int16_t(b);
  call_service(*rt_, *ctx_, k, {&first, &second});
}

// ---- cursor and clearing ----

void Screen::set_cursor(int row, int column) { service(launcher::service::set_cursor, row, column); }

void Screen::set_cursor_column(int column) { service(launcher::service::set_cursor_column, 0, column); }

void Screen::move_to_column(double column) { set_cursor_column(column_of(column)); }

void Screen::locate(double row, double column) { set_cursor(column_of(row), column_of(column)); }

void Screen::clear_line() { clear_lines(0); }

void Screen::clear_lines(int n) { service(launcher::service::clear_lines, n, 0); }

void Screen::locate_clear_line(double row, double column) {
  locate(row, column);
  clear_line();
}

void Screen::clear_rows(int first, int last) {
  for (int row = first; row <= last; ++row) locate_clear_line(row, 0);
}

void Screen::locate_clear_lines(double row, double column, int n) {
  locate(row, column);
  clear_lines(n);
}

void Screen::locate_clear_to_bottom(double row, double column) {
  locate(row, column);
  // The count excludes the cursor's own row: from row 20 with the message row at 24 it is 4,
  // clearing rows 20 to 24. The row is rounded as `locate` rounded it, so both agree on the
  // starting row.
  clear_lines(ctx_->message_row - column_of(row));
}

// The count suits a cursor on row 0 and reaches one row past the message row; from a lower row it
// asks for more than is left and relies on the service stopping at the screen's end.
void Screen::clear_to_bottom() { clear_lines(ctx_->message_row + 1); }

void Screen::clear_screen() {
  locate(0, 0);
  clear_to_bottom();
}

void Screen::cursor_off() { call_service(*rt_, *ctx_, launcher::service::cursor_off); }

void Screen::cursor_on() { call_service(*rt_, *ctx_, launcher::service::cursor_on); }

// ---- colours ----

void Screen::colour_normal() {
  ctx_->current_foreground = ctx_->normal_colour;
  set_colour(ctx_->normal_colour, ctx_->background_colour);
}

void Screen::colour_heading() {
  ctx_->current_foreground = ctx_->heading_colour;
  set_colour(ctx_->heading_colour, ctx_->background_colour);
}

void Screen::colour_field() {
  ctx_->current_foreground = ctx_->field_colour;
  set_colour(ctx_->field_colour, ctx_->background_colour);
}

// Leaves `current_foreground` alone, which is what lets `colour_restore` find the earlier colour
// again.
void Screen::colour_inverse() { set_colour(ctx_->background_colour, ctx_->inverse_colour); }

void Screen::colour_restore() { set_colour(ctx_->current_foreground, ctx_->background_colour); }

void Screen::set_colour(int foreground, int background) {
  service(launcher::service::set_colour, foreground, background);
}

// ---- text ----

void Screen::print(std::string_view text) { rt_->print(text); }

void Screen::print_line(std::string_view text) { rt_->print_line(text); }

void Screen::print_at(double row, double column, std::string_view text) {
  locate(row, column);
  print(text);
}

void Screen::beep() { rt_->print("\a"); }

void Screen::print_inverse(std::string_view text) {
  colour_inverse();
  print(text);
  colour_restore();
}

void Screen::print_highlighted(std::string_view text) {
  set_colour(ctx_->background_colour + blink, ctx_->inverse_colour);
  print(text);
  colour_restore();
}

void Screen::print_centred(std::string_view text) {
  // With centre column 40, 10 characters give 34.5, rounded to 35, and 11 characters give 34. Text
  // too long to centre starts at column 0.
  const double column = ctx_->centre_column - double(text.size()) / 2 - 0.5;
  move_to_column(std::max(0.0, column));
  print_line(text);
}

void Screen::show_error_message(std::string_view text) {
  locate(ctx_->message_row, 0);
  clear_line();
  const std::string line = " Error: " + std::string(text) + " ";
  // On a width of 80, a line of 20 characters gives 30.5 and so column 31. A line wider than the
  // screen gives a negative column, raised to 0 below.
  const int column = column_of((ctx_->screen_width - double(line.size())) * 0.5 + 0.5);
  set_cursor(ctx_->message_row, std::max(0, column));
  print_highlighted(line);
  beep();
  // The key is taken whole: a function key's second character must not be
  // left behind for the next input.
  const std::string key = rt_->wait_key();
  // A lone lead code means the second character is still waiting; a key that arrives as two
  // characters needs no further wait.
  if (key.size() == 1 && uint8_t(key[0]) == ctx_->fkey_lead_code) rt_->wait_key();
  locate(ctx_->message_row, 0);
  clear_line();
  colour_restore();
  // Calling an empty std::function throws, so screens that set no redraw skip this.
  if (legend_redraw_) legend_redraw_();
}

void Screen::show_one_moment(int row) {
  locate_clear_line(row, 0);
  // The text has 22 characters, so half is 11 and a centre column of 40 gives 28.5, rounded to 29.
  // It is placed here because `print_centred` would use the current colour and end the line.
  const double half = double(one_moment_text.size()) / 2;
  locate(row, ctx_->centre_column - half - 0.5);
  print_highlighted(one_moment_text);
  locate(row - 2, 0);
}

void Screen::show_press_enter() {
  print("Press ");
  print_inverse(ctx_->enter_key_name);
  print(" to continue.");
}

void Screen::show_heading(std::string_view title) { show_heading(title, ctx_->screen_id); }

void Screen::show_heading(std::string_view title, std::optional<std::string_view> screen_id,
                          std::string_view row_2) {
  colour_normal();
  clear_screen();
  colour_heading();
  locate(0, 0);
  print_centred(ctx_->system_title);
  locate(1, 0);
  print_centred(title);
  if (!row_2.empty()) {
    locate(2, 0);
    print_centred(row_2);
  }
  // Drawn after the titles because it may clear the right end of row 0. Its inverse print returns
  // to the heading colour, so the normal colour has to be set after it.
  if (screen_id) show_screen_id(*screen_id);
  colour_normal();
}

void Screen::show_screen_id() { show_screen_id(ctx_->screen_id); }

void Screen::show_screen_id(std::string_view text) {
  const int width = ctx_->screen_width;
  // Clears the last 10 columns, so a shorter id leaves nothing of a longer one behind.
  if (ctx_->program.clears_screen_id_area) locate_clear_line(0, width - 10);
  std::string shown(text);
  if (error_trap_off(*rt_, *ctx_) != 0) shown = std::to_string(free_memory_bytes(*rt_));
  // Two columns stay free at the right: 5 characters on a width of 80 start at column 73 and end
  // at 77.
  locate(0, std::max(0, width - int(shown.size()) - 2));
  print_inverse(shown);
}

void Screen::show_progress(double n, double total) {
  colour_normal();
  const std::string total_text = plat::number_text_double(total);
  std::string n_text = plat::number_text_double(n);
  // Padding keeps the line's length, and with it the centred column, the same while n grows up to
  // the total. Each call then covers the previous text exactly, which matters as the row is not
  // cleared first.
  if (n_text.size() < total_text.size()) n_text.insert(0, total_text.size() - n_text.size(), ' ');
  locate(progress_row, 0);
  print_centred(" Status " + n_text + " :" + total_text);
}

}  // namespace common
