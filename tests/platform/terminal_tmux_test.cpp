// The terminal backend in a real terminal: the demo program runs in a tmux
// pane, tmux types keys into it and hands back what the pane shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/host_needs.h"
#include "support/tmux_session.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The numbers of every SGR sequence (ESC [ ... m) in `text`.
std::set<int> sgr_numbers(const std::string& text) {
  std::set<int> numbers;
  for (size_t i = text.find("\x1b["); i != std::string::npos; i = text.find("\x1b[", i + 1)) {
    size_t end = text.find_first_not_of("0123456789;", i + 2);
    if (end == std::string::npos || text[end] != 'm') continue;
    std::istringstream params(text.substr(i + 2, end - i - 2));
    for (std::string p; std::getline(params, p, ';');) {
      if (!p.empty()) numbers.insert(std::stoi(p));
    }
  }
  return numbers;
}

class TmuxTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef TERMINAL_DEMO
    INVCTL_CANNOT_RUN_HERE("terminal_demo is not built");
#else
    INVCTL_NEED_PROGRAM("tmux");
    demo_ = TERMINAL_DEMO;
#endif
  }

  void TearDown() override { session_.kill(); }

  std::string tmux(const std::string& args) { return session_.tmux(args); }

  // Starts the demo in a pane of the given size. The pane stays after the
  // demo ends, showing its exit status, so a failure can be read back.
  void start(int width, int height, const std::string& locale = "C.UTF-8",
             const std::string& term = "tmux-256color") {
    const std::string command =
        "env TERM=" + term + " LC_ALL=" + locale + " " + demo_ + "; echo exit=$?; sleep 60";
    const std::string out = session_.start(width, height, command);
    ASSERT_EQ(out, "") << "tmux could not start the demo";
  }

  std::string screen() { return session_.screen(); }
  std::string coloured_screen() { return tmux("capture-pane -p -e"); }

  // Polls the pane until `ready` holds (or the session's guard passes).
  bool wait_for(const std::function<bool(const std::string&)>& ready) { return ready(session_.poll(ready)); }

  bool wait_for_text(const std::string& text) {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }

  // A server of its own for every test, so that none starts while the one
  // before is still going down.
  static std::string socket_name() {
    static int count = 0;
    return "invctl-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
  }
  test_support::TmuxSession session_{socket_name(), "env LC_ALL=C.UTF-8 "};

  // Whatever TERM says, the keys come out as the PC's: tmux sends Home and
  // End as ESC [ 1 ~ and ESC [ 4 ~, which xterm's description does not list.
  void keys_are_decoded_under(const std::string& term) {
    start(80, 25, "C.UTF-8", term);
    ASSERT_TRUE(wait_for_text("press keys, q ends")) << screen();
    tmux("send-keys Home End F1 F5 F10 IC DC PPage NPage Up Left");
    // An unknown sequence (Ctrl-Home of xterm) is dropped whole.
    tmux("send-keys -l \"$(printf '\\033[1;5H')\"");
    tmux("send-keys z");
    ASSERT_TRUE(wait_for_text("key ch=122")) << screen();
    const std::vector<std::string> expected = {
        "key ch=0 scan=71", "key ch=0 scan=79", "key ch=0 scan=59", "key ch=0 scan=63",
        "key ch=0 scan=68", "key ch=0 scan=82", "key ch=0 scan=83", "key ch=0 scan=73",
        "key ch=0 scan=81", "key ch=0 scan=72", "key ch=0 scan=75", "key ch=122 scan=0",
    };
    const std::vector<std::string> echoed = lines_of(screen());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_LT(i + 2, echoed.size());
      EXPECT_EQ(echoed[i + 2], expected[i]) << "key " << i;
    }
  }
  std::string demo_;
};

