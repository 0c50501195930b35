/*
 * Turns key-script text into keys and hands keys out one at a time. Reads and polls empty the
 * type-ahead queue before they ask the source. Only a blocking read that finds the queue empty
 * runs the wait hooks and then waits. Empty polls are counted, so a program that never blocks
 * still ends with ScriptExhausted once its script is used up.
 */
#include "platform/keyboard.h"

#include <map>

#include "platform/errors.h"

namespace plat {

namespace {

// Polls in a row that find nothing, with the script used up, after which a
// headless run is taken to be waiting forever for a key that never comes.
constexpr uint64_t idle_poll_limit = 2'000'000;

const std::map<std::string, Key, std::less<>>& key_names() {
  static const std::map<std::string, Key, std::less<>> names = [] {
    std::map<std::string, Key, std::less<>> m;
    m["ENTER"] = char_key(13);
    m["ESC"] = char_key(27);
    m["TAB"] = char_key(9);
    m["BS"] = char_key(8);
    m["UP"] = ext_key(scan::up);
    m["DOWN"] = ext_key(scan::down);
    m["LEFT"] = ext_key(scan::left);
    m["RIGHT"] = ext_key(scan::right);
    m["HOME"] = ext_key(scan::home);
    m["END"] = ext_key(scan::end);
    m["PGUP"] = ext_key(scan::pgup);
    m["PGDN"] = ext_key(scan::pgdn);
    m["INS"] = ext_key(scan::ins);
    m["DEL"] = ext_key(scan::del);
    for (int i = 1; i <= 10; ++i) m["F" + std::to_string(i)] = ext_key(uint8_t(scan::f1 + i - 1));
    // CTRL-A is 1 and CTRL-Z 26, so CTRL-M gives the same key as ENTER, 13.
    for (char c = 'A'; c <= 'Z'; ++c) m[std::string("CTRL-") + c] = char_key(uint8_t(c - 'A' + 1));
    return m;
  }();
  return names;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  return out;
}

}  // namespace

std::vector<Key> parse_key_script(std::string_view script) {
  std::vector<Key> keys;
  size_t i = 0;
  bool line_start = true;
  while (i < script.size()) {
    const char ch = script[i];
    if (line_start && ch == '#') {
      while (i < script.size() && script[i] != '\n') ++i;
      // The line end is left for the next turn, and line_start is still true.
      continue;
    }
    line_start = false;
    if (ch == '\n' || ch == '\r') {
      line_start = ch == '\n';
      ++i;
      continue;
    }
    if (ch == '<') {
      if (i + 1 < script.size() && script[i + 1] == '<') {
        keys.push_back(char_key('<'));
        i += 2;
        continue;
      }
      const size_t close = script.find('>', i + 1);
      // At most nine characters fit between the brackets; a longer name is typed as text.
      if (close != std::string_view::npos && close - i <= 10) {
        const auto& names = key_names();
        auto it = names.find(upper(script.substr(i + 1, close - i - 1)));
        if (it != names.end()) {
          keys.push_back(it->second);
          i = close + 1;
          continue;
        }
      }
      // Only the bracket is taken, so "<a<Enter>" gives "<", "a" and the Enter key.
      keys.push_back(char_key('<'));
      ++i;
      continue;
    }
    const auto byte = uint8_t(ch);
    // A zero byte is dropped, since ch 0 marks an extended key.
    if (byte != 0) keys.push_back(char_key(byte));
    ++i;
  }
  return keys;
}

std::optional<Key> ScriptKeySource::wait() {
  if (keys_.empty()) return std::nullopt;
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

std::optional<Key> ScriptKeySource::poll() { return wait(); }

Key Keyboard::read() {
  empty_polls_ = 0;
  if (!typeahead_.empty()) {
    Key k = typeahead_.front();
    typeahead_.pop_front();
    return k;
  }
  // If on_wait_ throws, nothing has been painted and no key taken from the source.
  if (on_wait_) on_wait_();
  if (before_wait_) before_wait_();
  if (source_ != nullptr) {
    if (auto k = source_->wait()) return *k;
  }
  throw ScriptExhausted{};
}

std::optional<Key> Keyboard::poll() {
  if (!typeahead_.empty()) {
    empty_polls_ = 0;
    Key k = typeahead_.front();
    typeahead_.pop_front();
    return k;
  }
  if (source_ != nullptr) {
    if (auto k = source_->poll()) {
      empty_polls_ = 0;
      return k;
    }
  }
  note_empty_poll();
  return std::nullopt;
}

// The throw comes at empty poll 2,000,001 at the earliest; a source that is not used up only lets
// the count run on.
void Keyboard::note_empty_poll() {
  // A program that only ever polls would spin forever on a used-up script.
  if (++empty_polls_ > idle_poll_limit && source_ != nullptr && source_->used_up()) {
    // A caller that catches the exception gets the full count again.
    empty_polls_ = 0;
    if (on_wait_) on_wait_();
    if (before_wait_) before_wait_();
    throw ScriptExhausted{};
  }
}

}  // namespace plat
