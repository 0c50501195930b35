// The ncursesw terminal backend: paints video memory cell by cell, decodes
// keypad-mode keys into the PC's key codes, and makes sure the terminal is
// given back sane however the process ends.
#include "platform/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_keys.h"

#define NCURSES_NOMACROS 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

namespace plat {

namespace {

// Terminal state shared with the fatal-signal handlers. There is only ever
// one live curses screen, and a signal handler can reach nothing else, so
// this is the one place the platform keeps process-wide state.
struct LiveTerminal {
  volatile std::sig_atomic_t live = 0;
  SCREEN* screen = nullptr;
  bool have_termios = false;
  termios saved_termios{};
  // Written by the signal handlers, which may not call curses: attributes
  // off, cursor shown, keypad transmit off, back to the normal screen.
  std::array<char, 256> reset_sequence{};
  size_t reset_length = 0;
  bool atexit_registered = false;
  std::array<struct sigaction, NSIG> previous{};
};

LiveTerminal& live_terminal() {
  static LiveTerminal state;
  return state;
}

constexpr std::array<int, 7> fatal_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT};

constexpr auto paint_interval = std::chrono::milliseconds(150);
// A pause of a frame or more is seen: the screen is painted before it. Many
// shorter ones (a report on the screen scrolled at its fastest) paint once
// a frame, not once a line.
constexpr auto frame_interval = std::chrono::milliseconds(20);
// How often a loop's question "is a key there?" reaches the terminal: a
// person's keys come tens of milliseconds apart at the fastest. Asked
// before every line, the posting's report made 57,016 poll calls in an
// 80x25 pseudo-terminal (0.22 s CPU against 0.03 s headless).
constexpr auto input_check_interval = std::chrono::milliseconds(5);
// How long the rest of an escape sequence may take after its ESC.
constexpr int escape_follow_ms = 50;
// The smallest terminal the screens fit, and what a smaller one shows.
constexpr int needed_rows = 25;
constexpr int needed_columns = 80;
constexpr const char* too_small_notice = "invctl needs an 80x25 terminal";
bool too_small() { return LINES < needed_rows || COLS < needed_columns; }

// Async-signal-safe: raw writes and tcsetattr only.
void restore_from_signal() {
  LiveTerminal& t = live_terminal();
  if (!t.live) return;
  t.live = 0;
  if (t.reset_length > 0) {
    ssize_t ignored = ::write(STDOUT_FILENO, t.reset_sequence.data(), t.reset_length);
    (void)ignored;
  }
  if (t.have_termios) ::tcsetattr(STDOUT_FILENO, TCSANOW, &t.saved_termios);
}

void on_fatal_signal(int sig) {
  restore_from_signal();
  // SA_RESETHAND has put the default action back: raise it again so the
  // process ends (and dumps core) as it would have without us.
  std::raise(sig);
}

void install_signal_handlers() {
  LiveTerminal& t = live_terminal();
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = static_cast<int>(SA_RESETHAND);  // the flag is the sign bit
  for (int sig : fatal_signals) sigaction(sig, &sa, &t.previous[size_t(sig)]);
}

void remove_signal_handlers() {
  LiveTerminal& t = live_terminal();
  for (int sig : fatal_signals) sigaction(sig, &t.previous[size_t(sig)], nullptr);
}

void append_capability(LiveTerminal& t, const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
  size_t n = std::strlen(s);
  if (t.reset_length + n > t.reset_sequence.size()) return;
  std::memcpy(t.reset_sequence.data() + t.reset_length, s, n);
  t.reset_length += n;
}

void restore_at_exit() { TerminalBackend::restore(); }

bool is_utf8_codeset(const char* codeset) {
  if (codeset == nullptr) return false;
  std::string s(codeset);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s == "utf-8" || s == "utf8";
}

// PC colour number (blue is 1, red 4) to the curses one (red 1, blue 4).
short curses_colour(int pc) {
  constexpr std::array<short, 8> base = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                         COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return short(base[size_t(pc & 7)] + ((pc & 8) ? 8 : 0));
}

enum class ColourDepth { none, eight, sixteen };

ColourDepth colour_depth() {
  if (!has_colors()) return ColourDepth::none;
  if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) return ColourDepth::sixteen;
  if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) return ColourDepth::eight;
  return ColourDepth::none;
}

