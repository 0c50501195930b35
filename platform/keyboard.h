// PC keyboard: key codes as the BIOS gives them, one type-ahead queue for the
// whole session, a blocking read and a poll that does not wait.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A key: a character 1..255, or (0, scan code) for extended keys.
struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool extended() const { return ch == 0; }
  bool operator==(const Key&) const = default;
};

namespace scan {
inline constexpr uint8_t f1 = 59, f10 = 68, home = 71, up = 72, pgup = 73, left = 75, right = 77, end = 79,
                         down = 80, pgdn = 81, ins = 82, del = 83;
}

inline Key char_key(uint8_t c) { return Key{c, 0}; }
inline Key ext_key(uint8_t s) { return Key{0, s}; }

// Where keys come from: a terminal, or a key script.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key. nullopt: no more keys will ever come (script used up).
  virtual std::optional<Key> wait() = 0;
  // Returns a key if one is ready, without waiting.
  virtual std::optional<Key> poll() = 0;
  // False when poll() need not be asked now: it would find nothing, or (a
  // terminal) it was asked a moment ago, and a key typed since is found a
  // few milliseconds later. A source that cannot tell without reading says
  // true, and the caller polls.
  virtual bool ready() { return true; }
  // True once no key will ever come (a key script used up); a live source
  // such as a terminal never is.
  virtual bool used_up() const { return false; }
};

// Parses a key script: text as it stands, <Enter> <F1> <Ctrl-A> ... name
// keys, "<<" is a literal "<", line ends ignored, '#' lines are comments.
// Unknown names are typed literally, so no script is ever refused.
std::vector<Key> parse_key_script(std::string_view script);

class ScriptKeySource : public KeySource {
 public:
  explicit ScriptKeySource(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}
  std::optional<Key> wait() override;
  std::optional<Key> poll() override;
  bool ready() override { return !keys_.empty(); }
  bool used_up() const override { return keys_.empty(); }
  void append(const std::vector<Key>& more) { keys_.insert(keys_.end(), more.begin(), more.end()); }
  size_t remaining() const { return keys_.size(); }

 private:
  std::deque<Key> keys_;
};

class Keyboard {
 public:
  void set_source(KeySource* source) { source_ = source; }
  // Called before every blocking wait (repaint, screen capture).
  void set_before_wait(std::function<void()> f) { before_wait_ = std::move(f); }
  // Called before every blocking wait, before the hook above: the machine's
  // own work that must be done before the user sees the screen and answers
  // (the commits made since the last wait made durable).
  void set_on_wait(std::function<void()> f) { on_wait_ = std::move(f); }
  // Blocking read; throws ScriptExhausted when no key will ever come.
  Key read();
  // Non-blocking read.
  std::optional<Key> poll();
  // Whether a poll now could find a key, without taking it. A false answer
  // counts as a poll that found nothing (a used-up script ends the run
  // after enough of them, as with poll()).
  bool key_waiting() {
    if (!typeahead_.empty() || (source_ != nullptr && source_->ready())) return true;
    note_empty_poll();
    return false;
  }
  // Puts keys in front of nothing: at the end of the type-ahead queue.
  void type(Key k) { typeahead_.push_back(k); }
  size_t pending() const { return typeahead_.size(); }
  void clear_typeahead() { typeahead_.clear(); }

 private:
  // Counts a poll that found nothing; see poll().
  void note_empty_poll();

  KeySource* source_ = nullptr;
  std::deque<Key> typeahead_;
  std::function<void()> before_wait_;
  std::function<void()> on_wait_;
  uint64_t empty_polls_ = 0;
};

}  // namespace plat
