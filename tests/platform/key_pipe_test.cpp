// Keys from a pipe: the same keys as the script read whole, however the
// writer splits it; a poll never waits, a half line waits for its end, and
// the end of the pipe ends the run as a used-up script does.
#include "platform/key_pipe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/keyboard.h"

namespace {

// A pipe whose reading end a PipeKeySource takes.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() { close_writer(); }
  void write(const std::string& text) const {
    EXPECT_EQ(::write(ends[1], text.data(), text.size()), ssize_t(text.size()));
  }
  void close_writer() {
    if (ends[1] >= 0) ::close(ends[1]);
    ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

std::vector<plat::Key> all_keys(plat::KeySource& source) {
  std::vector<plat::Key> keys;
  while (auto k = source.wait()) keys.push_back(*k);
  return keys;
}

TEST(PipeKeys, AScriptSplitAnywhereGivesTheKeysOfTheWholeScript) {
  const std::vector<std::string> scripts = {
      "# a comment <F1>\nab<Enter><F10><<x\n<Ctrl-C><PgDn><Home><bogus>\n",
      "5<Enter>71<Enter>\r\nACME02<Enter>Y<Enter>",
      "<En\nter>#not a comment\n#<Enter>\n<<\n<\n<Ctrl-Z>",
  };
  for (const std::string& script : scripts) {
    const std::vector<plat::Key> whole = plat::parse_key_script(script);
    for (size_t split = 0; split <= script.size(); ++split) {
      SCOPED_TRACE(script + " split at " + std::to_string(split));
      Pipe pipe;
      plat::PipeKeySource source(pipe.ends[0]);
      // The first piece is read before the second is written.
      pipe.write(script.substr(0, split));
      std::vector<plat::Key> keys;
      while (auto k = source.poll()) keys.push_back(*k);
      pipe.write(script.substr(split));
      pipe.close_writer();
      for (const plat::Key& k : all_keys(source)) keys.push_back(k);
      EXPECT_EQ(keys, whole);
    }
  }
}

TEST(PipeKeys, APollTakesOnlyWholeLinesThatHaveComeAndTheEndOfThePipeEndsTheRun) {
  Pipe pipe;
  plat::PipeKeySource source(pipe.ends[0]);
  plat::Keyboard keyboard;
  keyboard.set_source(&source);
  EXPECT_FALSE(keyboard.key_waiting());
  EXPECT_FALSE(keyboard.poll().has_value());
  pipe.write("ab");
  EXPECT_FALSE(keyboard.key_waiting()) << "half a line waits for its end";
  pipe.write("<Enter>\nc");
  EXPECT_TRUE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.poll(), plat::char_key('a'));
  EXPECT_EQ(keyboard.read(), plat::char_key('b'));
  EXPECT_EQ(keyboard.poll(), plat::char_key(13));
  EXPECT_FALSE(keyboard.poll().has_value());
  EXPECT_FALSE(source.used_up()) << "the pipe is still open";
  pipe.close_writer();
  EXPECT_EQ(keyboard.read(), plat::char_key('c')) << "the last line needs no line end";
  EXPECT_TRUE(source.used_up());
  EXPECT_THROW(keyboard.read(), plat::ScriptExhausted);
}

}  // namespace
