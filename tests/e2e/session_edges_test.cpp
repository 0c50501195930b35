// A bookkeeper's company at the edges of a session, through the real
// programs: two sessions on one machine folder, at once and one after the
// other, a save whose files fail once its record is on the disk, a data
// disk that holds an earlier session's unfinished work but cannot be
// written, and a company file that is a link out of the machine folder.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "common/status_file.h"
#include "e2e/receiving_machine.h"
#include "launcher/launcher.h"
#include "platform/headless.h"
#include "platform/host_files.h"
#include "platform/machine_folder.h"
#include "platform/redo_log.h"
#include "platform/runtime.h"
#include "support/host_refusal.h"
#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;
using e2e_test::company;
using e2e_test::company_and_dates;
using test_support::read_text;
using test_support::write_text;

// General journal entries of `amounts` (cents as typed), one after the
// other in one visit to command 14.
std::string journal_entries(const std::vector<std::string>& amounts) {
  std::string k = company_and_dates() + "14<Enter>1<Enter>";
  for (const std::string& a : amounts)
    k += "1300<Enter>" + a + "<Enter>2100<Enter>" + a + "-<Enter><Enter>Count<Enter><Enter>Y<Enter>";
  return k + "<F1>";
}

// The words of the first screen a session showed, its lines joined as they
// were wrapped: a notice's sentences read whole.
std::string first_screen_words(const std::string& screens) {
  std::string words;
  for (const char c : screens.substr(0, screens.find("--- screen 2")))
    if (!std::isspace(static_cast<unsigned char>(c)) || (!words.empty() && words.back() != ' '))
      words += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
  return words;
}

class SessionEdges : public test_support::InvctlSessionTest {
 protected:
  SessionEdges() : InvctlSessionTest("invctl-session-edges-") {
    e2e_test::install_receiving_machine(machine_, programs_);
  }

  // The journal entries the company's status file counts.
  int journal_entries_kept() {
    plat::HeadlessMachine hm(programs_, {}, {}, machine_);
    plat::Runtime rt(hm.machine(), "CHECK");
    const int n = int(common::read_status_file(rt, company).cell(common::status_cell::journal_entry_count));
    rt.close_all();
    return n;
  }

  // One session run in this process with faults armed on drive C once the
  // launcher has started; every screen at a key wait.
  std::string run_here(const std::string& keys, const std::function<void(plat::DriveFaults&)>& arm) {
    plat::HeadlessMachine hm(programs_, keys, {}, machine_);
    std::string screens;
    hm.machine().keyboard().set_before_wait([&] { screens += hm.screen() + "\n"; });
    arm(hm.dos().drive('C')->faults);
    launcher::Launcher launcher(hm.machine());
    try {
      launcher.run({});
    } catch (const plat::ScriptExhausted&) {
    }
    return screens;
  }

  // Starts invctl headless on the machine folder; its pid. Its screens go to
  // `screens`, its stderr to `errors`.
  pid_t start(const fs::path& keys, const fs::path& screens, const fs::path& errors) {
    return test_support::spawn_invctl(
        {"--machine", machine_.string(), "--keys", keys.string(), "--screens", screens.string()}, errors);
  }

  const plat::ProgramTable programs_ = app::make_program_table();
};

// The twelve journal entries each session of the tests below types.
std::vector<std::string> twelve_amounts() {
  std::vector<std::string> amounts;
  for (int cents = 10; cents < 22; ++cents) amounts.push_back(std::to_string(cents));
  return amounts;
}

