// The invctl command as a user runs it: the real binary on a machine folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/install.h"
#include "app/program_table.h"
#include "app/session.h"
#include "platform/machine_folder.h"
#include "platform/program.h"
#include "platform/runtime.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;

// What one finished run left behind. The status starts at -1, so a Result that was never filled in
// cannot pass for a run that ended with 0.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

using test_support::quoted;
using test_support::read_text;
using test_support::write_text;

// Googletest builds a new fixture object for each test, so each test gets its own scratch folder.
// The captured output, the key script and the machine folders all live inside it.
class Invctl : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return dir_ / name; }

  // Runs invctl with the arguments (each quoted for the shell), stdin from /dev/null.
  Result invctl(const std::vector<std::string>& args, const std::string& env = {}) const {
    // The environment text goes in front of the command unquoted, so that the shell reads it as
    // NAME=value assignments for this one run. Callers therefore have to quote the values
    // themselves.
    std::string cmd = env.empty() ? "" : env + " ";
    cmd += quoted(INVCTL_BINARY);
    for (const auto& a : args) cmd += " " + quoted(a);
    // The capture files have fixed names, so a second run in the same test overwrites those of the
    // first. Each Result keeps its own copy of the text, which lets a test compare runs.
    cmd += " </dev/null >" + quoted(path("stdout").string()) + " 2>" + quoted(path("stderr").string());
    const int raw = std::system(cmd.c_str());
    Result r;
    // std::system gives back an encoded wait status, not the exit code, so the raw number must be
    // converted before a test compares it with 0 or 2.
    r.status = test_support::exit_status(raw);
    r.out = read_text(path("stdout"));
    r.err = read_text(path("stderr"));
    return r;
  }
  // A machine folder installed as invctl installs one.
  fs::path installed_machine() const {
    const fs::path m = path("machine");
    std::string error;
    const plat::ProgramTable programs = app::make_program_table();
    // This is EXPECT because googletest's ASSERT macros return without a value and cannot be used
    // in a function that returns a path. After a failed install the test therefore still goes on
    // with the path.
    EXPECT_TRUE(app::install_machine(m, programs, error)) << error;
    return m;
  }
  // Each call overwrites the same keys.txt, so only the latest script exists. That is enough here,
  // because invctl() waits for the command to end before the next script is written.
  fs::path keys(const std::string& script) const {
    write_text(path("keys.txt"), script);
    return path("keys.txt");
  }
  // Blank lines are kept, but a final newline adds no extra element: "a\n\nb\n" gives three lines
  // and an empty text gives none. The counts of 25 rows and of one error line depend on this.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  // This must stay declared before dir_, since members are initialised in order of declaration and
  // dir_ takes its path from here.
  test_support::ScratchFolder scratch_{"invctl-e2e-"};
  fs::path dir_ = scratch_.path();
};