// Pair for a foreground (0..palette-1) on a background (0..7). Pair 0 is the
// terminal's own default, so pairs count from 1 when there is room; with
// exactly 64 pairs, grey on black takes pair 0 and black on black pair 7.
short pair_number(int fg, int bg, int palette) {
  int index = bg * palette + fg;
  if (COLOR_PAIRS > palette * 8) return short(index + 1);
  if (index == 7) return 0;
  if (index == 0) return 7;
  return short(index);
}

struct Look {
  short pair = 0;
  attr_t attrs = A_NORMAL;
};

// How one PC attribute byte is drawn. In mode 7 the attribute means what the
// monochrome adapter made of it: normal, intense, underlined, reverse or
// invisible, never a colour.
Look look_for(uint8_t attr, bool monochrome, ColourDepth depth) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  Look look;
  if (attr & 0x80) look.attrs |= A_BLINK;
  if (monochrome) {
    const bool underline = (attr & 0x07) == 1 && bg == 0;
    if ((attr & 0x77) == 0) {
      fg = 0;  // invisible
    } else if ((attr & 0x77) == 0x70) {
      fg = 0;  // reverse: black on grey
    } else {
      fg = (attr & 0x08) ? 15 : 7;
      bg = 0;
    }
    if (underline) look.attrs |= A_UNDERLINE;
  }
  switch (depth) {
    case ColourDepth::sixteen:
      look.pair = pair_number(fg, bg, 16);
      break;
    case ColourDepth::eight:
      if (fg & 8) look.attrs |= A_BOLD;
      look.pair = pair_number(fg & 7, bg, 8);
      break;
    case ColourDepth::none:
      if (fg & 8) look.attrs |= A_BOLD;
      if (bg != 0) look.attrs |= A_REVERSE;
      if ((fg & 7) == 0 && bg == 0) look.attrs |= A_INVIS;
      break;
  }
  return look;
}

// The steady clock's time at the resolution of the host's scheduler tick (a
// few milliseconds), read without a system call at a quarter of the exact
// clock's cost: enough to decide when to paint or to look for keys, which a
// long report asks before every line.
std::chrono::steady_clock::time_point coarse_now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(t.tv_sec) +
                                                                      std::chrono::nanoseconds(t.tv_nsec)));
}

bool input_gone(uint64_t& polls) {
  ++polls;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return errno != EINTR;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

void init_pc_colours() {
  const ColourDepth depth = colour_depth();
  if (depth == ColourDepth::none) return;
  const int palette = depth == ColourDepth::sixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < palette; ++fg) {
      short pair = pair_number(fg, bg, palette);
      if (pair != 0) init_pair(pair, curses_colour(fg), curses_colour(bg));
    }
  }
}

int paint_cells(const Video& video, std::vector<Cell>& shown) {
  const int video_rows = video.rows();
  const int video_cols = video.columns();
  const bool monochrome = video.mode() == 7;
  // The record keeps the mode after the cells: the same attribute looks
  // different in mode 7, so a mode change repaints everything.
  const size_t need = size_t(video_rows) * size_t(video_cols) + 1;
  const Cell mode_mark{uint8_t(video.mode()), 0};
  const bool full = shown.size() != need || shown.back().ch != mode_mark.ch;
  if (full) {
    werase(stdscr);
    shown.assign(need, Cell{});
    shown.back() = mode_mark;
  }

  const ColourDepth depth = colour_depth();
  std::array<Look, 256> looks{};
  for (int a = 0; a < 256; ++a) looks[size_t(a)] = look_for(uint8_t(a), monochrome, depth);

  const int rows = std::min(video_rows, LINES);
  const int cols = std::min(video_cols, COLS);
  int painted = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const Cell cell = video.cell(r, c);
      Cell& old = shown[size_t(r) * size_t(video_cols) + size_t(c)];
      if (!full && old.ch == cell.ch && old.attr == cell.attr) continue;
      const Look& look = looks[cell.attr];
      const wchar_t glyph[2] = {wchar_t(cp437_to_unicode(cell.ch)), L'\0'};
      cchar_t cc{};
      setcchar(&cc, glyph, look.attrs, look.pair, nullptr);
      // The bottom-right cell reports ERR (the cursor cannot move on) but is
      // drawn all the same.
      mvwadd_wch(stdscr, r, c, &cc);
      old = cell;
      ++painted;
    }
  }
  return painted;
}

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error, std::string_view term) {
  LiveTerminal& t = live_terminal();
  if (t.live) {
    error = "The terminal is already in use";
    return nullptr;
  }
  // Only the character set comes from the user's locale: number text and
  // the rest are the machine's own (no decimal comma), and no other part of
  // the locale is read at the start (1.01 -> 0.91 million instructions to
  // open the terminal).
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous_locale = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr || !is_utf8_codeset(nl_langinfo(CODESET))) {
    std::setlocale(LC_CTYPE, previous_locale.c_str());
    error = "invctl needs a UTF-8 locale (for example LANG=C.UTF-8)";
    return nullptr;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "invctl needs a terminal (a headless run takes --keys)";
    return nullptr;
  }

  t.have_termios = ::tcgetattr(STDOUT_FILENO, &t.saved_termios) == 0;
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    error = "Cannot drive this terminal (TERM=" + std::string(term) + ")";
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);
  // Curses would look for typed keys before and while it paints, to put the
  // paint off: a poll call for every paint. The screen is painted only at a
  // key wait or a few times a second, so there is nothing to put off.
  typeahead(-1);
  if (has_colors()) {
    start_color();
    init_pc_colours();
  }

  t.screen = screen;
  t.reset_length = 0;
  append_capability(t, "sgr0");
  append_capability(t, "cnorm");
  append_capability(t, "rmkx");
  append_capability(t, "rmcup");
  install_signal_handlers();
  if (!t.atexit_registered) {
    std::atexit(restore_at_exit);
    t.atexit_registered = true;
  }
  t.live = 1;
  return std::unique_ptr<TerminalBackend>(new TerminalBackend());
}

