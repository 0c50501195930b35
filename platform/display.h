// Display backends paint video memory: the terminal one with ncursesw, the
// headless one not at all (tests read the cells).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "platform/video.h"

namespace plat {

class Display {
 public:
  virtual ~Display() = default;
  // Paint what changed since the last call.
  virtual void present(const Video& video) = 0;
  // Called a few times a second during long output; paints when due.
  virtual void maybe_present(const Video& video) { (void)video; }
  // Called before the machine pauses for `pause` (a live delay, such as a
  // report's pace on the screen): paints when a person could see it.
  virtual void present_for_pause(const Video& video, std::chrono::microseconds pause) {
    (void)pause;
    present(video);
  }
  virtual void bell() {}
  // Called before every paint: what the machine must do before the user
  // sees the screen (the commits kept for the answer made durable).
  void set_before_paint(std::function<void()> f) { before_paint_ = std::move(f); }

 protected:
  // Every backend calls this before it paints.
  void about_to_paint() {
    if (before_paint_) before_paint_();
  }

 private:
  std::function<void()> before_paint_;
};

class HeadlessDisplay : public Display {
 public:
  void present(const Video&) override {
    about_to_paint();
    ++presents_;
  }
  uint64_t presents() const { return presents_; }

 private:
  uint64_t presents_ = 0;
};

// CP437 to Unicode: the glyphs the PC showed (01h is a smiley, not a control).
char32_t cp437_to_unicode(uint8_t c);
// The way back, for typed characters: printable ASCII as itself and the
// glyphs of 80h-FFh (U+00A0 is FFh). The pictures of 01h-1Fh are not
// mapped back, so typing a glyph never makes a control key.
std::optional<uint8_t> unicode_to_cp437(char32_t u);

// The text of the screen as UTF-8 rows, trailing blanks cut.
std::string screen_text_utf8(const Video& video);
// One row as UTF-8, trailing blanks cut.
std::string row_text_utf8(const Video& video, int row);

}  // namespace plat
