// Documents at the edges of the file layer: open files across group ends and
// the commits kept for the answer, files moved outside a group, a drive
// whose log could not be finished, a group over two drives whose folders are
// missing for a while, reached through a link or one folder, a link out of
// a drive renamed, disks that fill up, and the answer on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drive_folders.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/redo_log.h"
#include "platform/runtime.h"
#include "small_disk.h"
#include "support/error_of.h"
#include "support/host_needs.h"

namespace {

using plat::FileMode;
using test_support::error_of;
using testutil::bytes_of;
using testutil::dos_on;
using testutil::Folder;
using testutil::on_small_disk;
using testutil::slurp;
using testutil::spit;
namespace fs = std::filesystem;

const std::string log_name(plat::redo_log_name);

class CommitEdgesTest : public testutil::DriveFolders {
 protected:
  void save(const std::string& path, const std::string& text) {
    dos->begin_group();
    dos->write_all(path, bytes_of(text));
    dos->commit_group();
  }
  std::string text(const std::string& name) {
    const auto b = dos->read_all(name);
    return std::string(b.begin(), b.end());
  }
};

// ---- open files across group ends ----

// A journal open for appending across an inner group that is abandoned: the
// lines written after it follow the lines before it, with nothing between.
TEST_F(CommitEdgesTest, LinesAppendedAfterAnAbandonedInnerGroupFollowTheLinesBeforeIt) {
  spit(file('C', "I-ACME.J"), "a\r\n");
  mount();
  dos->open(1, "I-ACME.J", FileMode::append);
  dos->begin_group();
  dos->write_text(1, "b");
  dos->begin_group();
  dos->write_text(1, "dropped");
  dos->abandon_group();
  dos->write_text(1, "c");
  dos->close(1);
  dos->commit_group();
  EXPECT_EQ(slurp(file('C', "I-ACME.J")), "a\r\nb\r\nc\r\n");
}

// Lines appended outside a group while a commit is kept for the answer, the
// commits made durable between two of them (as before a key wait): every
// line reaches the file, in order.
TEST_F(CommitEdgesTest, LinesAppendedAcrossMakingKeptCommitsDurableAreAllKept) {
  spit(file('C', "I-ACME.J"), "a\r\n");
  mount();
  dos->keep_commits_for_answer(true);
  save("C:I-ACME.S", "saved\r\n");
  dos->open(1, "I-ACME.J", FileMode::append);
  dos->write_text(1, "b");
  dos->make_commits_durable();
  dos->write_text(1, "c");
  dos->close(1);
  dos.reset();
  EXPECT_EQ(slurp(file('C', "I-ACME.J")), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(slurp(file('C', "I-ACME.S")), "saved\r\n");
}

// ---- renames outside a group while commits are kept ----

// Files moved outside a group while a commit is kept for the answer: made
// durable, killed after some of the files were written and before the log
// went, the next start (and one after a replay killed in turn) finds each
// file with its own bytes. A file is moved outside a group by a rename, and
// by the close of a rewrite begun before the commit.
TEST_F(CommitEdgesTest, FilesMovedOutsideAGroupWhileCommitsAreKeptSurviveAKillAndAReplay) {
  struct Case {
    const char* what;
    std::function<void()> before;  // before the document
    std::function<void()> after;   // after it, outside a group
    Folder saved;                  // the files as they must be found
  };
  const std::string old_list = "old list, longer than the new one";
  const std::string report = "the report, first version\r\n";
  const std::vector<Case> cases = {
      {"a rename, and the old name written anew", [] {},
       [&] {
         dos->rename("I-ACME.L", "I#ACME.L");
         dos->write_all("I-ACME.L", bytes_of("new list"));
       },
       Folder{{"I#ACME.L", old_list}, {"I-ACME.L", "new list"}}},
      {"a rewrite closed and begun again",
       [&] {
         dos->open(1, "I-ACME.T", FileMode::output);
         dos->write_text(1, "the report, first version");
       },
       [&] {
         dos->close(1);
         dos->open(1, "I-ACME.T", FileMode::output);
         dos->write_text(1, "second, never finished");
       },
       Folder{{"I-ACME.L", old_list}, {"I-ACME.T", report}}},
  };
  for (const Case& c : cases) {
    for (int step = 3;; ++step) {
      SCOPED_TRACE(std::string(c.what) + ", step " + std::to_string(step));
      restore('C', Folder{{"I-ACME.L", old_list}, {"I-ACME.T", "old report\r\n"}});
      mount();
      dos->keep_commits_for_answer(true);
      c.before();
      save("C:I-ACME.S", "saved\r\n");
      c.after();
      dos->stop_commit_at(step);
      try {
        dos->make_commits_durable();
        break;
      } catch (const plat::CommitStopped&) {
      }
      dos.reset();
      const Folder killed = snapshot();
      for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "the log replayed again");
        if (start == 1) restore('C', killed);
        mount();
        dos.reset();
        for (const auto& [name, bytes] : c.saved) EXPECT_EQ(slurp(file('C', name)), bytes) << name;
        EXPECT_EQ(slurp(file('C', "I-ACME.S")), "saved\r\n");
      }
    }
  }
}

