// Program execution, transfer, restart, errors with the caller's line, local
// traps, trapping switched off and far calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/runtime_machine.h"  // the Runtime, and the Machine behind it

namespace {

// What the scripted programs leave for the test to look at. The fixture owns it, so it outlasts
// the instances that a transfer or a restart replaces.
struct Log {
  std::vector<std::string> events;
  int instances = 0;
  int error_line = 0;
  // -1 is neither an error code nor the 0 that a trap gives when nothing failed, so a trap that
  // was not reached can be told apart.
  int trapped = -1;
};

// A small program whose behaviour a test chooses with a lambda.
class Scripted : public plat::Program {
 public:
  using Body = std::function<void(plat::Runtime&, Log&, Scripted&)>;
  Scripted(Log& log, Body body, Body on_err = {})
      : log_(log), body_(std::move(body)), on_err_(std::move(on_err)) {
    // Counted at construction, so a test can tell a new instance from a second run of the same
    // one.
    ++log_.instances;
  }
  void run(plat::Runtime& rt) override { body_(rt, log_, *this); }
  void on_error(plat::Runtime& rt, const plat::RuntimeError& e) override {
    // Noted before on_err_ is called, since that may chain to another program and not come back.
    log_.events.push_back("trap " + std::to_string(e.code));
    log_.error_line = e.line;
    // The handler is optional, and calling an empty std::function throws std::bad_function_call.
    if (on_err_) on_err_(rt, log_, *this);
  }
  // Starts at 0 in each instance, so a 0 seen after a transfer or restart shows that no program
  // state was carried over.
  int counter = 0;

 private:
  // A reference, so the log must outlive the program.
  Log& log_;
  Body body_;
  Body on_err_;
};

struct Programs : ::testing::Test {
  Log log;
  plat::ProgramTable table;
  // Declared last and so destroyed first: the machine is gone before the table it was built on and
  // the log.
  std::unique_ptr<plat::HeadlessMachine> hm;