// Two sessions at once on one machine folder: while the first waits at a
// key wait with the folder in hand (its keys come from a pipe the test
// holds open), the second is refused with one line naming the folder,
// before it shows or writes anything; then the first gets its keys and
// keeps every entry. Each run's first session takes the folder again: the
// lock is gone with the session that held it.
TEST_F(SessionEdges, OfTwoSessionsAtOnceTheSecondIsRefusedAndTheFirstKeepsEveryEntry) {
  const std::vector<std::string> amounts = twelve_amounts();
  const std::string keys = journal_entries(amounts);
  const int before = journal_entries_kept();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    for (const char* f : {"screens-a.txt", "screens-b.txt", "keys-a"}) fs::remove(dir_ / f);
    // Opened for reading and writing, the pipe waits for no other end; the
    // first session reads it until the test closes it, and nothing else
    // has it open.
    ASSERT_EQ(::mkfifo((dir_ / "keys-a").c_str(), 0600), 0);
    const int keys_a = ::open((dir_ / "keys-a").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(keys_a, 0);
    const pid_t a = start(dir_ / "keys-a", dir_ / "screens-a.txt", dir_ / "errors-a.txt");
    // Its first screen is written once it holds the folder; then it waits
    // for a key that only the test can give.
    if (!test_support::wait_for_file(dir_ / "screens-a.txt",
                                     [](const std::string& s) { return !s.empty(); })) {
      ::close(keys_a);
      ::kill(a, SIGKILL);
      ::waitpid(a, nullptr, 0);
      FAIL() << "the first session never showed a screen: " << read_text(dir_ / "errors-a.txt");
    }

    write_text(dir_ / "keys-b", keys);
    int status_b = 0;
    ::waitpid(start(dir_ / "keys-b", dir_ / "screens-b.txt", dir_ / "errors-b.txt"), &status_b, 0);
    EXPECT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 2) << "the second session is refused";
    const std::string refusal = read_text(dir_ / "errors-b.txt");
    EXPECT_NE(refusal.find(machine_.string() + " is in use by another invctl session"), std::string::npos)
        << refusal;
    EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 1) << refusal;
    EXPECT_FALSE(fs::exists(dir_ / "screens-b.txt")) << "the refused session showed and wrote nothing";

    // The first session's keys, in one line: they are all there at once,
    // as a script's are.
    const std::string line = keys + "\n";
    EXPECT_EQ(::write(keys_a, line.data(), line.size()), ssize_t(line.size()));
    ::close(keys_a);
    int status_a = 0;
    ::waitpid(a, &status_a, 0);
    EXPECT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0) << read_text(dir_ / "errors-a.txt");
    const std::string screens = read_text(dir_ / "screens-a.txt");
    ASSERT_EQ(screens.find("Error"), std::string::npos) << screens;
    EXPECT_EQ(journal_entries_kept(), before + (run + 1) * int(amounts.size()));
  }
}

// Two sessions one after the other on one machine folder: both run, and
// every entry of both is kept.
TEST_F(SessionEdges, TwoSessionsOneAfterTheOtherBothRunAndKeepEveryEntry) {
  const std::vector<std::string> amounts = twelve_amounts();
  const int before = journal_entries_kept();
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE("session " + std::to_string(s));
    const std::string screens = session(journal_entries(amounts));
    EXPECT_EQ(screens.find("Error"), std::string::npos) << screens;
  }
  EXPECT_EQ(journal_entries_kept(), before + 2 * int(amounts.size()));
}

// A save whose record is on the disk but whose files then fail to be
// written (the disk filled up between the two) is shown saved, never
// failed, and is there once after the next start, whether the disk has
// room again at once or only after the session; a later entry that the
// full disk refuses is shown failed and is not there.
TEST_F(SessionEdges, ASaveWhoseFilesFailAfterItsRecordIsShownSavedAndKeptOnce) {
  struct Case {
    const char* what;
    bool stays_full;
  };
  int expected = journal_entries_kept();
  for (const Case c : {Case{"room again at once", false}, Case{"full until the session ends", true}}) {
    SCOPED_TRACE(c.what);
    const std::string screens = run_here(journal_entries({"20", "21"}), [&](plat::DriveFaults& f) {
      f.fail_apply = plat::err::disk_full;
      f.fail_apply_always = c.stays_full;
    });
    EXPECT_EQ(screens.find("Terminal error"), std::string::npos) << screens;
    const std::size_t first_saved = screens.find("OK? (Y/N) Y");
    ASSERT_NE(first_saved, std::string::npos) << screens;
    const std::size_t full = screens.find("Error: Disk Capacity Exceeded");
    if (c.stays_full) {
      // The entry after it is refused, on its own screen: the disk cannot
      // take it, and nothing stale of the first was read meanwhile.
      EXPECT_NE(full, std::string::npos) << screens;
      EXPECT_GT(full, first_saved) << screens;
      EXPECT_EQ(screens.find(".21"), std::string::npos) << screens;
      expected += 1;
    } else {
      EXPECT_EQ(full, std::string::npos) << screens;
      EXPECT_NE(screens.find(".21"), std::string::npos) << screens;
      expected += 2;
    }
    EXPECT_EQ(journal_entries_kept(), expected);
    EXPECT_FALSE(fs::exists(machine_ / "C" / std::string(plat::redo_log_name)));
  }
}

