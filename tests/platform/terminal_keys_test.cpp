// Terminal key sequences: every common encoding of the keys the programs use
// gives its PC key, whatever the terminal; anything else is dropped whole.
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plat::SequenceState;

std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) out += c == '\x1b' ? std::string("ESC ") : std::string(1, c);
  return out;
}

TEST(TerminalKeys, EveryCommonEncodingGivesItsPcKey) {
  namespace scan = plat::scan;
  struct Case {
    const char* sequence;
    plat::Key key;
  };
  const Case cases[] = {
      // Home and End: xterm (both cursor modes), VT220/screen/tmux, rxvt.
      {"\x1b[H", plat::ext_key(scan::home)},
      {"\x1bOH", plat::ext_key(scan::home)},
      {"\x1b[1~", plat::ext_key(scan::home)},
      {"\x1b[7~", plat::ext_key(scan::home)},
      {"\x1b[F", plat::ext_key(scan::end)},
      {"\x1bOF", plat::ext_key(scan::end)},
      {"\x1b[4~", plat::ext_key(scan::end)},
      {"\x1b[8~", plat::ext_key(scan::end)},
      // Cursor keys in normal and application mode.
      {"\x1b[A", plat::ext_key(scan::up)},
      {"\x1bOB", plat::ext_key(scan::down)},
      {"\x1b[C", plat::ext_key(scan::right)},
      {"\x1bOD", plat::ext_key(scan::left)},
      // Editing keys.
      {"\x1b[2~", plat::ext_key(scan::ins)},
      {"\x1b[3~", plat::ext_key(scan::del)},
      {"\x1b[5~", plat::ext_key(scan::pgup)},
      {"\x1b[6~", plat::ext_key(scan::pgdn)},
      // F1-F4: xterm (SS3), rxvt and old xterm (CSI 11-14 ~), Linux console.
      {"\x1bOP", plat::ext_key(scan::f1)},
      {"\x1bOS", plat::ext_key(scan::f1 + 3)},
      {"\x1b[11~", plat::ext_key(scan::f1)},
      {"\x1b[12~", plat::ext_key(scan::f1 + 1)},
      {"\x1b[13~", plat::ext_key(scan::f1 + 2)},
      {"\x1b[14~", plat::ext_key(scan::f1 + 3)},
      {"\x1b[[A", plat::ext_key(scan::f1)},
      {"\x1b[[B", plat::ext_key(scan::f1 + 1)},
      {"\x1b[[E", plat::ext_key(scan::f1 + 4)},
      // F5-F10: the same in every one of them.
      {"\x1b[15~", plat::ext_key(scan::f1 + 4)},
      {"\x1b[17~", plat::ext_key(scan::f1 + 5)},
      {"\x1b[18~", plat::ext_key(scan::f1 + 6)},
      {"\x1b[19~", plat::ext_key(scan::f1 + 7)},
      {"\x1b[20~", plat::ext_key(scan::f1 + 8)},
      {"\x1b[21~", plat::ext_key(scan::f10)},
      // The numeric keypad in application mode types its characters.
      {"\x1bOp", plat::char_key('0')},
      {"\x1bOy", plat::char_key('9')},
      {"\x1bOn", plat::char_key('.')},
      {"\x1bOm", plat::char_key('-')},
      {"\x1bOM", plat::char_key('\r')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.sequence));
    const std::string_view s = c.sequence;
    const plat::SequenceResult r = plat::decode_escape_sequence(s);
    ASSERT_EQ(r.state, SequenceState::key);
    EXPECT_EQ(r.key, c.key);
    // Every start of it waits for more.
    for (size_t n = 1; n < s.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(plat::decode_escape_sequence(s.substr(0, n)).state, SequenceState::incomplete);
    }
  }
}

TEST(TerminalKeys, UnknownSequencesAreDroppedWhole) {
  struct Case {
    const char* sequence;
    size_t ends_at;  // the length at which it is known to name no key
  };
  const Case cases[] = {
      {"\x1b[1;5H", 6},                                    // Ctrl-Home: a modifier
      {"\x1b[1;2P", 6},                                    // Shift-F1
      {"\x1b[23~", 5},                                     // F11
      {"\x1b[24~", 5},                                     // F12
      {"\x1b[99~", 5},   {"\x1b[123~", 6}, {"\x1b[Z", 3},  // Shift-Tab
      {"\x1b[23$", 5},                                     // rxvt Shift-F11
      {"\x1b[200~", 6},                                    // start of a bracketed paste
      {"\x1b[?1;2c", 7},                                   // a terminal's answer
      {"\x1b[[Z", 4},    {"\x1bO2P", 4},                   // Shift-F1 of some terminals
      {"\x1bOE", 3},                                       // keypad 5
      {"\x1bx", 2},                                        // Alt-x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.sequence));
    const std::string_view s = c.sequence;
    ASSERT_EQ(s.size(), c.ends_at);
    EXPECT_EQ(plat::decode_escape_sequence(s).state, SequenceState::unknown);
    EXPECT_FALSE(plat::decode_escape_sequence(s).key.has_value());
    for (size_t n = 1; n < s.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(plat::decode_escape_sequence(s.substr(0, n)).state, SequenceState::incomplete);
    }
  }
}

}  // namespace