TEST_F(TmuxTerminal, DrawsCodePage437InColourAndDecodesKeys) {
  start(80, 25);
  ASSERT_TRUE(wait_for_text("press keys, q ends")) << screen();

  const std::vector<std::string> rows = lines_of(screen());
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "╔══╗ ║ ╚══╝ ╠╬╣ ░▒▓█");
  EXPECT_EQ(rows[1], "☺☻♥←⌂ éß■           press keys, q ends");

  // Yellow on blue (1Eh): bright yellow foreground, blue background, set
  // before the box and reset after it.
  const std::vector<std::string> coloured = lines_of(coloured_screen());
  ASSERT_GE(coloured.size(), 1u);
  const std::string& top = coloured[0];
  const size_t box = top.find("╔");
  ASSERT_NE(box, std::string::npos) << top;
  const std::set<int> before = sgr_numbers(top.substr(0, box));
  EXPECT_TRUE(before.count(44)) << top;
  EXPECT_TRUE(before.count(93) || (before.count(33) && before.count(1))) << top;
  EXPECT_TRUE(sgr_numbers(top.substr(box)).count(40)) << "background back to black after the box";

  tmux("send-keys F1 F10 Home PgDn Up DC a Z C-c Enter BSpace Tab");
  tmux("send-keys -l é");
  const std::vector<std::string> expected = {
      "key ch=0 scan=59", "key ch=0 scan=68", "key ch=0 scan=71",  "key ch=0 scan=81", "key ch=0 scan=72",
      "key ch=0 scan=83", "key ch=97 scan=0", "key ch=90 scan=0",  "key ch=3 scan=0",  "key ch=13 scan=0",
      "key ch=8 scan=0",  "key ch=9 scan=0",  "key ch=130 scan=0",
  };
  ASSERT_TRUE(wait_for_text("key ch=130")) << screen();
  // Esc alone: the short escape delay lets it through as a key of its own.
  tmux("send-keys Escape");
  ASSERT_TRUE(wait_for_text("key ch=27")) << screen();

  const std::vector<std::string> echoed = lines_of(screen());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_LT(i + 2, echoed.size());
    EXPECT_EQ(echoed[i + 2], expected[i]) << "key " << i;
  }
  EXPECT_EQ(echoed[expected.size() + 2], "key ch=27 scan=0");

  // 'q' ends the demo and the terminal is handed back in one piece.
  tmux("send-keys q");
  ASSERT_TRUE(wait_for_text("exit=0")) << screen();
  EXPECT_EQ(screen().find("╔"), std::string::npos) << "the demo's screen is gone after it ends";
}

TEST_F(TmuxTerminal, DecodesTheKeysUnderXterm256color) { keys_are_decoded_under("xterm-256color"); }
TEST_F(TmuxTerminal, DecodesTheKeysUnderScreen) { keys_are_decoded_under("screen"); }
TEST_F(TmuxTerminal, DecodesTheKeysUnderXterm) { keys_are_decoded_under("xterm"); }
TEST_F(TmuxTerminal, DecodesTheKeysUnderLinux) { keys_are_decoded_under("linux"); }

// A terminal smaller than 80x25 shows one line saying so, at start and after
// a resize; once big enough the whole screen is drawn again.
TEST_F(TmuxTerminal, ASmallTerminalShowsTheNoticeUntilItIsBigEnough) {
  start(80, 24);
  ASSERT_TRUE(wait_for_text("invctl needs an 80x25 terminal")) << screen();
  EXPECT_EQ(screen().find("press keys"), std::string::npos) << screen();
  tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(wait_for_text("press keys, q ends")) << screen();
  EXPECT_EQ(screen().find("invctl needs"), std::string::npos) << screen();
  EXPECT_EQ(lines_of(screen()).at(0), "╔══╗ ║ ╚══╝ ╠╬╣ ░▒▓█");
  tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(wait_for_text("invctl needs an 80x25 terminal")) << screen();
  tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(wait_for_text("press keys, q ends")) << screen();
  EXPECT_EQ(lines_of(screen()).at(0), "╔══╗ ║ ╚══╝ ╠╬╣ ░▒▓█");
  tmux("send-keys q");
  ASSERT_TRUE(wait_for_text("exit=0")) << screen();
}

TEST_F(TmuxTerminal, RefusesALocaleThatIsNotUtf8) {
  start(80, 25, "C");
  ASSERT_TRUE(wait_for_text("exit=")) << screen();
  EXPECT_NE(screen().find("invctl needs a UTF-8 locale (for example LANG=C.UTF-8)"), std::string::npos)
      << screen();
}

}  // namespace
