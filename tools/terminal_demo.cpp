// A small live check of the terminal backend: draws code page 437 box
// drawing in colour and echoes every key as the PC's (character, scan code)
// pair until 'q'. The tmux test drives it; it is handy by hand too.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/memory.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace {

void put_text(plat::Video& video, int row, int col, const std::string& text, uint8_t attr) {
  for (char ch : text) video.set_cell(row, col++, plat::Cell{uint8_t(ch), attr});
}

}  // namespace

int main() {
  plat::Memory memory;
  plat::Video video(memory);
  video.set_mode(3);

  // Row 0: a small double-line box, yellow on blue.
  const std::string box = "\xC9\xCD\xCD\xBB \xBA \xC8\xCD\xCD\xBC \xCC\xCE\xB9 \xB0\xB1\xB2\xDB";
  put_text(video, 0, 0, box, 0x1E);
  // Row 1: pictures of the control codes and a few accented letters.
  put_text(video, 1, 0, "\x01\x02\x03\x1B\x7F \x82\xE1\xFE", 0x07);
  put_text(video, 1, 20, "press keys, q ends", 0x0F);

  std::string error;
  std::unique_ptr<plat::TerminalBackend> terminal = plat::TerminalBackend::open(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  terminal->set_video(&video);

  int row = 2;
  for (;;) {
    if (row > 24) {
      video.scroll_up(2, 0, 24, 79, 1, 0x07);
      row = 24;
    }
    video.set_cursor(row, 0);
    std::optional<plat::Key> key = terminal->wait();
    if (!key || (key->ch == 'q' && key->scan == 0)) break;
    put_text(video, row, 0, "key ch=" + std::to_string(key->ch) + " scan=" + std::to_string(key->scan), 0x07);
    ++row;
  }
  terminal.reset();
  return 0;
}