  void add(const std::string& name, Scripted::Body body, Scripted::Body on_err = {}) {
    // The lambdas are copied, not moved, into each instance, because the same entry may have to
    // make several.
    table.add(name, [this, body, on_err] { return std::make_unique<Scripted>(log, body, on_err); });
  }
  // Call it after the add() calls: it writes a program file for the names that are in the table at
  // this moment. The keys are the script that the program's key reads use up.
  void boot(std::string_view keys = {}) {
    hm = std::make_unique<plat::HeadlessMachine>(table, keys);
    for (const auto& n : table.names()) {
      const auto text = plat::ProgramTable::file_contents(n);
      hm->dos().write_all("C:" + n + ".EXE", std::vector<uint8_t>(text.begin(), text.end()));
    }
  }
};

// PROGA leaves file 1 open, a byte poked, text on the screen and a key unread. PROGB then finds
// the file closed with its line in it, and the rest as it was. Its counter of 0 and the two
// instances show that it is a new program, and its end(7) becomes the return code of the one exec.
TEST_F(Programs, TransferClosesFilesKeepsMemoryScreenAndTypeAhead) {
  add("PROGA", [](plat::Runtime& rt, Log& log, Scripted&) {
    log.events.push_back("A");
    rt.open(1, "C:DATA.TXT", plat::FileMode::output);
    rt.write_line(1, "kept");
    rt.poke(0x2000, 0x10, 0x42);
    rt.print("shown");
    plat::machine_of(rt).keyboard().type(plat::char_key('k'));
    rt.chain("C:PROGB");
  });
  add("PROGB", [](plat::Runtime& rt, Log& log, Scripted& self) {
    log.events.push_back("B count " + std::to_string(self.counter));
    EXPECT_FALSE(plat::machine_of(rt).dos().is_open(1));
    EXPECT_EQ(rt.peek(0x2000, 0x10), 0x42);
    EXPECT_EQ(rt.screen_char(0, 0), 's');
    EXPECT_EQ(rt.inkey(), "k");
    rt.open(1, "C:DATA.TXT", plat::FileMode::input);
    EXPECT_EQ(rt.line_input(1), "kept");
    rt.end(7);
  });
  boot();
  auto r = hm->machine().exec("C:PROGA.EXE", "");
  EXPECT_EQ(r.dos_error, 0);
  EXPECT_EQ(r.return_code, 7);
  EXPECT_EQ(log.events, (std::vector<std::string>{"A", "B count 0"}));
  EXPECT_EQ(log.instances, 2);
  EXPECT_FALSE(hm->dos().is_open(1));
}

TEST_F(Programs, TransferToMissingFileIsFileNotFoundInTheCaller) {
  add("PROGA", [](plat::Runtime& rt, Log& log, Scripted&) {
    // The failed chain comes back as code 53 to the trap around it, and the caller goes on to its
    // next line.
    log.trapped = rt.trap([&] { rt.chain("C:NOSUCH"); });
    log.events.push_back("still A");
  });
  boot();
  hm->machine().exec("C:PROGA.EXE", "");
  EXPECT_EQ(log.trapped, 53);
  EXPECT_EQ(log.events, (std::vector<std::string>{"still A"}));
}

TEST_F(Programs, RestartMakesANewInstance) {
  add("PROGA", [](plat::Runtime& rt, Log& log, Scripted& self) {
    log.events.push_back("run " + std::to_string(self.counter++));
    // The count is 1, 2 and then 3 in the three runs, so the third one returns. Each logs "run 0"
    // although the counter was raised before the restart.
    if (log.instances < 3) rt.restart();
  });
  boot();
  hm->machine().exec("C:PROGA.EXE", "");
  EXPECT_EQ(log.events, (std::vector<std::string>{"run 0", "run 0", "run 0"}));
}

int open_line = 0;  // the line of the open() below, where the error must point

void deep_call(plat::Runtime& rt, int depth) {
  if (depth == 0) {
    // The open() must stay on the line right after this one. Anything put between them, a comment
    // too, makes open_line wrong and fails the test.
    open_line = __LINE__ + 1;
    rt.open(2, "C:MISSING.DAT", plat::FileMode::input);  // fails here
    return;
  }
  // Called with 5, the open() is six calls deep, so a line taken from the program's body would not
  // match.
  deep_call(rt, depth - 1);
}

TEST_F(Programs, ErrorDeepInACallCarriesTheLineOfTheCall) {
  add("PROGA", [](plat::Runtime& rt, Log&, Scripted&) { deep_call(rt, 5); });
  boot();
  hm->machine().exec("C:PROGA.EXE", "");
  EXPECT_EQ(log.events, (std::vector<std::string>{"trap 53"}));
  EXPECT_EQ(log.error_line, open_line);  // the open() line in deep_call
}

// Error 61 reaches PROGA's handler, which chains to PROGB. There trapping is off, so error 70
// leaves no "trap 70" in the log and is reported on the screen. The exec still gives dos_error 0,
// since the program was started.
TEST_F(Programs, DefaultTrapMayChainAndPlatformReportWhenTrappingOff) {
  add(
      "PROGA", [](plat::Runtime& rt, Log&, Scripted&) { rt.error(61); },
      [](plat::Runtime& rt, Log&, Scripted&) { rt.chain("C:PROGB"); });
  add("PROGB", [](plat::Runtime& rt, Log& log, Scripted&) {
    log.events.push_back("B");
    rt.set_trapping(false);
    rt.error(70);
  });
  boot();
  auto r = hm->machine().exec("C:PROGA.EXE", "");
  EXPECT_EQ(r.dos_error, 0);
  EXPECT_EQ(log.events, (std::vector<std::string>{"trap 61", "B"}));
  // The words around the line number are checked, not the number, which moves with this source.
  EXPECT_NE(hm->screen().find("in line"), std::string::npos);
  EXPECT_NE(hm->screen().find("of program PROGB"), std::string::npos);
}

// An error 6 passed to the handler again would log "trap 6" and raise it once more, without end.
// The single event shows that the handler ran once.
TEST_F(Programs, ErrorInsideTheHandlerDoesNotRecurse) {
  add(
      "PROGA", [](plat::Runtime& rt, Log&, Scripted&) { rt.error(5); },
      [](plat::Runtime& rt, Log&, Scripted&) { rt.error(6); });
  boot();
  auto r = hm->machine().exec("C:PROGA.EXE", "");
  EXPECT_EQ(r.dos_error, 0);
  EXPECT_EQ(log.events, (std::vector<std::string>{"trap 5"}));
}

// The DOS codes: 2 is file not found, 11 invalid format, 8 not enough memory.
TEST_F(Programs, ExecRefusesMissingBadAndTooBig) {
  add("PROGA", [](plat::Runtime&, Log&, Scripted&) {});
  boot();
  EXPECT_EQ(hm->machine().exec("C:NONE.EXE", "").dos_error, 2);
  const std::string junk = "MZ not one of ours";
  hm->dos().write_all("C:JUNK.EXE", std::vector<uint8_t>(junk.begin(), junk.end()));
  EXPECT_EQ(hm->machine().exec("C:JUNK.EXE", "").dos_error, 11);
  // Grows the block to the largest size there is, leaving no room for a program. PROGA's file is
  // good, so the 8 that follows comes from memory alone.
  ASSERT_TRUE(hm->memory().set_block_size(hm->memory().largest_block_paragraphs()));
  EXPECT_EQ(hm->machine().exec("C:PROGA.EXE", "").dos_error, 8);
}

TEST_F(Programs, FarCallReachesEntryAndReturnsThroughLastArgument) {
  add("PROGA", [](plat::Runtime& rt, Log& log, Scripted&) {
    int16_t a = 20, b = 22, result = 0;
    rt.far_call(0x1000, 0x0203, {&a, &b, &result});
    log.events.push_back("sum " + std::to_string(result));
    // Nothing is registered at this offset, so the call fails with 5, though the segment is the
    // one used above.
    log.trapped = rt.trap([&] { rt.far_call(0x1000, 0x0999, {&a}); });
  });
  boot();
  // The machine exists only after boot(), so entries are registered between that and exec. The
  // arguments are pointers to the caller's integers, and writing through the last one hands back
  // 20 + 22 = 42.
  hm->machine().register_far(
      0x1000, 0x0203, [](std::span<int16_t* const> args) { *args.back() = int16_t(*args[0] + *args[1]); });
  hm->machine().exec("C:PROGA.EXE", "");
  EXPECT_EQ(log.events, (std::vector<std::string>{"sum 42"}));
  EXPECT_EQ(log.trapped, 5);
}

TEST_F(Programs, PokeOutsideByteRangeIsIllegalFunctionCall) {
  add("PROGA", [](plat::Runtime& rt, Log& log, Scripted&) {
    log.trapped = rt.trap([&] { rt.poke(0x2000, 0, 256); });
    EXPECT_EQ(rt.trap([&] { rt.poke(0x2000, 0, -1); }), 5);
    // 255 is the largest byte, and a trap result of 0 means that no error was raised.
    EXPECT_EQ(rt.trap([&] { rt.poke(0x2000, 0, 255); }), 0);
  });
  boot();
  hm->machine().exec("C:PROGA.EXE", "");
  EXPECT_EQ(log.trapped, 5);
}

// The one scripted key answers the first wait. The second throws ScriptExhausted, which goes past
// on_error, as no "trap" is logged, and out of exec to the test.
TEST_F(Programs, UsedUpScriptUnwindsOutOfExec) {
  add("PROGA", [](plat::Runtime& rt, Log& log, Scripted&) {
    log.events.push_back(rt.wait_key());
    rt.wait_key();
  });
  boot("x");
  EXPECT_THROW(hm->machine().exec("C:PROGA.EXE", ""), plat::ScriptExhausted);
  EXPECT_EQ(log.events, (std::vector<std::string>{"x"}));
}

}  // namespace