// ---- a commit kept while its drive's log could not be finished ----

// While the files of a saved document cannot be written (the disk stays
// full), a later document on the drive is refused at its commit, as without
// commits kept for the answer; it is never answered as saved and then lost.
TEST_F(CommitEdgesTest, ADocumentKeptWhileItsDrivesLogCannotBeFinishedIsNotLost) {
  spit(file('C', "I-ACME.S"), "status 0\r\n");
  mount();
  dos->keep_commits_for_answer(true);
  dos->drive('C')->faults.fail_apply = plat::err::disk_full;
  dos->drive('C')->faults.fail_apply_always = true;
  save("C:I-ACME.S", "first\r\n");
  dos->make_commits_durable();  // saved: the record is on the disk
  dos->begin_group();
  const int code = error_of([&] {
    dos->write_all("C:I-ACME.X", bytes_of("second\r\n"));
    dos->commit_group();
  });
  if (code != 0) dos->abandon_group();
  dos.reset();  // the session ends
  mount();      // the disk has room again
  EXPECT_EQ(slurp(file('C', "I-ACME.S")), "first\r\n");
  if (code == 0) {
    ASSERT_TRUE(fs::exists(file('C', "I-ACME.X"))) << "the second document was answered saved and is lost";
    EXPECT_EQ(slurp(file('C', "I-ACME.X")), "second\r\n");
  }
}

// A log whose replay at the mount stops at its first record (a file there
// cannot be written): a file that a later record of it writes is deleted
// outside a group meanwhile; once the log can be finished, the file stays
// deleted, as the program left it.
TEST_F(CommitEdgesTest, AFileDeletedWhileTheLogCannotBeReplayedStaysDeleted) {
  spit(file('C', "I-ACME.A"), "a 0\r\n");
  spit(file('C', "I-ACME.X"), "x 0\r\n");
  mount();
  dos->defer_flushes(true);
  save("I-ACME.A", "a 1\r\n");
  save("I-ACME.X", "x 1\r\n");
  dos->stop_as_killed();
  // The first record's file cannot be written at the next start.
  fs::remove(file('C', "I-ACME.A"));
  fs::create_directory(file('C', "I-ACME.A"));
  mount();
  ASSERT_TRUE(fs::exists(file('C', log_name))) << "the replay did not stop";
  const int code = error_of([&] { dos->remove("I-ACME.X"); });
  SCOPED_TRACE("the delete gave " + std::to_string(code));
  dos.reset();
  fs::remove(file('C', "I-ACME.A"));
  mount();
  dos.reset();
  if (code == 0) {
    EXPECT_FALSE(fs::exists(file('C', "I-ACME.X"))) << "a file deleted came back";
  }
}

// ---- a group over two drives ----

class TwoDriveEdgesTest : public CommitEdgesTest {
 protected:
  void lay_out() {
    spit(file('C', "I-ACME.S"), "mark 0\r\n");
    spit(file('D', "G-ACME.S"), "count 0\r\n");
  }
  void transfer() {
    dos->begin_group();
    dos->write_all("D:G-ACME.S", bytes_of("count 1\r\n"));
    dos->write_all("C:I-ACME.S", bytes_of("mark 1\r\n"));
  }
  // Both drives as before the transfer, or both as after it.
  void expect_whole() {
    const std::string c = slurp(file('C', "I-ACME.S"));
    const std::string d = slurp(file('D', "G-ACME.S"));
    EXPECT_TRUE((c == "mark 0\r\n" && d == "count 0\r\n") || (c == "mark 1\r\n" && d == "count 1\r\n"))
        << "C: " << c << " D: " << d;
  }
};