TEST_F(Invctl, NoStartUpProgramGivesBootError02AndStatus0) {
  const fs::path m = installed_machine();
  fs::remove(m / "C" / "C00INIT.EXE");
  const Result r = invctl({"--machine", m.string(), "--keys", keys("").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto rows = lines(r.out);
  // The headless run prints the whole screen, blank rows included, so a single message still comes
  // out as 25 rows. The message stands on the second row, index 1.
  ASSERT_EQ(rows.size(), 25u) << r.out;
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "ZEB BOOT ERROR 02");
  EXPECT_EQ(r.err, "");
}

TEST_F(Invctl, AStartUpFileNamingNoBuiltInProgramGivesBootError0B) {
  const fs::path m = installed_machine();
  write_text(m / "C" / "C00INIT.EXE", "INVCTL PROGRAM NOTHERE\r\n");
  Result r = invctl({"--machine", m.string(), "--keys", keys("").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out).at(1), "ZEB BOOT ERROR 0B");
  write_text(m / "C" / "C00INIT.EXE", "MZ\x90\x00 not ours");
  r = invctl({"--machine", m.string(), "--keys", keys("").string()});
  EXPECT_EQ(lines(r.out).at(1), "ZEB BOOT ERROR 0B");
}

TEST_F(Invctl, ANewMachineFolderIsInstalledWithItsProgramFiles) {
  // The parent folder "fresh" does not exist either, so the installation has to make both levels.
  const fs::path m = path("fresh") / "machine";
  const Result r = invctl({"--machine", m.string(), "--keys", keys("").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(m / plat::settings_file_name));
  EXPECT_TRUE(fs::is_directory(m / "C"));
  const plat::ProgramTable programs = app::make_program_table();
  for (const auto& name : programs.names())
    EXPECT_EQ(read_text(m / "C" / (name + ".EXE")), plat::ProgramTable::file_contents(name)) << name;
  // A second run uses the folder as it is: a removed program stays removed.
  if (!programs.names().empty()) {
    const std::string first = programs.names().front() + ".EXE";
    fs::remove(m / "C" / first);
    EXPECT_EQ(invctl({"--machine", m.string(), "--keys", keys("").string()}).status, 0);
    EXPECT_FALSE(fs::exists(m / "C" / first));
  }
}

// The benchmarks' counts: a session named a file by INVCTL_HOST_COUNTS adds
// to it, at its end, its poll calls on the terminal's input (none headless)
// and its flushes by kind; a company created asks for some.
TEST_F(Invctl, ASessionAddsWhatItAskedOfTheHostToTheCountsFile) {
  const fs::path m = installed_machine();
  const fs::path counts = path("counts.txt");
  const std::string env = "INVCTL_HOST_COUNTS=" + quoted(counts.string());
  ASSERT_EQ(
      invctl({"--machine", m.string(), "--keys", keys("5<Enter>71<Enter>ACME02<Enter>Y<Enter>").string()},
             env)
          .status,
      0);
  // The empty script gives a second session on the same counts file. Every kind should then have
  // two values: index 0 from the session that created the company, index 1 from this one.
  ASSERT_EQ(invctl({"--machine", m.string(), "--keys", keys("").string()}, env).status, 0);
  const std::vector<std::string> kinds = {"poll", "fsync", "fdatasync", "syncfs", "sync"};
  std::map<std::string, std::vector<long>> seen;
  std::istringstream in(read_text(counts));
  std::string name;
  long n = 0;
  while (in >> name >> n) seen[name].push_back(n);
  // Indexing the map adds an empty list for a kind that was never written, so a missing kind fails
  // here with size 0. The size check on the map afterwards catches kinds that are not in the list.
  for (const std::string& kind : kinds) EXPECT_EQ(seen[kind].size(), 2u) << kind;  // one line a session
  EXPECT_EQ(seen.size(), kinds.size());
  EXPECT_EQ(seen["poll"], (std::vector<long>{0, 0}));
  // The three kinds are summed so that the test does not depend on which flush call the session
  // used, only on there being at least one.
  EXPECT_GT(seen["fsync"].at(0) + seen["fdatasync"].at(0) + seen["syncfs"].at(0), 0);
  EXPECT_EQ(seen["sync"], (std::vector<long>{0, 0}));
}

TEST_F(Invctl, TheMachineFolderDefaultsToInvctlMachine) {
  const fs::path m = path("from-env");
  const Result r = invctl({"--keys", keys("").string()}, "INVCTL_MACHINE=" + quoted(m.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(m / plat::settings_file_name));
}

// A start-up program that asks for two keys and shows each.
class AskTwice : public plat::Program {
 public:
  void run(plat::Runtime& rt) override {
    rt.print("first?");
    rt.print(rt.wait_key());
    rt.print(" second?");
    rt.print(rt.wait_key());
  }
};

TEST_F(Invctl, HeadlessRunKeepsEveryScreenAtAKeyWaitAndPrintsTheLastOne) {
  // This test calls the app functions in its own process, because it needs a program table holding
  // the stub instead of the one from make_program_table().
  plat::ProgramTable programs;
  // The stub takes the name of the start-up program, so the boot runs it directly.
  programs.add("C00INIT", [] { return std::make_unique<AskTwice>(); });
  std::string error;
  ASSERT_TRUE(app::install_machine(path("stub"), programs, error)) << error;
  plat::MachineSettings settings;
  ASSERT_TRUE(app::prepare_machine_folder(path("stub"), programs, settings, error)) << error;

  // The script ends while the program waits: the screen as it stands.
  std::ostringstream screens, out;
  EXPECT_EQ(app::run_headless(settings, programs, "x", &screens, out, std::cerr), 0);
  EXPECT_EQ(lines(out.str()).size(), 25u);
  EXPECT_EQ(lines(out.str()).at(0), "first?x second?");
  // Row one plus 24 line breaks makes the 25 rows, and one more break ends the last row. One key
  // still gives two screens: the first wait takes "x", and the second is recorded before the
  // script is found to be used up.
  EXPECT_EQ(screens.str(), "--- screen 1\nfirst?" + std::string(24, '\n') +
                               "\n--- screen 2\nfirst?x second?" + std::string(24, '\n') + "\n");

  // The whole script typed: the session ends and its last screen is printed.
  std::ostringstream out2;
  // Two keys answer both waits, so the program reaches its last print and "y" appears. The null
  // pointer asks for no record of the screens.
  EXPECT_EQ(app::run_headless(settings, programs, "xy", nullptr, out2, std::cerr), 0);
  EXPECT_EQ(lines(out2.str()).at(0), "first?x second?y");
}

TEST_F(Invctl, ScreensOptionCreatesItsFileEvenWhenNoKeyIsAwaited) {
  const fs::path m = installed_machine();
  // Without the start-up program the boot stops before any key wait, so no screen is ever
  // recorded.
  fs::remove(m / "C" / "C00INIT.EXE");
  const Result r = invctl(
      {"--machine", m.string(), "--keys", keys("").string(), "--screens", path("screens.txt").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(path("screens.txt")));
  EXPECT_EQ(read_text(path("screens.txt")), "");
}

TEST_F(Invctl, BadCommandLinesEndWithStatus2AndOneLine) {
  const fs::path m = installed_machine();
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Wherever a machine folder is named it is a good one, so the error can only come from the
  // argument under test. A directory is tried as the key script as well as a missing file, since a
  // directory can exist and still not be readable as text.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--machine"}, "--machine needs a value"},
      {{"--machine", m.string(), "stray"}, "unexpected argument stray"},
      {{"--machine", m.string(), "--keys", path("missing.keys").string()}, "cannot read key script"},
      {{"--machine", m.string(), "--keys", dir_.string()}, "cannot read key script"},
      {{"--machine", m.string(), "--screens", path("s.txt").string()}, "--screens works only with --keys"},
      {{"--machine", m.string(), "--machine", m.string()}, "--machine given twice"},
  };
  for (const Case& c : cases) {
    const Result r = invctl(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Invctl, AnUnusableMachineFolderEndsWithStatus2) {
  // Three ways to be unusable: a plain file where a folder is needed, a folder with other files
  // but no settings, and a settings file whose drive names a folder that was never made.
  write_text(path("a-file"), "x");
  fs::create_directories(path("not-a-machine"));
  write_text(path("not-a-machine") / "notes.txt", "mine");
  fs::create_directories(path("broken"));
  write_text(path("broken") / plat::settings_file_name, "drive C fixed \"nowhere\"\nstart C\n");
  for (const char* folder : {"a-file", "not-a-machine", "broken"}) {
    const Result r = invctl({"--machine", path(folder).string(), "--keys", keys("").string()});
    EXPECT_EQ(r.status, 2) << folder;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("machine folder"), std::string::npos) << r.err;
  }
  // Nothing was installed into the folder that held other files.
  EXPECT_FALSE(fs::exists(path("not-a-machine") / plat::settings_file_name));
}

TEST_F(Invctl, WithoutATerminalTheSessionIsRefusedWithStatus2) {
  // The folder is installed beforehand and no key script is given, so what is left to refuse is
  // the missing terminal: invctl() connects stdin to /dev/null and both outputs to files.
  const fs::path m = installed_machine();
  const Result r = invctl({"--machine", m.string()}, "LANG=C.UTF-8");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
}

// The refusal comes before the machine folder is installed: neither a folder
// named on the command line nor the default one is made.
TEST_F(Invctl, WithoutATerminalNoMachineFolderIsInstalled) {
  const Result named = invctl({"--machine", path("new-machine").string()}, "LANG=C.UTF-8");
  EXPECT_EQ(named.status, 2);
  EXPECT_NE(named.err.find("needs a terminal"), std::string::npos) << named.err;
  EXPECT_FALSE(fs::exists(path("new-machine")));
  fs::create_directories(path("home"));
  // The empty variables hide any values from the tester's own environment, so the default falls
  // through to HOME. An empty home afterwards shows that not even .local was made.
  const Result by_default =
      invctl({}, "LANG=C.UTF-8 INVCTL_MACHINE= XDG_DATA_HOME= HOME=" + quoted(path("home").string()));
  EXPECT_EQ(by_default.status, 2);
  EXPECT_NE(by_default.err.find("needs a terminal"), std::string::npos) << by_default.err;
  EXPECT_TRUE(fs::is_empty(path("home")));
}

TEST_F(Invctl, HelpSaysHowToRunIt) {
  const Result r = invctl({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* s :
       {"--machine DIR", "--keys FILE", "--screens FILE", "INVCTL_MACHINE", "--- screen N", "25"})
    EXPECT_NE(r.out.find(s), std::string::npos) << s;
}

TEST_F(Invctl, VersionPrintsOneLineAndStartsNothing) {
  const Result r = invctl({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
  // rfind with position 0 can match only at the very start, so this checks that the line begins
  // with the program's name.
  EXPECT_EQ(r.out.rfind("invctl ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Inventory Control C.13"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(invctl({"--help"}).out.find("--version"), std::string::npos);
}

TEST(InvctlCommandLine, DefaultMachineFolder) {
  const auto env = [](std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  };
  // The cases run down the order of choice: INVCTL_MACHINE is used exactly as given, XDG_DATA_HOME
  // gets invctl/machine added, and HOME gets .local/share/invctl/machine. An empty variable counts
  // as unset, and with none set the result is an empty path.
  EXPECT_EQ(app::default_machine_folder(env({{"INVCTL_MACHINE", "/m"}, {"HOME", "/h"}})), fs::path("/m"));
  EXPECT_EQ(app::default_machine_folder(env({{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}})),
            fs::path("/x/invctl/machine"));
  EXPECT_EQ(app::default_machine_folder(env({{"HOME", "/h"}})), fs::path("/h/.local/share/invctl/machine"));
  EXPECT_EQ(app::default_machine_folder(env({{"INVCTL_MACHINE", ""}, {"HOME", "/h"}})),
            fs::path("/h/.local/share/invctl/machine"));
  EXPECT_EQ(app::default_machine_folder(env({})), fs::path());
}

TEST(InvctlCommandLine, OptionsTakeTheirValueAfterABlankOrAnEqualsSign) {
  const std::vector<std::string> args = {"--machine=/m", "--keys", "k.txt", "--screens=s.txt"};
  const auto parsed = app::parse_command_line(args);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.machine, fs::path("/m"));
  EXPECT_EQ(parsed.options.keys, fs::path("k.txt"));
  EXPECT_EQ(parsed.options.screens, fs::path("s.txt"));
  EXPECT_FALSE(parsed.options.help);
  const std::vector<std::string> empty_value = {"--keys="};
  // An equals sign with nothing after it is an error, not an empty path taken as the value.
  EXPECT_NE(app::parse_command_line(empty_value).error, "");
}

}  // namespace