namespace stopped_rewrites {

// A program stopped by an error has its half-written rewrites dropped; one
// that ends or transfers has its files closed, as DOS closes them.
TEST_F(Programs, AProgramStoppedByAnErrorKeepsTheOldFileOneThatEndsWritesIt) {
  add("ERRS", [](plat::Runtime& rt, Log&, Scripted&) {
    rt.open(1, "C:STATUS.TXT", plat::FileMode::output);
    rt.write_line(1, "half");
    // File 1 is still open with "half" written when this error stops the program. The handler only
    // logs it, as no on_err is given.
    rt.open(2, "C:MISSING.TXT", plat::FileMode::input);  // 53 stops the program
  });
  add("ENDS", [](plat::Runtime& rt, Log&, Scripted&) {
    rt.open(1, "C:STATUS.TXT", plat::FileMode::output);
    rt.write_line(1, "whole");
    rt.end(0);
  });
  boot();
  // Written after boot(), which makes the disk. ERRS has to run first: once ENDS has replaced the
  // file, there would be no old bytes to find.
  hm->dos().write_all("C:STATUS.TXT", std::vector<uint8_t>{'o', 'l', 'd'});
  hm->machine().exec("C:ERRS.EXE", "");
  EXPECT_EQ(hm->dos().read_all("C:STATUS.TXT"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  hm->machine().exec("C:ENDS.EXE", "");
  EXPECT_EQ(hm->dos().read_all("C:STATUS.TXT"), (std::vector<uint8_t>{'w', 'h', 'o', 'l', 'e', '\r', '\n'}));
}

}  // namespace stopped_rewrites