// Killed once both records are on the disk, the next start finds one drive's
// folder missing (a disk not in its drive); started again with both, the
// transfer is on both drives.
TEST_F(TwoDriveEdgesTest, AGroupKilledWhileOneDrivesFolderIsMissingIsWholeWhenItComesBack) {
  for (const char missing : {'C', 'D'}) {
    SCOPED_TRACE(std::string("missing ") + missing);
    restore('C', {});
    restore('D', {});
    lay_out();
    mount("CD");
    transfer();
    ASSERT_FALSE(commit_killed_at(4));  // both records on the disk, nothing applied
    const fs::path away = tmp.path() / "away";
    fs::rename(folder(missing), away);
    mount(missing == 'C' ? "D" : "C");
    dos.reset();
    fs::rename(away, folder(missing));
    mount("CD");
    dos.reset();
    expect_whole();
    EXPECT_EQ(slurp(file('C', "I-ACME.S")), "mark 1\r\n");
  }
}

// The first drive's folder reached through a link (a machine folder that
// names it by another path): killed once both records are on the disk,
// started with the first drive alone and then with both, the transfer is
// on both drives.
TEST_F(TwoDriveEdgesTest, AGroupWhoseFirstDriveIsReachedThroughALinkIsWholeAfterAKill) {
  const fs::path real = tmp.path() / "disks" / "first" / "C";
  fs::remove_all(folder('C'));
  fs::create_directories(real);
  fs::create_directory_symlink(real, folder('C'));
  lay_out();
  mount("CD");
  transfer();
  ASSERT_FALSE(commit_killed_at(4));
  mount("C");
  mount("D");
  dos.reset();
  expect_whole();
  EXPECT_EQ(slurp(file('C', "I-ACME.S")), "mark 1\r\n");
}

// Two letters for one folder (as B: stood for A: on a machine with one
// disk drive): a group written through both is whole after a kill once
// its records are on the disk.
TEST_F(TwoDriveEdgesTest, AGroupThroughTwoLettersOfOneFolderIsWholeAfterAKill) {
  lay_out();
  mount_letters_on_one_folder("CE");
  dos->begin_group();
  dos->write_all("E:I-ACME.X", bytes_of("from E\r\n"));
  dos->write_all("C:I-ACME.S", bytes_of("mark 1\r\n"));
  ASSERT_FALSE(commit_killed_at(4));
  mount("C");
  dos.reset();
  const std::string c = slurp(file('C', "I-ACME.S"));
  const bool has_x = fs::exists(file('C', "I-ACME.X"));
  EXPECT_TRUE((c == "mark 0\r\n" && !has_x) || (c == "mark 1\r\n" && has_x)) << c << " X there: " << has_x;
}

// Two letters for one folder read the same bytes whatever state the
// folder's log is in: a commit kept for the answer through one letter, and
// a commit whose files could not be written after its record reached the
// disk (read through the other letter it is the document as saved, or an
// error, never the bytes from before it).
TEST_F(TwoDriveEdgesTest, TwoLettersOfOneFolderReadTheSameBytesWhateverItsLogHolds) {
  struct Case {
    const char* what;
    bool kept;         // kept for the answer, not yet durable
    bool apply_fails;  // the record on the disk, its file not written
  };
  for (const Case& c : {Case{"a commit kept for the answer", true, false},
                        Case{"a commit whose file could not be written", false, true}}) {
    SCOPED_TRACE(c.what);
    spit(file('C', "I-ACME.S"), "mark 0\r\n");
    mount_letters_on_one_folder("CE");
    dos->keep_commits_for_answer(c.kept);
    if (c.apply_fails) dos->drive('C')->faults.fail_apply = plat::err::disk_full;
    dos->begin_group();
    dos->write_all("C:I-ACME.S", bytes_of("mark 1\r\n"));
    dos->commit_group();
    std::string through_e;
    const int code = error_of([&] { through_e = text("E:I-ACME.S"); });
    EXPECT_TRUE(code != 0 || through_e == "mark 1\r\n") << "read through E: " << through_e;
    EXPECT_EQ(text("C:I-ACME.S"), "mark 1\r\n");
    dos.reset();
    EXPECT_EQ(slurp(file('C', "I-ACME.S")), "mark 1\r\n");
    EXPECT_FALSE(fs::exists(file('C', log_name)));
  }
}