// An earlier session killed with a saved entry still in its log, then the
// drive one that cannot be written: read-only in machine.cfg, a folder of
// another user's, a read-only mount. The next session leaves every byte of
// the drive as it is and says why on the screen before anything else,
// naming the drive and what to do (and on standard error, for a log); once
// the drive can be written, the entry is there, once.
TEST_F(SessionEdges, UnfinishedWorkOnADriveThatCannotBeWrittenWaitsAndIsSaidSo) {
  struct Refusal {
    const char* what;
    const char* said;  // the reason the notice gives
    bool in_settings;  // read-only in machine.cfg, else the host's
    std::function<bool(const fs::path& c)> apply;
  };
  const std::vector<Refusal> refusals = {
      {"read-only in machine.cfg", "marked read-only in machine.cfg", true, nullptr},
      {"another user's folder", "this user may not write its folder", false,
       [](const fs::path& c) { return test_support::as_other_user(c); }},
      {"a read-only mount", "mounted read-only", false, test_support::mount_read_only},
  };
  const std::string settings = read_text(machine_ / "machine.cfg");
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    const int before = journal_entries_kept();
    {
      plat::HeadlessMachine hm(programs_, journal_entries({"30"}), {}, machine_);
      hm.dos().stop_commit_at(2);  // the entry's record on the disk, nothing applied: then the kill
      launcher::Launcher launcher(hm.machine());
      EXPECT_THROW(launcher.run({}), plat::CommitStopped);
    }
    ASSERT_TRUE(fs::exists(machine_ / "C" / std::string(plat::redo_log_name)));
    if (refusal.in_settings) {
      std::string read_only = settings;
      const std::size_t line = read_only.find("drive C");
      ASSERT_NE(line, std::string::npos) << settings;
      read_only.insert(read_only.find('\n', line), " read-only");
      write_text(machine_ / "machine.cfg", read_only);
    }
    std::map<std::string, std::string> drive_before;
    for (const auto& e : fs::directory_iterator(machine_ / "C"))
      drive_before[e.path().filename().string()] = read_text(e.path());

    // A key for the notice, then what the user would type.
    write_text(dir_ / "refused.keys", "<Enter>" + journal_entries({"31"}));
    const int rc = test_support::refused_invctl(machine_, dir_ / "refused.keys", dir_ / "refused", [&] {
      return refusal.apply ? refusal.apply(machine_ / "C") : true;
    });
    ::chmod((machine_ / "C").c_str(), 0755);
    ASSERT_NE(rc, 99) << "the host would not refuse";
    const std::string screens = read_text(dir_ / "refused.screens");
    const std::string first = first_screen_words(screens);
    EXPECT_NE(first.find("Drive C: (" + (machine_ / "C").string()), std::string::npos) << first;
    EXPECT_NE(first.find("holds unfinished work"), std::string::npos) << first;
    EXPECT_NE(first.find(refusal.said), std::string::npos) << first;
    EXPECT_NE(first.find("start invctl again"), std::string::npos) << first;
    const std::string errors = read_text(dir_ / "refused.stderr");
    EXPECT_NE(errors.find("Drive C:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("holds unfinished work"), std::string::npos) << errors;
    std::map<std::string, std::string> drive_after;
    for (const auto& e : fs::directory_iterator(machine_ / "C"))
      drive_after[e.path().filename().string()] = read_text(e.path());
    EXPECT_TRUE(drive_after == drive_before) << "the drive is left byte for byte";

    write_text(machine_ / "machine.cfg", settings);
    session(company_and_dates() + "14<Enter>1<Enter><F1>");
    EXPECT_EQ(journal_entries_kept(), before + 1);
    EXPECT_FALSE(fs::exists(machine_ / "C" / std::string(plat::redo_log_name)));
  }
}

// An earlier session killed with a saved entry in its log, then the
// company's journal made one this user may only read (a backup restored
// with the wrong owner): the next session cannot finish the work, says so
// on the screen before the launcher's own boot error, and changes nothing;
// once the file can be written again, the entry is there, once.
TEST_F(SessionEdges, UnfinishedWorkThatCannotBeWrittenAtTheStartIsSaidSo) {
  const int before = journal_entries_kept();
  {
    plat::HeadlessMachine hm(programs_, journal_entries({"30"}), {}, machine_);
    hm.dos().stop_commit_at(2);  // the entry's record on the disk, nothing applied: then the kill
    launcher::Launcher launcher(hm.machine());
    EXPECT_THROW(launcher.run({}), plat::CommitStopped);
  }
  const fs::path c = machine_ / "C";
  const fs::path journal = c / "I-ACME01.J";
  std::map<std::string, std::string> drive_before;
  for (const auto& e : fs::directory_iterator(c))
    drive_before[e.path().filename().string()] = read_text(e.path());
  write_text(dir_ / "start.keys", "<Enter>" + journal_entries({"31"}));
  const int rc = test_support::refused_invctl(machine_, dir_ / "start.keys", dir_ / "start", [&] {
    // The folder and every other file are this user's to write; the
    // journal is not.
    if (::geteuid() != 0) return ::chmod(journal.c_str(), 0444) == 0;
    for (const auto& e : fs::directory_iterator(c)) ::chmod(e.path().c_str(), 0666);
    ::chmod(c.c_str(), 0777);
    ::chmod(machine_.c_str(), 0777);
    ::chmod(journal.c_str(), 0644);
    return ::setgroups(0, nullptr) == 0 &&
           ::setresgid(test_support::nobody, test_support::nobody, test_support::nobody) == 0 &&
           ::setresuid(test_support::nobody, test_support::nobody, test_support::nobody) == 0;
  });
  ::chmod(journal.c_str(), 0644);
  ASSERT_NE(rc, 99);
  const std::string screens = read_text(dir_ / "start.screens");
  const std::string first = first_screen_words(screens);
  EXPECT_NE(first.find("Drive C: ("), std::string::npos) << first;
  EXPECT_NE(first.find("could not be written"), std::string::npos) << first;
  EXPECT_NE(first.find("may not be written by this user"), std::string::npos) << first;
  EXPECT_NE(first.find("start invctl again"), std::string::npos) << first;
  EXPECT_NE(read_text(dir_ / "start.stdout").find("ZEB BOOT ERROR"), std::string::npos)
      << "the launcher's own boot error follows";
  std::map<std::string, std::string> drive_after;
  for (const auto& e : fs::directory_iterator(c))
    drive_after[e.path().filename().string()] = read_text(e.path());
  EXPECT_TRUE(drive_after == drive_before) << "the drive is left byte for byte";

  session(company_and_dates() + "14<Enter>1<Enter><F1>");
  EXPECT_EQ(journal_entries_kept(), before + 1);
  EXPECT_FALSE(fs::exists(c / std::string(plat::redo_log_name)));
}

// A log of two documents written to their file, then damaged before the
// point it was written to (a bad disk, a copy of the folder taken while the
// session ran): the next session writes none of it, so nothing is taken
// back, keeps it aside, and says so on the screen before anything else.
TEST_F(SessionEdges, ADamagedLogIsKeptAsideAndSaidSoWithNothingTakenBack) {
  const fs::path c = machine_ / "C";
  {
    plat::Dos dos;
    plat::Drive d;
    d.letter = 'C';
    d.folder = c;
    dos.add_drive(d);
    dos.set_current_drive('C');
    dos.defer_flushes(true);
    for (const char* text : {"first\r\n", "second\r\n"}) {
      dos.begin_group();
      dos.open(1, "NOTES.TXT", plat::FileMode::append);
      dos.write_text(1, text, false);
      dos.close(1);
      dos.commit_group();
    }
    dos.stop_as_killed();  // the log stays, both records written to the file
  }
  const fs::path log = c / std::string(plat::redo_log_name);
  ASSERT_TRUE(fs::exists(log));
  std::string bytes = read_text(log);
  bytes[bytes.size() / 4] = char(bytes[bytes.size() / 4] ^ 0x55);  // inside the first record
  write_text(log, bytes);

  const std::string screens = session("<Enter>" + company_and_dates());
  const std::string first = first_screen_words(screens);
  EXPECT_NE(first.find("Drive C: ("), std::string::npos) << first;
  EXPECT_NE(first.find("found damaged"), std::string::npos) << first;
  EXPECT_NE(first.find("no company file was taken back"), std::string::npos) << first;
  EXPECT_EQ(read_text(c / "NOTES.TXT"), "first\r\nsecond\r\n") << "the file was taken back";
  EXPECT_FALSE(fs::exists(log));
  EXPECT_TRUE(fs::exists(c / "~GROUP.~damaged")) << "the damaged log is not kept aside";
}

// A company's journal that is a link to a file outside the machine folder
// is refused as a damaged file: the entry is not taken, and nothing is
// written outside.
TEST_F(SessionEdges, AJournalThatLinksOutOfTheMachineFolderIsRefusedAndNothingIsWrittenOutside) {
  const fs::path journal = machine_ / "C" / "I-ACME01.J";
  const fs::path outside = dir_ / "elsewhere.J";
  fs::copy_file(journal, outside);
  const std::string outside_before = read_text(outside);
  fs::remove(journal);
  fs::create_symlink(outside, journal);
  const std::string screens = session(journal_entries({"40"}));
  EXPECT_NE(screens.find("Terminal error  75"), std::string::npos) << screens;
  EXPECT_EQ(read_text(outside), outside_before);
  EXPECT_TRUE(fs::is_symlink(journal));
}

// The commits of a run that answers nothing on the way (Post Ledger's three
// programs and the trial balance) are kept for the next answer and reach
// the disk together: one record (the files placed beside it, the log, the
// folder), then each file the run wrote once and the folder twice (before
// and after the log goes) -- never a flush per commit. The run leaves every
// company file and report byte as a run that flushes at every commit does.
TEST_F(SessionEdges, APostingRunFlushesEachFileOnceAndWritesTheSameBytes) {
  // A receipt gives the posting something to post.
  run_here(company_and_dates() + "12<Enter>1<Enter><Enter><Enter><Enter><Enter>2<Enter><Enter>Y<Enter>" +
               "INV-77<Enter><Enter><Enter><Enter><Enter><Enter>4<Enter>2<Enter><Enter><Enter><Enter>" +
               "<F1><Enter>12.50<Enter><Enter><Enter><Enter>Y<Enter><F1>",
           [](plat::DriveFaults&) {});
  const fs::path copy = dir_ / "copy";
  fs::copy(machine_, copy, fs::copy_options::recursive);
  const std::string posting = company_and_dates() +
                              "6<Enter>3<Enter>5<Enter>31<Enter>33<Enter>1<Enter><Enter>" +
                              std::string(20, ' ');
  const auto files_of = [](const fs::path& machine) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(machine / "C"))
      if (e.path().filename().string().starts_with("I-"))
        out[e.path().filename().string()] = read_text(e.path());
    return out;
  };
  const auto run = [&](const fs::path& machine, bool keep) {
    plat::MachineSettings settings;
    std::string problem;
    EXPECT_TRUE(plat::load_machine_settings(machine, settings, problem)) << problem;
    settings.keep_commits_for_answer = keep;
    const uint64_t before = plat::host::flushes();
    {
      plat::HeadlessMachine hm(programs_, posting, settings, machine);
      launcher::Launcher launcher(hm.machine());
      try {
        launcher.run({});
      } catch (const plat::ScriptExhausted&) {
      }
    }
    return plat::host::flushes() - before;
  };
  const auto before = files_of(machine_);
  const uint64_t kept = run(machine_, true);
  const uint64_t each = run(copy, false);
  const auto ours = files_of(machine_);
  uint64_t written = 0;
  for (const auto& [name, bytes] : ours)
    written += before.contains(name) && before.at(name) == bytes ? 0u : 1u;
  EXPECT_LE(kept, written + 4) << written << " files written; a run that flushes at every commit flushed "
                               << each << " times";
  EXPECT_NE(ours.at("I-ACME01.RPT").find("Trial Balance"), std::string::npos);
  EXPECT_TRUE(ours == files_of(copy)) << "the same bytes, file for file";
}

}  // namespace
