// Keys read from a pipe as they come: a headless session whose key script
// is a pipe waits at a key wait for as long as the pipe is open and holds
// no further key, and ends as a script's run ends once the pipe is closed
// and every key in it taken.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace plat {

// Keys are taken a line at a time, as parse_key_script reads the lines:
// a line is typed once its line end (or the end of the pipe) has come, so
// that keys written to the pipe in one line are all there at once, as a
// script's are. A poll takes only what has come and never waits.
class PipeKeySource : public KeySource {
 public:
  // Reads from the open descriptor `fd`, and closes it at the end.
  explicit PipeKeySource(int fd) : fd_(fd) {}
  PipeKeySource(const PipeKeySource&) = delete;
  PipeKeySource& operator=(const PipeKeySource&) = delete;
  ~PipeKeySource() override;

  std::optional<Key> wait() override;
  std::optional<Key> poll() override;
  bool ready() override;
  bool used_up() const override { return ended_ && keys_.empty(); }

 private:
  // Reads what the pipe holds, waiting for something to come when `block`;
  // its whole lines become keys, and the rest too at the end of the pipe.
  // False when nothing came (without `block`: nothing had come yet).
  bool read_some(bool block);
  // Takes every key that has come without waiting for more.
  void take_what_has_come();
  std::optional<Key> next();

  int fd_;
  std::string partial_;  // the text after the last whole line read
  std::deque<Key> keys_;
  bool ended_ = false;
};

}  // namespace plat
