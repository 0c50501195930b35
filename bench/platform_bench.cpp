// Speed of the platform's hot paths: keys through a read-and-echo loop, and
// painting a whole changed screen through curses.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/terminal.h"
#include "platform/video.h"

#define NCURSES_NOMACROS 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

namespace {

constexpr int script_keys = 100'000;

// 100,000 keys as a key script: lines of text ended by <Enter>, with a few
// named keys among them.
std::string key_script() {
  std::string script;
  int keys = 0;
  int column = 0;
  while (keys < script_keys) {
    if (column == 60) {
      script += "<Enter>";
      column = 0;
    } else if (column == 30) {
      script += "<F1>";
      ++column;
    } else {
      script += char('A' + keys % 26);
      ++column;
    }
    ++keys;
  }
  return script;
}

// The whole session of a headless run that types 100,000 keys: each key is
// read and echoed through DOS character output (the screen scrolls at the
// bottom), the display told before every wait. Should stay well under 1 s.
void BM_HeadlessReadAndEcho100kKeys(benchmark::State& state) {
  const std::vector<plat::Key> keys = plat::parse_key_script(key_script());
  for (auto _ : state) {
    plat::Memory memory;
    plat::Video video(memory);
    video.set_mode(3);
    plat::HeadlessDisplay display;
    plat::ScriptKeySource source(keys);
    plat::Keyboard keyboard;
    keyboard.set_source(&source);
    keyboard.set_before_wait([&] { display.present(video); });
    for (int i = 0; i < script_keys; ++i) {
      const plat::Key key = keyboard.read();
      if (key.ch == 13) {
        video.dos_output(13);
        video.dos_output(10);
      } else if (!key.extended()) {
        video.dos_output(key.ch);
      }
    }
    benchmark::DoNotOptimize(video.cell(24, 0));
  }
  state.counters["keys_per_s"] =
      benchmark::Counter(double(script_keys) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessReadAndEcho100kKeys)->Unit(benchmark::kMillisecond);

// A curses screen on a real terminal type whose output goes to /dev/null.
class NullTerminal {
 public:
  explicit NullTerminal(const char* term) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    if (out_ != nullptr && in_ != nullptr) screen_ = newterm(term, out_, in_);
    if (screen_ != nullptr) {
      resizeterm(25, 80);
      start_color();
      plat::init_pc_colours();
    }
  }
  ~NullTerminal() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (out_ != nullptr) std::fclose(out_);
    if (in_ != nullptr) std::fclose(in_);
  }
  NullTerminal(const NullTerminal&) = delete;
  NullTerminal& operator=(const NullTerminal&) = delete;
  bool ok() const { return screen_ != nullptr; }

 private:
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
};

// An application screen as the programs draw them: a title bar, a double-
// line box, labels and highlighted fields, a message line. The two variants
// differ in every cell (other text, other body colour), as when a program
// replaces one screen by the next.
void fill_screen(plat::Video& video, int variant) {
  video.set_mode(3);
  const uint8_t body = variant == 0 ? 0x07 : 0x17;
  const uint8_t blank = variant == 0 ? ' ' : 0xFF;
  for (int c = 0; c < 80; ++c) video.set_cell(0, c, plat::Cell{uint8_t('A' + (c + variant) % 26), 0x70});
  for (int r = 1; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) {
      uint8_t ch = blank;
      uint8_t attr = body;
      const bool top = r == 1, bottom = r == 23, left = c == 0, right = c == 79;
      if (top || bottom || left || right) {
        attr = 0x1E;
        ch = (top && left)       ? 0xC9
             : (top && right)    ? 0xBB
             : (bottom && left)  ? 0xC8
             : (bottom && right) ? 0xBC
             : (top || bottom)   ? 0xCD
                                 : 0xBA;
        if (variant != 0) attr = 0x1B;
      } else if (c >= 2 && c < 24) {
        ch = uint8_t('a' + (r * 7 + c + variant) % 26);  // label
      } else if (c >= 26 && c < 46) {
        ch = uint8_t('0' + (r + c + variant) % 10);  // field
        attr = (r % 5 == variant % 5) ? 0x70 : 0x0F;
      }
      video.set_cell(r, c, plat::Cell{ch, attr});
    }
  }
  for (int c = 0; c < 80; ++c) video.set_cell(24, c, plat::Cell{uint8_t('a' + (c + variant) % 26), 0x4F});
}

// Every cell a colour of its own: the worst case for the terminal, which
// then needs a colour change per cell (most of the time goes into curses
// expanding those sequences, not into the conversion here).
void fill_screen_all_colours(plat::Video& video, int variant) {
  video.set_mode(3);
  for (int r = 0; r < video.rows(); ++r) {
    for (int c = 0; c < video.columns(); ++c) {
      const int n = r * 80 + c + variant;
      const uint8_t ch = uint8_t((n % 3 == 0) ? 0xB0 + n % 48 : 'A' + n % 26);
      const uint8_t attr = uint8_t(((n + variant) % 7 + 1) << 4 | (n % 15 + 1));
      video.set_cell(r, c, plat::Cell{ch, attr});
    }
  }
}

// Repaints after whole-screen changes, alternating two screens that differ
// in every cell: each cell converted, handed to curses and written out.
void paint_alternating(benchmark::State& state, void (*fill)(plat::Video&, int)) {
  NullTerminal terminal("xterm-256color");
  if (!terminal.ok()) {
    state.SkipWithError("no terminfo entry for xterm-256color");
    return;
  }
  plat::Memory memory_a;
  plat::Video a(memory_a);
  fill(a, 0);
  plat::Memory memory_b;
  plat::Video b(memory_b);
  fill(b, 1);
  std::vector<plat::Cell> shown;
  plat::paint_cells(a, shown);
  wrefresh(stdscr);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const int painted = plat::paint_cells(flip ? b : a, shown);
    wrefresh(stdscr);
    benchmark::DoNotOptimize(painted);
  }
}

// A new application screen: should stay well under 1 ms of CPU.
void BM_PaintFullScreenChange(benchmark::State& state) { paint_alternating(state, fill_screen); }
BENCHMARK(BM_PaintFullScreenChange)->Unit(benchmark::kMicrosecond);

void BM_PaintFullScreenEveryCellItsOwnColour(benchmark::State& state) {
  paint_alternating(state, fill_screen_all_colours);
}
BENCHMARK(BM_PaintFullScreenEveryCellItsOwnColour)->Unit(benchmark::kMicrosecond);

// The paint before every key wait when nothing changed: a comparison only.
void BM_PaintNothingChanged(benchmark::State& state) {
  NullTerminal terminal("xterm-256color");
  if (!terminal.ok()) {
    state.SkipWithError("no terminfo entry for xterm-256color");
    return;
  }
  plat::Memory memory;
  plat::Video video(memory);
  fill_screen(video, 0);
  std::vector<plat::Cell> shown;
  plat::paint_cells(video, shown);
  wrefresh(stdscr);
  for (auto _ : state) {
    const int painted = plat::paint_cells(video, shown);
    wrefresh(stdscr);
    benchmark::DoNotOptimize(painted);
  }
}
BENCHMARK(BM_PaintNothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