// The states a drive's log goes through, as platform/commit_state.h names
// them: kept for the answer, pending once made durable while a program
// runs, unfinished when its files could not be written, none after the
// checkpoint.
TEST_F(CommitEdgesTest, ADrivesLogGoesThroughTheStatesTheRulesName) {
  using plat::LogState;
  spit(file('C', "I-ACME.S"), "mark 0\r\n");
  mount();
  EXPECT_EQ(dos->log_state('C'), LogState::none);
  dos->keep_commits_for_answer(true);
  save("C:I-ACME.S", "mark 1\r\n");
  EXPECT_EQ(dos->log_state('C'), LogState::kept);
  dos->make_commits_durable();
  EXPECT_EQ(dos->log_state('C'), LogState::pending);
  dos->keep_commits_for_answer(false);
  dos->defer_flushes(false);
  EXPECT_EQ(dos->log_state('C'), LogState::none);
  dos->drive('C')->faults.fail_apply = plat::err::disk_full;
  save("C:I-ACME.S", "mark 2\r\n");
  EXPECT_EQ(dos->log_state('C'), LogState::unfinished);
  EXPECT_EQ(text("C:I-ACME.S"), "mark 2\r\n");  // written again when read
  EXPECT_EQ(dos->log_state('C'), LogState::none);
  dos.reset();
  spit(file('C', log_name), "not a log at all, but a log it is");
  plat::DriveFaults read_only;
  read_only.write_protected = true;
  mount("C", read_only);
  EXPECT_EQ(dos->log_state('C'), LogState::held_back);
}

// ---- links ----

// A company file that is a link leading out of the drive, renamed in a
// group: the rest of the drive stays readable, now and after the next start.
TEST_F(CommitEdgesTest, ALinkOutOfTheDriveRenamedInAGroupLeavesTheRestOfTheDriveReadable) {
  spit(tmp.path() / "outside.dat", "not the company's");
  spit(file('C', "I-ACME.S"), "status\r\n");
  fs::create_symlink(tmp.path() / "outside.dat", file('C', "I-ACME.J"));
  mount();
  dos->begin_group();
  // The rename may be refused at once, or the commit.
  const int code = error_of([&] {
    dos->rename("I-ACME.J", "I-OLD.J");
    dos->commit_group();
  });
  if (code != 0) dos->abandon_group();
  SCOPED_TRACE("the rename and commit gave " + std::to_string(code));
  EXPECT_EQ(error_of([&] { text("I-ACME.S"); }), 0);
  mount();
  EXPECT_EQ(error_of([&] { text("I-ACME.S"); }), 0);
  EXPECT_EQ(slurp(tmp.path() / "outside.dat"), "not the company's");
}

// ---- commits kept for the answer on a disk that fills up ----