TerminalBackend::~TerminalBackend() {
  restore();
  LiveTerminal& t = live_terminal();
  if (t.screen != nullptr) {
    delscreen(t.screen);
    t.screen = nullptr;
  }
}

void TerminalBackend::restore() {
  LiveTerminal& t = live_terminal();
  if (!t.live) return;
  t.live = 0;
  remove_signal_handlers();
  endwin();
}

void TerminalBackend::present(const Video& video) {
  if (!live_terminal().live) return;
  if (too_small()) {
    about_to_paint();
    // A cut screen would mislead: one line says what is wrong, and the
    // whole screen is drawn again once the terminal is big enough.
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, too_small_notice, COLS);
    curs_set(0);
    wrefresh(stdscr);
    first_ = true;
    last_paint_ = coarse_now();
    return;
  }
  if (first_) {
    shown_.clear();
    clearok(curscr, TRUE);
    first_ = false;
  }
  // The cells go to curses' own screen, which the terminal shows only at
  // the refresh below.
  const int painted = paint_cells(video, shown_);
  const int row = video.cursor_row();
  const int col = video.cursor_col();
  const bool on_screen =
      row >= 0 && row < std::min(video.rows(), LINES) && col >= 0 && col < std::min(video.columns(), COLS);
  const ShownCursor cursor =
      video.cursor_visible() && on_screen ? ShownCursor{true, row, col} : ShownCursor{};
  last_paint_ = coarse_now();
  // Nothing new to show (a long printout to the disk under a screen that
  // stands still): nothing is sent, and nothing need be on the disk first.
  if (painted == 0 && cursor == shown_cursor_) return;
  about_to_paint();
  if (cursor.visible) {
    wmove(stdscr, row, col);
    curs_set(1);
  } else {
    curs_set(0);
  }
  wrefresh(stdscr);
  shown_cursor_ = cursor;
}

void TerminalBackend::maybe_present(const Video& video) {
  if (coarse_now() - last_paint_ >= paint_interval) present(video);
}

void TerminalBackend::present_for_pause(const Video& video, std::chrono::microseconds pause) {
  if (pause >= frame_interval || coarse_now() - last_paint_ >= frame_interval) present(video);
}

void TerminalBackend::bell() {
  if (live_terminal().live) beep();
}

void TerminalBackend::repaint_all() {
  first_ = true;
  if (video_ != nullptr) present(*video_);
}

std::optional<Key> TerminalBackend::decode(int code, bool is_function_key, int timeout_after) {
  if (is_function_key && code == KEY_RESIZE) {
    repaint_all();
    return std::nullopt;
  }
  // An ESC that curses did not take as the start of a key it knows: the
  // sequence is read here, the same whatever TERM says.
  const std::optional<Key> key = !is_function_key && code == 0x1b ? finish_escape(timeout_after)
                                                                  : decode_curses_key(code, is_function_key);
  // While the notice hides the screen a key would act unseen: it is read
  // (a whole escape sequence too) and dropped.
  if (key && too_small()) return std::nullopt;
  return key;
}

