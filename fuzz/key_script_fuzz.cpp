// Arbitrary bytes as a key script. No script is refused: every key it gives
// is a character 1..255 or an extended key, never more keys than bytes; and
// plain text (with "<" written "<<", outside comment lines) types exactly
// its own characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const auto keys = plat::parse_key_script(script);
  check(keys.size() <= size);
  for (const auto& k : keys) check(k.ch != 0 || k.scan != 0);

  // The same bytes as plain text: line ends dropped, NUL dropped, "<"
  // doubled, and a first "#" kept from starting a comment by a blank.
  std::string text = " ";
  std::string expected = " ";
  for (const char c : script) {
    if (c == '\n' || c == '\r' || c == 0) continue;
    expected.push_back(c);
    text.push_back(c);
    if (c == '<') text.push_back('<');
  }
  const auto typed = plat::parse_key_script(text);
  check(typed.size() == expected.size());
  for (size_t i = 0; i < typed.size(); ++i) check(typed[i] == plat::char_key(uint8_t(expected[i])));
  return 0;
}