// Each document a commit answered as saved is on the disk after the
// session, when the disk fills up before the commits kept for the answer
// are made durable: by documents kept on two drives of one disk, by a write
// outside a group, or by a later document that moves files and is refused.
TEST(KeptCommitDiskTest, EveryDocumentAnsweredSavedIsOnTheDiskAfterTheSession) {
  testutil::TempFolder tmp;
  const std::string big(70 * 1024, 'j');
  const std::string bigger(120 * 1024, 'b');
  struct Case {
    const char* what;
    std::function<void(plat::Dos&)> after_first;  // after the first document
  };
  const std::vector<Case> cases = {
      {"a second document on the other drive",
       [&](plat::Dos& dos) {
         dos.begin_group();
         dos.write_all("D:G-ACME.J", bytes_of(big));
         (void)error_of([&] { dos.commit_group(); });
       }},
      {"a big file written outside a group",
       [&](plat::Dos& dos) { (void)error_of([&] { dos.write_all("C:I-BIG.DAT", bytes_of(bigger)); }); }},
      {"a refused document that moves files",
       [&](plat::Dos& dos) {
         dos.begin_group();
         dos.rename("C:I-ACME.S", "C:I#ACME.S");
         dos.write_all("C:I-BIG.DAT", bytes_of(bigger));
         (void)error_of([&] { dos.commit_group(); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path where = tmp.path() / std::to_string(&c - cases.data());
    std::string refused;
    const int result = on_small_disk(where, "256k", refused, [&](const fs::path& disk) {
      spit(disk / "C" / "I-ACME.S", "status 0\r\n");
      {
        auto dos = dos_on(disk, "CD");
        dos->keep_commits_for_answer(true);
        dos->begin_group();
        dos->write_all("C:I-ACME.J", bytes_of(big));
        if (error_of([&] { dos->commit_group(); }) != 0) return 1;  // refused: never answered saved
        c.after_first(*dos);
        (void)error_of([&] { dos->make_commits_durable(); });
      }  // the session ends
      dos_on(disk, "CD");
      return slurp(disk / "C" / "I-ACME.J") == big ? 0 : 2;
    });
    if (result == testutil::small_disk_refused)
      INVCTL_CANNOT_RUN_HERE("no small file system of its own: " << refused);
    EXPECT_EQ(result, 0) << "1: the first document was refused; 2: it was answered saved and is lost";
  }
}

// A group over two drives of one disk: the room for both drives' records
// and files is there before it is committed, or the commit is refused and
// nothing of it is left to apply.
TEST(TwoDriveDiskTest, AGroupOverTwoDrivesOfOneDiskIsRefusedOrWrittenWhole) {
  testutil::TempFolder tmp;
  const std::string big(280 * 1024, 'j');
  std::string refused;
  const int result = on_small_disk(tmp.path(), "1m", refused, [&](const fs::path& disk) {
    auto dos = dos_on(disk, "CD");
    dos->begin_group();
    dos->write_all("D:G-ACME.J", bytes_of(big));
    dos->write_all("C:I-ACME.J", bytes_of(big));
    if (error_of([&] { dos->commit_group(); }) != 0)
      return fs::exists(disk / "C" / log_name) || fs::exists(disk / "D" / log_name) ? 3 : 0;
    for (const char* name : {"C:I-ACME.J", "D:G-ACME.J"})
      if (error_of([&] { dos->read_all(name); }) != 0) return 1;
    dos.reset();
    return slurp(disk / "C" / "I-ACME.J") == big && slurp(disk / "D" / "G-ACME.J") == big ? 0 : 2;
  });
  if (result == testutil::small_disk_refused)
    INVCTL_CANNOT_RUN_HERE("no small file system of its own: " << refused);
  EXPECT_EQ(result, 0) << "1: committed, but its files could not be written and the drive reads fail; "
                          "2: committed, not written; 3: refused, with a log left";
}

// ---- the answer on the screen ----

// A screen that notes, whenever it is painted with the answer of a save on
// it, whether the document is on the disk by then.
class WatchedScreen : public plat::Display {
 public:
  explicit WatchedScreen(fs::path saved) : saved_(std::move(saved)) {}
  void present(const plat::Video& video) override { look(video); }
  void maybe_present(const plat::Video& video) override { look(video); }
  int answers_before_the_disk = 0;
  int answers = 0;

 private:
  void look(const plat::Video& video) {
    about_to_paint();  // as every backend does before it paints
    if (plat::screen_text_utf8(video).find("DOCUMENT SAVED") == std::string::npos) return;
    ++answers;
    if (slurp(saved_) != "saved\r\n") ++answers_before_the_disk;
  }
  fs::path saved_;
};

// A program that saves a document, answers it on the screen and then waits
// for a key by polling (as a report paced by the keyboard does): the
// document is on the disk before the answer is painted.
TEST(KeptCommitScreenTest, ADocumentIsOnTheDiskBeforeItsSaveIsPainted) {
  testutil::TempFolder tmp;
  const fs::path c = tmp.path() / "C";
  fs::create_directories(c);
  spit(c / "I-ACME.S", "status 0\r\n");
  struct Saves : plat::Program {
    void run(plat::Runtime& rt) override {
      {
        plat::WriteGroup group(rt);
        rt.open(1, "C:I-ACME.S", FileMode::output);
        rt.write_line(1, "saved");
        rt.close(1);
        group.commit();
      }
      rt.print("DOCUMENT SAVED");
      for (int i = 0; i < 3 && rt.inkey().empty(); ++i) {
      }
    }
  };
  plat::ProgramTable table;
  table.add("SAVES", [] { return std::make_unique<Saves>(); });
  plat::MachineSettings settings;
  plat::Drive d;
  d.letter = 'C';
  d.folder = c;
  settings.drives.push_back(d);
  settings.keep_commits_for_answer = true;
  const auto text = plat::ProgramTable::file_contents("SAVES");
  spit(c / "SAVES.EXE", std::string(text.begin(), text.end()));
  plat::ScriptKeySource keys({});
  WatchedScreen screen(c / "I-ACME.S");
  {
    plat::Machine machine(settings, table, &keys, &screen);
    machine.exec("C:SAVES.EXE", "");
    ASSERT_GT(screen.answers, 0);
    EXPECT_EQ(screen.answers_before_the_disk, 0)
        << "the save was answered on the screen before it was written";
  }
}

}  // namespace
