// The ncursesw terminal: paints video memory and decodes terminal keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"

namespace plat {

class TerminalBackend : public Display, public KeySource {
 public:
  // Starts curses. On failure (no terminal, no UTF-8 locale) `error`
  // holds a clear message and the terminal is left as it was; `term`, the
  // TERM the caller found, names the terminal in it.
  static std::unique_ptr<TerminalBackend> open(std::string& error, std::string_view term = {});
  ~TerminalBackend() override;

  void present(const Video& video) override;
  void maybe_present(const Video& video) override;
  void present_for_pause(const Video& video, std::chrono::microseconds pause) override;
  void bell() override;
  std::optional<Key> wait() override;
  std::optional<Key> poll() override;
  // Whether curses is to be asked for a key now: at most once every few
  // milliseconds, as no one types faster, unless the last answer was a key
  // (more may have come with it). A loop that asks before every step (a
  // report's lines) costs a clock read, not a system call, per step.
  bool ready() override;

  // Restores the terminal; also run at exit. Fatal signals restore it too.
  static void restore();

  void set_video(const Video* v) { video_ = v; }
  // The poll calls made on the terminal's input so far: every look for a
  // key that does not wait (curses makes one) and every check whether the
  // input has gone. Those curses makes within a key sequence it decodes
  // itself are not seen. For the benchmark of a session in a terminal.
  uint64_t input_polls() const { return input_polls_; }

 private:
  TerminalBackend() = default;
  // `timeout_after`: the input timeout to go back to after an escape
  // sequence (-1 waiting, 0 polling).
  std::optional<Key> decode(int code, bool is_function_key, int timeout_after);
  std::optional<Key> finish_escape(int timeout_after);
  void repaint_all();
  const Video* video_ = nullptr;
  std::vector<Cell> shown_;
  bool first_ = true;
  // Where the terminal shows the cursor since the last refresh.
  struct ShownCursor {
    bool visible = false;
    int row = -1, col = -1;
    bool operator==(const ShownCursor&) const = default;
  };
  ShownCursor shown_cursor_;
  std::chrono::steady_clock::time_point last_paint_{};
  std::chrono::steady_clock::time_point next_input_check_{};
  bool key_may_follow_ = false;
  uint64_t input_polls_ = 0;
};

// Sets up the colour pairs for the PC's attributes; call after start_color().
void init_pc_colours();
// Paints into the current curses screen (stdscr, no refresh) the cells of
// `video` that differ from `shown`, the painter's record of the last paint;
// an empty record (or one of another mode) repaints every cell. Returns the
// number of cells painted. Split out of present() for the paint benchmark.
int paint_cells(const Video& video, std::vector<Cell>& shown);

// Maps an ncurses key code (from getch/get_wch in keypad mode) to a PC key.
std::optional<Key> decode_curses_key(int code, bool is_function_key);

}  // namespace plat