std::optional<Key> TerminalBackend::finish_escape(int timeout_after) {
  std::string bytes(1, '\x1b');
  std::optional<Key> key;
  wtimeout(stdscr, escape_follow_ms);
  for (;;) {
    const SequenceResult r = decode_escape_sequence(bytes);
    if (r.state == SequenceState::key) {
      key = r.key;
      break;
    }
    if (r.state == SequenceState::unknown) break;  // dropped whole
    wint_t wc = 0;
    ++input_polls_;
    const int rc = wget_wch(stdscr, &wc);
    if (rc == ERR) {
      // Nothing more in time: a lone ESC is the Esc key; a cut sequence
      // is dropped.
      if (bytes.size() == 1) key = char_key(0x1b);
      break;
    }
    if (rc == KEY_CODE_YES || wc < 0x20 || wc > 0x7E) {
      // A key of its own: it ends what came before and is read next.
      if (rc == KEY_CODE_YES)
        ungetch(int(wc));
      else
        unget_wch(wchar_t(wc));
      if (bytes.size() == 1) key = char_key(0x1b);
      break;
    }
    bytes.push_back(char(wc));
  }
  wtimeout(stdscr, timeout_after);
  return key;
}

std::optional<Key> TerminalBackend::wait() {
  if (!live_terminal().live) return std::nullopt;
  // A key typed ahead is taken as it comes: the screen is painted when the
  // program has to wait for a key (and a few times a second meanwhile), not
  // before every key of a run typed ahead, which paints once.
  if (auto key = poll()) return key;
  if (video_ != nullptr) present(*video_);
  int failures = 0;
  for (;;) {
    wint_t wc = 0;
    errno = 0;
    const int rc = wget_wch(stdscr, &wc);
    if (rc == ERR) {
      if (errno == EINTR) continue;
      // The terminal has gone (hang-up, closed input): no key will come.
      if (input_gone(input_polls_) || ++failures > 100) return std::nullopt;
      continue;
    }
    failures = 0;
    if (auto key = decode(int(wc), rc == KEY_CODE_YES, -1)) {
      key_may_follow_ = true;
      return key;
    }
  }
}

bool TerminalBackend::ready() {
  if (key_may_follow_) return true;
  const auto now = coarse_now();
  if (now < next_input_check_) return false;
  next_input_check_ = now + input_check_interval;
  return true;
}

std::optional<Key> TerminalBackend::poll() {
  if (!live_terminal().live) return std::nullopt;
  if (video_ != nullptr) maybe_present(*video_);
  nodelay(stdscr, TRUE);
  std::optional<Key> key;
  for (;;) {
    wint_t wc = 0;
    ++input_polls_;
    const int rc = wget_wch(stdscr, &wc);
    if (rc == ERR) break;
    key = decode(int(wc), rc == KEY_CODE_YES, 0);
    if (key) break;
  }
  nodelay(stdscr, FALSE);
  key_may_follow_ = key.has_value();
  next_input_check_ = coarse_now() + input_check_interval;
  return key;
}

std::optional<Key> decode_curses_key(int code, bool is_function_key) {
  if (is_function_key) {
    if (code >= KEY_F(1) && code <= KEY_F(10)) return ext_key(uint8_t(scan::f1 + (code - KEY_F(1))));
    switch (code) {
      case KEY_HOME:
      case KEY_A1:
        return ext_key(scan::home);
      case KEY_UP:
        return ext_key(scan::up);
      case KEY_PPAGE:
      case KEY_A3:
        return ext_key(scan::pgup);
      case KEY_LEFT:
        return ext_key(scan::left);
      case KEY_RIGHT:
        return ext_key(scan::right);
      case KEY_END:
      case KEY_C1:
        return ext_key(scan::end);
      case KEY_DOWN:
        return ext_key(scan::down);
      case KEY_NPAGE:
      case KEY_C3:
        return ext_key(scan::pgdn);
      case KEY_IC:
        return ext_key(scan::ins);
      case KEY_DC:
        return ext_key(scan::del);
      case KEY_BACKSPACE:
        return char_key(8);
      case KEY_ENTER:
        return char_key(13);
      default:
        return std::nullopt;
    }
  }
  switch (code) {
    case '\r':
    case '\n':
      return char_key(13);
    case 127:
      return char_key(8);
    default:
      break;
  }
  // Ctrl-A..Ctrl-Z (Backspace 8, Tab 9 among them), Esc and Ctrl-\ ] ^ _.
  if (code >= 1 && code <= 31) return char_key(uint8_t(code));
  if (code < 0) return std::nullopt;
  if (auto c = unicode_to_cp437(char32_t(code))) return char_key(*c);
  return std::nullopt;
}

}  // namespace plat
