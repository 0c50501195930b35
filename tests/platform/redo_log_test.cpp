// The redo log at the edges of a session: files moved from one name to
// another, a disk that has no room for a commit, files that cannot be
// written once the record is on the disk, a group over two drives, a drive
// that cannot be written at the mount, links out of a drive's folder, and a
// log damaged before the point it was applied to.
#include "platform/redo_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "drive_folders.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "small_disk.h"
#include "support/error_of.h"
#include "support/host_needs.h"

namespace {

using plat::FileMode;
using test_support::error_of;
using testutil::bytes_of;
using testutil::Folder;
using testutil::slurp;
using testutil::spit;
namespace fs = std::filesystem;

const std::string log_name(plat::redo_log_name);
const std::string kept_name(plat::kept_log_name);

std::string big(char c, std::size_t n) { return std::string(n, c); }

class RedoLogTest : public testutil::DriveFolders {
 protected:
  // A company of three files of some size under code OLD, and a stray file.
  Folder old_company() const {
    return Folder{{"I-OLD.L", big('L', 9000)}, {"I-OLD.J", big('J', 20000)}, {"I-OLD.S", "status\r\n"}};
  }
  static Folder renamed(const Folder& f, const std::string& from, const std::string& to) {
    Folder out;
    for (const auto& [name, bytes] : f)
      out[name.starts_with(from) ? to + name.substr(from.size()) : name] = bytes;
    return out;
  }
  // Kills the commit of the group `write` makes at every step in turn; after
  // each, the next start must find the folder as `before` or as `after`
  // (`after` for every kill once the record is on the disk), and never
  // anything else, also when that start is itself killed during its replay
  // and a third one replays the log again.
  void kill_everywhere(const Folder& before, const Folder& after, const std::function<void()>& write,
                       int at_least) {
    int stopped = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      restore('C', before);
      mount();
      dos->begin_group();
      write();
      if (commit_killed_at(step)) {
        EXPECT_EQ(snapshot(), after);
        break;
      }
      ++stopped;
      const Folder killed = snapshot();
      mount();
      EXPECT_EQ(snapshot(), step == 1 ? before : after);
      // The replay killed before it removed the log: the log back, and what
      // the replay wrote left as it is.
      if (killed.count(log_name) != 0) {
        spit(file('C', log_name), killed.at(log_name));
        mount();
        EXPECT_EQ(snapshot(), step == 1 ? before : after);
      }
    }
    EXPECT_GE(stopped, at_least);
  }
};

// Change Company Code is a group of renames: the files move, nothing of
// them is copied into the log, and a kill at any step leaves the company
// under one code, whole.
TEST_F(RedoLogTest, RenamesMoveTheFilesAndAKillAtAnyStepLeavesOneCodeWhole) {
  const Folder before = old_company();
  const Folder after = renamed(before, "I-OLD", "I-NEW");
  const auto rename_all = [&] {
    for (const char* ext : {".J", ".L", ".S"})
      dos->rename(std::string("I-OLD") + ext, std::string("I-NEW") + ext);
  };
  restore('C', before);
  mount();
  dos->begin_group();
  rename_all();
  EXPECT_TRUE(dos->exists("I-NEW.J"));
  EXPECT_FALSE(dos->exists("I-OLD.J"));
  EXPECT_EQ(dos->read_all("I-NEW.L"), bytes_of(before.at("I-OLD.L")));
  EXPECT_FALSE(commit_killed_at(2));  // the record on the disk, nothing applied
  EXPECT_LT(fs::file_size(file('C', log_name)), 1024u) << "the log names the moves, it holds no copy";
  EXPECT_EQ(snapshot().size(), before.size() + 1);

  kill_everywhere(before, after, rename_all, 5);
}

// End of Period's swap: the company's files moved aside, new ones moved in
// under their names, the old ones removed, or one of them kept. A file
// moved from a name that the same group makes anew is written whole, so a
// replay killed and run again still ends with the right bytes everywhere.
TEST_F(RedoLogTest, AFileMovedAsideWhileItsNameIsMadeAnewSurvivesAnyKillAndASecondReplay) {
  struct Case {
    const char* what;
    bool keep_backup;
  };
  for (const Case c : {Case{"old files removed", false}, Case{"one old file kept aside", true}}) {
    SCOPED_TRACE(c.what);
    const Folder before = old_company();
    Folder after{{"I-OLD.L", big('l', 7000)}, {"I-OLD.J", ""}, {"I-OLD.S", "rolled\r\n"}};
    if (c.keep_backup) after["I#OLD.L"] = before.at("I-OLD.L");
    const auto roll = [&] {
      dos->write_all("I!OLD.L", bytes_of(after.at("I-OLD.L")));
      dos->write_all("I!OLD.J", {});
      dos->write_all("I!OLD.S", bytes_of("rolled\r\n"));
      for (const char* ext : {".J", ".L", ".S"})
        dos->rename(std::string("I-OLD") + ext, std::string("I#OLD") + ext);
      for (const char* ext : {".J", ".L", ".S"})
        dos->rename(std::string("I!OLD") + ext, std::string("I-OLD") + ext);
      for (const char* ext : {".J", ".L", ".S"})
        if (!c.keep_backup || std::string(ext) != ".L") dos->remove(std::string("I#OLD") + ext);
    };
    kill_everywhere(before, after, roll, 5);
  }
}

// A record that moves files stands alone in its log: a document committed
// before it in the same program is checkpointed first, and one after it
// starts a log of its own.
TEST_F(RedoLogTest, ARecordThatMovesFilesIsAloneInItsLog) {
  restore('C', old_company());
  mount();
  dos->defer_flushes(true);
  dos->begin_group();
  dos->write_all("I-OLD.S", bytes_of("first\r\n"));
  dos->commit_group();
  ASSERT_TRUE(fs::exists(file('C', log_name)));
  dos->begin_group();
  dos->rename("I-OLD.J", "I-NEW.J");
  EXPECT_FALSE(commit_killed_at(2));
  const auto records = plat::decode_redo_log_records(bytes_of(slurp(file('C', log_name))));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].moves());
  mount();
  EXPECT_EQ(slurp(file('C', "I-OLD.S")), "first\r\n");
  EXPECT_TRUE(fs::exists(file('C', "I-NEW.J")));
  EXPECT_FALSE(fs::exists(file('C', log_name)));
}

// Once the record is on the disk the document is saved: a commit whose
// files then fail to be written (a disk filled up in between) does not say
// otherwise. Nothing half written is read meanwhile: the files are written
// again before the next read, the next document or the next mount; while
// they cannot be, reads and the next commit fail, and the next mount
// finishes the saved document, once.
TEST_F(RedoLogTest, ADocumentWhoseFilesFailAfterItsRecordStaysSavedAndIsWrittenOnce) {
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "the disk stays full" : "the disk has room again at once");
    restore('C', old_company());
    mount();
    dos->drive('C')->faults.fail_apply = plat::err::disk_full;
    dos->drive('C')->faults.fail_apply_always = always;
    dos->begin_group();
    dos->open(1, "I-OLD.J", FileMode::append);
    dos->write_text(1, "entry 1");
    dos->close(1);
    EXPECT_NO_THROW(dos->commit_group());
    const std::string saved = big('J', 20000) + "entry 1\r\n";
    if (!always) {
      EXPECT_EQ(dos->read_all("I-OLD.J"), bytes_of(saved));
      EXPECT_FALSE(fs::exists(file('C', log_name)));
    } else {
      EXPECT_EQ(error_of([&] { dos->read_all("I-OLD.J"); }), plat::err::disk_full);
      EXPECT_EQ(error_of([&] { dos->open(1, "I-OLD.S", FileMode::input); }), plat::err::disk_full);
      // The next document is refused (at its write or its commit): it would
      // be built on files not written.
      dos->begin_group();
      EXPECT_EQ(error_of([&] {
                  dos->write_all("I-OLD.S", bytes_of("second\r\n"));
                  dos->commit_group();
                }),
                plat::err::disk_full);
      dos->abandon_group();
      mount();  // the disk has room again
    }
    EXPECT_EQ(slurp(file('C', "I-OLD.J")), saved);
    EXPECT_EQ(slurp(file('C', "I-OLD.S")), "status\r\n");
    EXPECT_FALSE(fs::exists(file('C', log_name)));
  }
}

// ---- new files placed beside the log ----

// Every new file of at least `bytes` is placed beside the log while it lives.
class LeastPlaced {
 public:
  explicit LeastPlaced(int64_t bytes) : was_(plat::least_placed_bytes()) {
    plat::set_least_placed_bytes(bytes);
  }
  LeastPlaced(const LeastPlaced&) = delete;
  LeastPlaced& operator=(const LeastPlaced&) = delete;
  ~LeastPlaced() { plat::set_least_placed_bytes(was_); }

 private:
  int64_t was_;
};

class PlacedFileTest : public RedoLogTest {
 protected:
  const std::string report = [] {
    std::string r;
    for (int line = 0; r.size() < 100000; ++line) r += " Account " + std::to_string(line) + " posted\r\n";
    return r;
  }();
  const std::string placed_name = "I-OLD.RPT" + std::string(plat::placed_suffix);
  Folder after() const {
    Folder f = old_company();
    f["I-OLD.J"] += "entry 1\r\n";
    f["I-OLD.RPT"] = report;
    return f;
  }
  // A posting: its report a new file, a line added to the journal.
  void post() {
    dos->write_all("I-OLD.RPT", bytes_of(report));
    dos->open(1, "I-OLD.J", FileMode::append);
    dos->write_text(1, "entry 1");
    dos->close(1);
  }
  LeastPlaced placing{4096};
};

// A large new file does not go through the log: its bytes are written once,
// beside it, flushed with the record and moved into place. A kill at any
// step, and a replay killed and run again, leave the document whole or not
// there, and nothing placed behind.
TEST_F(PlacedFileTest, ALargeNewFileIsPlacedBesideTheLogAndAKillAtAnyStepLeavesAllOrNothing) {
  restore('C', old_company());
  mount();
  dos->begin_group();
  post();
  EXPECT_FALSE(commit_killed_at(2));  // the record on the disk, nothing applied
  EXPECT_LT(fs::file_size(file('C', log_name)), 2048u) << "the log names the placed file, it holds no copy";
  EXPECT_EQ(slurp(file('C', placed_name)), report);
  EXPECT_FALSE(fs::exists(file('C', "I-OLD.RPT")));
  mount();
  EXPECT_EQ(snapshot(), after());

  kill_everywhere(
      old_company(), after(), [&] { post(); }, 3);
}

// A file written over from its first byte to its last is placed as a new
// one is: the log holds no copy of it either, and a kill at any step leaves
// it whole, old or new.
TEST_F(PlacedFileTest, AFileWrittenOverWholeIsPlacedTooAndAKillAtAnyStepLeavesItOldOrNew) {
  Folder rewritten = old_company();
  rewritten["I-OLD.J"] = big('K', 20000);
  const auto rewrite = [&] {
    dos->open(1, "I-OLD.J", FileMode::random, 100);
    dos->put_records(1, 1, bytes_of(rewritten.at("I-OLD.J")));
    dos->close(1);
  };
  restore('C', old_company());
  mount();
  dos->begin_group();
  rewrite();
  EXPECT_FALSE(commit_killed_at(2));
  EXPECT_LT(fs::file_size(file('C', log_name)), 2048u) << "the log names the placed file, it holds no copy";
  EXPECT_EQ(slurp(file('C', "I-OLD.J" + std::string(plat::placed_suffix))), rewritten.at("I-OLD.J"));
  EXPECT_EQ(slurp(file('C', "I-OLD.J")), old_company().at("I-OLD.J"));

  kill_everywhere(old_company(), rewritten, rewrite, 3);
}

// The flush that puts the record on the disk takes the placed file too; a
// power cut during it can leave the record and not the file. The record was
// never committed then: it is dropped, the journal keeps its old bytes, and
// the file left is removed. A placed file there whole is moved in.
TEST_F(PlacedFileTest, ARecordWhosePlacedFileDidNotReachTheDiskIsDropped) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    bool committed;
  };
  const Case cases[] = {
      {"the placed file whole", [] {}, true},
      {"the placed file gone", [&] { fs::remove(file('C', placed_name)); }, false},
      {"the placed file gone, bytes of no record after the record",
       [&] {
         fs::remove(file('C', placed_name));
         std::ofstream(file('C', log_name), std::ios::app | std::ios::binary) << "INVGRP03 cut short";
       },
       false},
      {"the placed file cut short", [&] { fs::resize_file(file('C', placed_name), 4096); }, false},
      {"a byte of it changed",
       [&] {
         std::string bytes = slurp(file('C', placed_name));
         bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
         spit(file('C', placed_name), bytes);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore('C', old_company());
    mount();
    dos->begin_group();
    post();
    ASSERT_FALSE(commit_killed_at(2));
    c.damage();
    mount();
    EXPECT_EQ(snapshot(), c.committed ? after() : old_company());
  }
}

// Once moved in, a placed file belongs to its name: a later document that
// changes it, or removes it, is not undone by a replay of the log that
// still names the first.
TEST_F(PlacedFileTest, APlacedFileChangedByALaterRecordOfTheLogKeepsTheLaterChange) {
  struct Case {
    const char* what;
    std::function<void()> later;
    std::function<void(Folder&)> expect;
  };
  const Case cases[] = {
      {"a line added",
       [&] {
         dos->open(1, "I-OLD.RPT", FileMode::append);
         dos->write_text(1, "page 2");
         dos->close(1);
       },
       [](Folder& f) { f["I-OLD.RPT"] += "page 2\r\n"; }},
      {"the file removed", [&] { dos->remove("I-OLD.RPT"); }, [](Folder& f) { f.erase("I-OLD.RPT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore('C', old_company());
    mount();
    dos->defer_flushes(true);
    dos->begin_group();
    post();
    dos->commit_group();
    dos->begin_group();
    c.later();
    dos->commit_group();
    ASSERT_EQ(plat::decode_redo_log_records(bytes_of(slurp(file('C', log_name)))).size(), 2u);
    dos->stop_as_killed();
    const Folder killed = snapshot();
    mount();
    Folder expected = after();
    c.expect(expected);
    EXPECT_EQ(snapshot(), expected);
    // The replay killed before it removed the log: run again.
    spit(file('C', log_name), killed.at(log_name));
    mount();
    EXPECT_EQ(snapshot(), expected);
  }
}

// A replay that cannot finish (the file's name taken by a folder) keeps
// the log and the placed file with it: the mount after, once the name is
// free, moves it in.
TEST_F(PlacedFileTest, APlacedFileStaysWhileItsLogCannotBeFinished) {
  restore('C', old_company());
  mount();
  dos->begin_group();
  post();
  ASSERT_FALSE(commit_killed_at(2));
  fs::create_directories(file('C', "I-OLD.RPT") / "IN.THE.WAY");
  mount();
  EXPECT_TRUE(fs::exists(file('C', log_name)));
  EXPECT_EQ(slurp(file('C', placed_name)), report);
  dos.reset();
  fs::remove_all(file('C', "I-OLD.RPT"));
  mount();
  EXPECT_EQ(snapshot(), after());
}

// A file replaced by a placed one stays what it was to the folder: its
// permissions kept; a file of two names, or a link to another file of the
// folder, is written in place as before (both names, or the file linked to,
// get the bytes), not replaced.
TEST_F(PlacedFileTest, APlacedFileKeepsThePermissionsAndTheLinksOfTheFileItReplaces) {
  struct Case {
    const char* what;
    std::function<void()> lay_out;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"its permissions", [&] { fs::permissions(file('C', "I-OLD.RPT"), fs::perms(0640)); },
       [&] {
         EXPECT_EQ(fs::status(file('C', "I-OLD.RPT")).permissions() & fs::perms::all, fs::perms(0640));
       }},
      {"a second name", [&] { fs::create_hard_link(file('C', "I-OLD.RPT"), file('C', "COPY.RPT")); },
       [&] { EXPECT_EQ(slurp(file('C', "COPY.RPT")), report); }},
      {"a link to another file",
       [&] {
         fs::rename(file('C', "I-OLD.RPT"), file('C', "REAL.RPT"));
         fs::create_symlink("REAL.RPT", file('C', "I-OLD.RPT"));
       },
       [&] {
         EXPECT_TRUE(fs::is_symlink(file('C', "I-OLD.RPT")));
         EXPECT_EQ(slurp(file('C', "REAL.RPT")), report);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder before = old_company();
    before["I-OLD.RPT"] = "last month's report\r\n";
    restore('C', before);
    c.lay_out();
    mount();
    dos->begin_group();
    post();
    dos->commit_group();
    EXPECT_EQ(slurp(file('C', "I-OLD.RPT")), report);
    c.check();
  }
}

// A file that an earlier record of the log changes (a line added, or the
// file removed) is not placed by a later record that writes it whole: a
// replay writes the earlier record again, and the later one must then write
// the file after it. Killed before the checkpoint, and with a later apply
// failing in the session, the file ends as the later record left it.
TEST_F(PlacedFileTest, AFileAnEarlierRecordOfTheLogChangesIsNotPlaced) {
  const std::string earlier = big('e', 100000);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool kill;
  };
  const Case cases[] = {
      {"a line added, killed",
       [&] {
         dos->open(1, "I-OLD.RPT", FileMode::append);
         dos->write_text(1, "page 2");
         dos->close(1);
       },
       true},
      {"the file removed, killed", [&] { dos->remove("I-OLD.RPT"); }, true},
      {"a line added, a later apply failing",
       [&] {
         dos->open(1, "I-OLD.RPT", FileMode::append);
         dos->write_text(1, "page 2");
         dos->close(1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder before = old_company();
    before["I-OLD.RPT"] = earlier;
    restore('C', before);
    mount();
    dos->defer_flushes(true);
    dos->begin_group();
    c.change();
    dos->commit_group();
    dos->begin_group();
    dos->write_all("I-OLD.RPT", bytes_of(report));
    dos->commit_group();
    EXPECT_FALSE(fs::exists(file('C', placed_name)));
    if (c.kill) {
      dos->stop_as_killed();
      mount();
    } else {
      dos->drive('C')->faults.fail_apply = plat::err::disk_full;
      dos->begin_group();
      dos->write_all("I-OLD.S", bytes_of("status 2\r\n"));
      dos->commit_group();
      dos->begin_group();  // the log's records are written again first
      dos->abandon_group();
      EXPECT_EQ(slurp(file('C', "I-OLD.S")), "status 2\r\n");
    }
    EXPECT_EQ(slurp(file('C', "I-OLD.RPT")), report);
  }
}

// A file replaced by a placed one is found again by every open file: one
// opened through another letter of the same folder, before the commits
// kept for the answer were made durable inside a group, puts its records
// into the new file, not the old one.
TEST_F(PlacedFileTest, AFileOpenThroughAnotherLetterOfTheFolderWritesTheFilePlaced) {
  Folder before = old_company();
  before["I-OLD.RPT"] = big('a', 100000);
  restore('C', before);
  mount_letters_on_one_folder("CD");
  dos->keep_commits_for_answer(true);
  dos->begin_group();
  dos->write_all("C:I-OLD.RPT", bytes_of(report));
  dos->commit_group();  // kept for the answer
  dos->open(1, "D:I-OLD.RPT", FileMode::random, 100);
  (void)dos->get(1, 1);
  dos->begin_group();
  dos->make_commits_durable();  // the program waits for a key in its group
  dos->abandon_group();
  dos->put(1, 2, bytes_of(big('Z', 100)));
  dos->close(1);
  dos->keep_commits_for_answer(false);
  dos.reset();
  std::string expected = report;
  expected.replace(100, 100, big('Z', 100));
  EXPECT_EQ(slurp(file('C', "I-OLD.RPT")), expected);
}

// A file replaced by a placed one when its log is written again: the
// record's files could not be written at its commit, and the next access of
// the drive writes the record again, moving the placed file in. A file open
// through another letter of the folder since before puts its records into
// the new file, not into the old one the move took away.
TEST_F(PlacedFileTest, AFileOpenWhileItsLogIsWrittenAgainWritesTheFilePlaced) {
  Folder before = old_company();
  before["I-OLD.RPT"] = big('a', 100000);
  restore('C', before);
  mount_letters_on_one_folder("CD");
  dos->open(1, "D:I-OLD.RPT", FileMode::random, 100);
  dos->put(1, 1, bytes_of(big('Y', 100)));  // open for writing
  dos->drive('C')->faults.fail_apply = plat::err::disk_full;
  dos->begin_group();
  dos->write_all("C:I-OLD.RPT", bytes_of(report));
  dos->commit_group();  // on the disk, the placed file not moved in
  ASSERT_TRUE(fs::exists(file('C', placed_name)));
  dos->put(1, 2, bytes_of(big('Z', 100)));  // the log is written again first
  dos->close(1);
  dos.reset();
  std::string expected = report;
  expected.replace(100, 100, big('Z', 100));
  EXPECT_EQ(slurp(file('C', "I-OLD.RPT")), expected);
}

// A file of another user is written in place, never replaced: it keeps its
// owner (it cannot run where this process may not give a file away).
TEST_F(PlacedFileTest, AFileOfAnotherUserIsWrittenInPlaceAndKeepsItsOwner) {
  Folder before = old_company();
  before["I-OLD.RPT"] = "last month's report\r\n";
  restore('C', before);
  const uid_t other = ::geteuid() + 1;
  if (::chown(file('C', "I-OLD.RPT").c_str(), other, ::getegid()) != 0)
    INVCTL_CANNOT_RUN_HERE(
        "this process may not give a file to another user: chown: " << std::strerror(errno));
  mount();
  dos->begin_group();
  post();
  EXPECT_FALSE(commit_killed_at(2));
  EXPECT_FALSE(fs::exists(file('C', placed_name)));
  mount();
  EXPECT_EQ(slurp(file('C', "I-OLD.RPT")), report);
  struct stat st {};
  ASSERT_EQ(::stat(file('C', "I-OLD.RPT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other);
}

// A file below the least placed, a group over two drives, and a file not
// new go through the log as before.
TEST_F(PlacedFileTest, OnlyALargeNewFileOfAGroupOnOneDriveIsPlaced) {
  restore('C', old_company());
  restore('D', Folder{{"G-OLD.J", "journal\r\n"}});
  mount("CD");
  dos->begin_group();
  dos->write_all("C:I-OLD.SML", bytes_of(big('s', 4000)));
  dos->open(1, "C:I-OLD.J", FileMode::append);
  dos->write_text(1, big('j', 9000));
  dos->close(1);
  EXPECT_FALSE(commit_killed_at(2));
  EXPECT_FALSE(fs::exists(file('C', "I-OLD.SML" + std::string(plat::placed_suffix))));
  EXPECT_GT(fs::file_size(file('C', log_name)), 13000u);
  mount("CD");
  dos->begin_group();
  dos->write_all("C:I-OLD.RPT", bytes_of(report));
  dos->write_all("D:G-OLD.J", bytes_of("journal 2\r\n"));
  dos->commit_group();
  EXPECT_EQ(slurp(file('C', "I-OLD.RPT")), report);
  for (const auto& [name, bytes] : snapshot('C')) EXPECT_FALSE(name.ends_with(plat::placed_suffix)) << name;
}

// ---- a group over two drives ----

class TwoDriveGroupTest : public RedoLogTest {
 protected:
  Folder c_before() const { return Folder{{"I-ACME.S", "mark 0\r\n"}, {"I-ACME.J", "journal\r\n"}}; }
  Folder d_before() const { return Folder{{"G-ACME.S", "count 0\r\n"}, {"G-ACME.J", big('g', 700)}}; }
  Folder c_after() const { return Folder{{"I-ACME.S", "mark 1\r\n"}, {"I-ACME.J", "journal\r\n"}}; }
  Folder d_after() const {
    return Folder{{"G-ACME.S", "count 1\r\n"}, {"G-ACME.J", big('g', 700) + "entry\r\n"}};
  }
  // A transfer: the target's journal and status on D, the mark on C.
  void transfer() {
    dos->begin_group();
    dos->open(1, "D:G-ACME.J", FileMode::append);
    dos->write_text(1, "entry");
    dos->close(1);
    dos->write_all("D:G-ACME.S", bytes_of("count 1\r\n"));
    dos->write_all("C:I-ACME.S", bytes_of("mark 1\r\n"));
  }
  // Both drives' files, without the logs.
  std::pair<Folder, Folder> files() const {
    Folder c = snapshot('C'), d = snapshot('D');
    c.erase(log_name);
    d.erase(log_name);
    return {c, d};
  }
};

// Killed at any step of the commit, the next start (mounting C first or D
// first) finds both drives as before the transfer or both as after it.
TEST_F(TwoDriveGroupTest, AKillAtAnyStepLeavesBothDrivesBeforeOrBothAfter) {
  int stopped = 0;
  for (const char* order : {"CD", "DC"}) {
    for (int step = 1;; ++step) {
      SCOPED_TRACE(std::string("mounted ") + order + ", step " + std::to_string(step));
      restore('C', c_before());
      restore('D', d_before());
      mount("CD");
      transfer();
      if (commit_killed_at(step)) break;
      ++stopped;
      mount(order);
      const auto [c, d] = files();
      const bool none = c == c_before() && d == d_before();
      const bool all = c == c_after() && d == d_after();
      EXPECT_TRUE(none || all) << "C: " << c.at("I-ACME.S") << " D: " << d.at("G-ACME.S");
      // The part is logged first, the first drive's record last: a kill
      // before that record leaves none of the group.
      EXPECT_EQ(none, step <= 3);
      EXPECT_FALSE(fs::exists(file('D', log_name)));
      // C mounted first kept the evidence of the commit for D until D was
      // mounted and applied its part: the start that finished the group
      // leaves no log behind.
      EXPECT_FALSE(fs::exists(file('C', log_name)));
      mount(order);
      EXPECT_FALSE(fs::exists(file('C', log_name)));
      EXPECT_EQ(files(), (std::pair{all ? c_after() : c_before(), all ? d_after() : d_before()}));
    }
  }
  EXPECT_GE(stopped, 2 * 6);
}

// The first drive keeps the evidence of the commit while the part on the
// other drive has not been applied (that drive not mounted, or not
// writable): the part is applied when its drive comes, and the evidence
// goes at the first drive's next checkpoint.
TEST_F(TwoDriveGroupTest, TheFirstDriveKeepsTheEvidenceUntilThePartIsApplied) {
  restore('C', c_before());
  restore('D', d_before());
  mount("CD");
  transfer();
  ASSERT_FALSE(commit_killed_at(4));  // both records on the disk, nothing applied
  mount("C");
  EXPECT_EQ(files().first, c_after());
  ASSERT_TRUE(fs::exists(file('C', log_name))) << "the evidence of the commit is kept";
  const std::string evidence = slurp(file('C', log_name));
  EXPECT_EQ(plat::decode_redo_log_records(bytes_of(evidence)).at(0).files.size(), 0u);
  uint64_t applied_end = 0;
  EXPECT_EQ(plat::read_redo_log_header(bytes_of(evidence), applied_end), plat::LogStart::header);
  EXPECT_EQ(applied_end, evidence.size()) << "nothing in it is left to apply";
  plat::DriveFaults read_only;
  read_only.write_protected = true;
  mount("D", read_only);
  EXPECT_EQ(files().second, d_before()) << "nothing is written on a drive that cannot be written";
  mount("DC");
  EXPECT_EQ(files().first, c_after());
  EXPECT_EQ(files().second, d_after());
  EXPECT_FALSE(fs::exists(file('D', log_name)));
  EXPECT_FALSE(fs::exists(file('C', log_name)));
}

// ---- a log damaged before the point it was applied to ----

// Four documents, each an entry added to a journal and the count beside it
// written over.
class DamagedLogTest : public RedoLogTest {
 protected:
  static std::string entry(int n) { return "entry " + std::to_string(n) + ", " + std::to_string(125 * n); }
  static Folder books(int entries) {
    Folder f{{"I-ACME.J", "journal\r\n"}, {"I-ACME.S", "entries " + std::to_string(entries) + "\r\n"}};
    for (int n = 1; n <= entries; ++n) f["I-ACME.J"] += entry(n) + "\r\n";
    return f;
  }
  void enter(int n) {
    dos->begin_group();
    dos->open(1, "I-ACME.J", FileMode::append);
    dos->write_text(1, entry(n));
    dos->close(1);
    dos->write_all("I-ACME.S", bytes_of("entries " + std::to_string(n) + "\r\n"));
  }
  // The entries of the books the folder holds (its logs aside), each
  // whole and counted; -1 when it holds no such books.
  static int entries_in(Folder f) {
    f.erase(log_name);
    f.erase(kept_name);
    for (int n = 0; n <= 4; ++n)
      if (f == books(n)) return n;
    return -1;
  }
};

// The first three documents applied, the fourth on the disk only, as a kill
// leaves them; then the log cut at every length, every 7th byte of it
// changed, and a few more. What a mount makes of it never takes the books
// back: a log damaged before the point it was applied to is kept aside,
// unapplied, and the drive says so; damaged after it, it loses the records
// from the damage on, as a record cut short by a power cut is lost.
TEST_F(DamagedLogTest, ALogDamagedBeforeThePointItWasAppliedToNeverTakesTheBooksBack) {
  restore('C', books(0));
  mount();
  dos->defer_flushes(true);
  for (int n = 1; n <= 3; ++n) {
    enter(n);
    dos->commit_group();
  }
  enter(4);
  ASSERT_FALSE(commit_killed_at(2));  // its record on the disk, nothing of it applied
  const Folder killed = snapshot();
  ASSERT_EQ(entries_in(killed), 3);
  const std::string log = killed.at(log_name);
  // The header says the log was applied up to the end of the third record.
  uint64_t applied_end = 0;
  ASSERT_EQ(plat::read_redo_log_header(bytes_of(log), applied_end), plat::LogStart::header);
  const std::vector<uint8_t> log_bytes = bytes_of(log);
  std::vector<std::size_t> ends;
  for (std::size_t at = plat::redo_log_header_length, used = 0;
       plat::decode_redo_record(std::span(log_bytes).subspan(at), used); at += used)
    ends.push_back(at + used);
  ASSERT_EQ(ends.size(), 4u);
  ASSERT_EQ(ends.back(), log.size());
  ASSERT_EQ(applied_end, ends[2]);

  int kept_aside = 0;
  const auto mount_with = [&](const std::string& bytes, int entries, bool kept) {
    Folder f = books(3);
    f[log_name] = bytes;
    restore('C', f);
    mount();
    Folder now = snapshot();
    EXPECT_EQ(entries_in(now), entries);
    EXPECT_EQ(now.count(log_name), 0u);
    EXPECT_EQ(dos->drive('C')->log_kept_aside, kept);
    EXPECT_EQ(dos->drives_with_log_kept_aside(), kept ? std::vector<char>{'C'} : std::vector<char>{});
    EXPECT_EQ(now[kept_name], kept ? bytes : "") << "the log kept aside as it was found";
    kept_aside += kept ? 1 : 0;
  };
  for (std::size_t length = 0; length <= log.size(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes of " + std::to_string(log.size()));
    // An empty log (its first write never reached the disk) has nothing to
    // apply, and nothing to tell.
    mount_with(log.substr(0, length), length == log.size() ? 4 : 3, length > 0 && length < applied_end);
  }
  for (std::size_t at = 0; at < log.size(); at += 7) {
    SCOPED_TRACE("byte " + std::to_string(at) + " of " + std::to_string(log.size()) + " changed");
    std::string changed = log;
    changed[at] = char(changed[at] ^ 0xFF);
    // A damaged header over records whole to the end: all are replayed.
    const bool in_header = at < plat::redo_log_header_length;
    mount_with(changed, in_header ? 4 : 3, !in_header && at < applied_end);
  }
  EXPECT_GE(kept_aside, 3 * 60);
  struct Case {
    const char* what;
    std::string bytes;
    int entries;
    bool kept;
  };
  std::string header_changed = log;
  header_changed[3] = 'x';
  const std::string no_header = log.substr(plat::redo_log_header_length);
  const Case cases[] = {
      {"the header changed, the last record cut short", header_changed.substr(0, log.size() - 3), 3, true},
      {"the header changed, bytes of no record after the last", header_changed + "INVGRP0", 3, true},
      {"bytes of no record after the last", log + "INVGRP0", 4, false},
      {"no header (a log of the versions before)", no_header, 4, false},
      {"no header, the last record cut short", no_header.substr(0, no_header.size() - 3), 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mount_with(c.bytes, c.entries, c.kept);
  }
}

// A log kept aside stays through later mounts (which say nothing more of
// it), and so does a file placed beside it for a record it holds; the drive
// takes new documents through a log of its own; a second log kept aside
// takes the next number. Once the kept logs are gone, so is the placed file.
TEST_F(PlacedFileTest, ALogKeptAsideStaysWithItsPlacedFilesAndASecondIsNumbered) {
  restore('C', old_company());
  mount();
  dos->defer_flushes(true);
  dos->begin_group();
  dos->write_all("I-OLD.S", bytes_of("status 1\r\n"));
  dos->commit_group();
  dos->begin_group();
  post();
  ASSERT_FALSE(commit_killed_at(2));  // the report placed, its record not applied
  ASSERT_TRUE(fs::exists(file('C', placed_name)));
  std::string log = slurp(file('C', log_name));
  const std::size_t in_first = plat::redo_log_header_length + 40;
  log[in_first] = char(log[in_first] ^ 0xFF);
  spit(file('C', log_name), log);
  Folder expected = snapshot();
  expected.erase(log_name);
  expected[kept_name] = log;

  mount();
  EXPECT_EQ(dos->drives_with_log_kept_aside(), std::vector<char>{'C'});
  EXPECT_EQ(dos->drive('C')->kept_log, kept_name);
  EXPECT_EQ(snapshot(), expected);
  mount();
  EXPECT_TRUE(dos->drives_with_log_kept_aside().empty());
  EXPECT_EQ(snapshot(), expected);

  dos->begin_group();
  dos->write_all("I-OLD.S", bytes_of("status 2\r\n"));
  dos->commit_group();
  expected["I-OLD.S"] = "status 2\r\n";
  EXPECT_EQ(snapshot(), expected);

  spit(file('C', log_name), log);
  mount();
  EXPECT_EQ(dos->drive('C')->kept_log, kept_name + "2");
  expected[kept_name + "2"] = log;
  EXPECT_EQ(snapshot(), expected);

  fs::remove(file('C', kept_name));
  fs::remove(file('C', kept_name + "2"));
  mount();
  expected.erase(kept_name);
  expected.erase(kept_name + "2");
  expected.erase(placed_name);
  EXPECT_EQ(snapshot(), expected);
}

// ---- a drive that cannot be written ----

TEST_F(RedoLogTest, ADriveThatCannotBeWrittenKeepsItsLogAndEveryByteUntilItCanBe) {
  struct Case {
    const char* what;
    bool write_protected;
    bool not_ready;
  };
  for (const Case c : {Case{"read-only", true, false}, Case{"not-ready", false, true}}) {
    SCOPED_TRACE(c.what);
    restore('C', old_company());
    mount();
    dos->begin_group();
    dos->write_all("I-OLD.S", bytes_of("saved\r\n"));
    ASSERT_FALSE(commit_killed_at(2));
    spit(file('C', "I-OLD.S.~new"), "a scratch copy a kill left");
    const Folder pending = snapshot();
    plat::DriveFaults faults;
    faults.write_protected = c.write_protected;
    faults.not_ready = c.not_ready;
    mount("C", faults);
    EXPECT_EQ(snapshot(), pending) << "nothing changed, byte for byte";
    EXPECT_EQ(dos->held_back_drives(), std::vector<char>{'C'});
    // No company on it is opened: its files are not as the log leaves them.
    EXPECT_EQ(error_of([&] { dos->open(1, "I-OLD.S", FileMode::input); }), plat::err::disk_not_ready);
    EXPECT_EQ(error_of([&] { dos->read_all("I-OLD.L"); }), plat::err::disk_not_ready);
    mount();
    EXPECT_TRUE(dos->held_back_drives().empty());
    EXPECT_EQ(slurp(file('C', "I-OLD.S")), "saved\r\n");
    EXPECT_FALSE(fs::exists(file('C', log_name)));
    EXPECT_FALSE(fs::exists(file('C', "I-OLD.S.~new")));
  }
}

// ---- links ----

// A company file that is a link leading outside the drive's folder is
// refused (as a damaged file), whatever the access, and nothing is written
// through it; a link to a file of the folder itself is a name like another.
TEST_F(RedoLogTest, ALinkLeadingOutOfTheDriveIsRefusedAndNothingIsWrittenThroughIt) {
  const fs::path outside = tmp.path() / "outside.dat";
  spit(outside, "not the company's");
  restore('C', old_company());
  fs::remove(file('C', "I-OLD.J"));
  fs::create_symlink(outside, file('C', "I-OLD.J"));
  fs::create_symlink("I-OLD.L", file('C', "I-OLD.X"));
  mount();
  const std::vector<std::pair<const char*, std::function<void()>>> accesses = {
      {"random", [&] { dos->open(1, "I-OLD.J", FileMode::random, 17); }},
      {"append", [&] { dos->open(1, "I-OLD.J", FileMode::append); }},
      {"input", [&] { dos->open(1, "I-OLD.J", FileMode::input); }},
      {"output", [&] { dos->open(1, "I-OLD.J", FileMode::output); }},
      {"read whole", [&] { dos->read_all("I-OLD.J"); }},
      {"written whole", [&] { dos->write_all("I-OLD.J", bytes_of("x")); }},
      {"in a group",
       [&] {
         plat::Dos& d = *dos;
         d.begin_group();
         try {
           d.open(1, "I-OLD.J", FileMode::random, 17);
         } catch (...) {
           d.abandon_group();
           throw;
         }
       }},
  };
  for (const auto& [what, access] : accesses) {
    SCOPED_TRACE(what);
    EXPECT_EQ(error_of(access), plat::err::path_file_access_error);
    dos->close_all();
  }
  EXPECT_EQ(slurp(outside), "not the company's");
  EXPECT_EQ(dos->read_all("I-OLD.X"), bytes_of(big('L', 9000)));
}

// ---- a real disk that fills up ----

// On a small file system of its own, a document whose files fit but whose
// record does not fit beside them is refused at the commit with 61, and
// nothing of it is logged or written: a later start finds the company as
// before.
TEST(RedoLogDiskTest, ACommitTheDiskCannotHoldIsRefusedAndLeavesNothingToApply) {
  testutil::TempFolder tmp;
  std::string refused;
  const int status = testutil::on_small_disk(tmp.path(), "256k", refused, [](const fs::path& disk) {
    const fs::path c = disk / "C";
    spit(c / "I-ACME.J", big('J', 40000));
    spit(c / "FILLER.DAT", big('f', 110 * 1024));
    int result = 0;
    {
      const auto dos = testutil::dos_on(disk, "C");
      dos->begin_group();
      dos->open(1, "I-ACME.J", FileMode::append);
      // 60 KiB more: the files take them, the record as much again.
      for (int i = 0; i < 60; ++i) dos->write_text(1, big('e', 1022));
      dos->close(1);
      result = error_of([&] { dos->commit_group(); }) == plat::err::disk_full ? 0 : 1;
      if (result == 0 && fs::exists(c / log_name)) result = 2;
    }
    if (result == 0 && fs::file_size(c / "I-ACME.J") != 40000) result = 3;
    testutil::dos_on(disk, "C");  // the next start
    if (result == 0 && fs::file_size(c / "I-ACME.J") != 40000) result = 4;
    return result;
  });
  if (status == testutil::small_disk_refused)
    INVCTL_CANNOT_RUN_HERE("no small file system of its own: " << refused);
  EXPECT_EQ(status, 0) << "1: the commit was not refused with 61; 2: a log was left; "
                          "3: the file changed; 4: the next mount changed the file";
}

// The same for a new file that would be placed beside the log: refused
// with 61 before any byte of it is placed.
TEST(RedoLogDiskTest, ANewFileTheDiskCannotHoldIsRefusedBeforeAnyByteIsPlaced) {
  testutil::TempFolder tmp;
  std::string refused;
  const int status = testutil::on_small_disk(tmp.path(), "256k", refused, [](const fs::path& disk) {
    const fs::path c = disk / "C";
    spit(c / "I-ACME.J", big('J', 40000));
    spit(c / "FILLER.DAT", big('f', 60 * 1024));
    plat::set_least_placed_bytes(4096);
    int result = 0;
    {
      const auto dos = testutil::dos_on(disk, "C");
      dos->begin_group();
      dos->write_all("I-ACME.RPT", bytes_of(big('r', 100 * 1024)));
      dos->open(1, "I-ACME.J", FileMode::append);
      dos->write_text(1, "entry");
      dos->close(1);
      result = error_of([&] { dos->commit_group(); }) == plat::err::disk_full ? 0 : 1;
      if (result == 0 &&
          (fs::exists(c / log_name) || fs::exists(c / ("I-ACME.RPT" + std::string(plat::placed_suffix)))))
        result = 2;
    }
    testutil::dos_on(disk, "C");  // the next start
    if (result == 0 && (fs::file_size(c / "I-ACME.J") != 40000 || fs::exists(c / "I-ACME.RPT"))) result = 3;
    return result;
  });
  if (status == testutil::small_disk_refused)
    INVCTL_CANNOT_RUN_HERE("no small file system of its own: " << refused);
  EXPECT_EQ(status, 0) << "1: the commit was not refused with 61; 2: a log or a placed file was left; "
                          "3: the files changed";
}

}  // namespace

namespace {

// ---- commits kept for the answer ----

class KeptCommitTest : public RedoLogTest {
 protected:
  void mount_keeping() {
    mount("CD");
    dos->keep_commits_for_answer(true);
  }
  void save(const std::string& path, const std::string& text) {
    dos->begin_group();
    dos->write_all(path, bytes_of(text));
    dos->commit_group();
  }
};

// A commit kept for the answer is read back at once by the program and by
// every later one, but reaches the disk only when it is made durable (as
// the machine does before it waits for the user): a kill before that loses
// it, a kill after it keeps it, each drive whole.
TEST_F(KeptCommitTest, KeptCommitsAreReadAtOnceAndReachTheDiskWholeWhenMadeDurable) {
  restore('C', old_company());
  const Folder c_before = snapshot('C');
  mount_keeping();
  save("C:I-OLD.S", "first\r\n");
  save("D:G-OLD.S", "target\r\n");
  dos->open(1, "C:I-OLD.J", FileMode::append);
  dos->write_text(1, "after, outside a group");  // joins what is kept
  dos->close(1);
  EXPECT_EQ(dos->read_all("C:I-OLD.S"), bytes_of("first\r\n"));
  EXPECT_EQ(dos->read_all("D:G-OLD.S"), bytes_of("target\r\n"));
  EXPECT_EQ(snapshot('C'), c_before) << "nothing on the disk yet";
  EXPECT_FALSE(fs::exists(file('D', "G-OLD.S")));

  dos->stop_as_killed();
  mount_keeping();
  EXPECT_EQ(snapshot('C'), c_before) << "a kill before the answer loses the unanswered saves";
  EXPECT_FALSE(fs::exists(file('D', "G-OLD.S")));

  save("C:I-OLD.S", "first\r\n");
  save("D:G-OLD.S", "target\r\n");
  dos->make_commits_durable();
  dos->stop_as_killed();
  mount("CD");
  EXPECT_EQ(slurp(file('C', "I-OLD.S")), "first\r\n");
  EXPECT_EQ(slurp(file('D', "G-OLD.S")), "target\r\n");
}

// A group is held over the commits kept before it: it reads them, an
// abandoned one leaves them as they were, a committed one joins them, and
// when they are made durable while a group is open, the group reads on the
// same bytes from the disk.
TEST_F(KeptCommitTest, AGroupStandsOverTheKeptCommits) {
  restore('C', old_company());
  mount_keeping();
  const auto record = [&](int n) { return dos->get(1, n); };
  dos->begin_group();
  dos->open(1, "C:I-OLD.L", FileMode::random, 10);
  dos->put(1, 2, bytes_of("kept......"));
  dos->close(1);
  dos->commit_group();

  dos->begin_group();  // abandoned
  dos->open(1, "C:I-OLD.L", FileMode::random, 10);
  EXPECT_EQ(record(2), bytes_of("kept......"));
  dos->put(1, 2, bytes_of("dropped..."));
  dos->put(1, 3, bytes_of("dropped..."));
  dos->close(1);
  dos->abandon_group();
  EXPECT_EQ(dos->read_all("C:I-OLD.L").size(), 9000u);

  dos->begin_group();  // committed over them
  dos->open(1, "C:I-OLD.L", FileMode::random, 10);
  dos->put(1, 3, bytes_of("joined...."));
  dos->close(1);
  dos->write_all("C:I-OLD.S", bytes_of("new status\r\n"));
  dos->commit_group();

  dos->begin_group();  // made durable while it is open
  dos->open(1, "C:I-OLD.L", FileMode::random, 10);
  dos->put(1, 4, bytes_of("open......"));
  dos->make_commits_durable();
  EXPECT_EQ(slurp(file('C', "I-OLD.L")).substr(10, 30), "kept......joined....LLLLLLLLLL");
  EXPECT_EQ(record(2), bytes_of("kept......"));
  EXPECT_EQ(record(3), bytes_of("joined...."));
  EXPECT_EQ(record(4), bytes_of("open......"));
  dos->close(1);
  dos->commit_group();
  dos->make_commits_durable();
  EXPECT_EQ(slurp(file('C', "I-OLD.L")).substr(10, 30), "kept......joined....open......");
  EXPECT_EQ(slurp(file('C', "I-OLD.S")), "new status\r\n");
}

// Killed at any step of making them durable, the commits kept over two
// drives are there on both or on neither after the next start.
TEST_F(KeptCommitTest, AKillAtAnyStepOfMakingThemDurableLeavesBothDrivesWholeOrAsBefore) {
  int stopped = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    restore('C', old_company());
    restore('D', {});
    const Folder c_before = snapshot('C');
    mount_keeping();
    save("C:I-OLD.S", "mark 1\r\n");
    save("D:G-OLD.S", "count 1\r\n");
    dos->stop_commit_at(step);
    try {
      dos->make_commits_durable();
      break;
    } catch (const plat::CommitStopped&) {
      ++stopped;
    }
    dos.reset();
    mount("DC");
    mount("CD");
    const bool none = snapshot('C') == c_before && !fs::exists(file('D', "G-OLD.S"));
    const bool all =
        slurp(file('C', "I-OLD.S")) == "mark 1\r\n" && slurp(file('D', "G-OLD.S")) == "count 1\r\n";
    EXPECT_TRUE(none || all);
    EXPECT_EQ(none, step <= 3);
  }
  EXPECT_GE(stopped, 5);
}

// The bytes a record takes in its log are counted without writing it, for
// every kind of file a record holds.
TEST(RedoRecordLength, IsTheLengthOfTheRecordWritten) {
  plat::RedoRecord r;
  plat::HeldFile patch;
  patch.size = 1300;
  patch.blocks[0] = std::vector<uint8_t>(plat::held_block_size, 1);
  patch.blocks[2] = std::vector<uint8_t>(plat::held_block_size, 2);
  patch.blocks[9] = std::vector<uint8_t>(plat::held_block_size, 9);  // past the size: not kept
  plat::HeldFile gone;
  gone.present = false;
  plat::HeldFile fresh;
  fresh.fresh = true;
  fresh.size = 3;
  fresh.blocks[0] = std::vector<uint8_t>(plat::held_block_size, 7);
  plat::HeldFile moved;
  moved.source = "I-OLD.L";
  moved.size = 4000;
  r.files = {{"I-ACME.J", patch}, {"I-OLD.L", gone}, {"I-ACME.S", fresh}, {"I-NEW.L", moved}};
  EXPECT_EQ(plat::redo_record_length(r), plat::encode_redo_record(r).size());
  r.group = 77;
  r.role = plat::RecordRole::commit;
  r.peers = {"../D", "/elsewhere/B"};
  EXPECT_EQ(plat::redo_record_length(r), plat::encode_redo_record(r).size());
}

// A record that places a file names it and its sum, and holds none of its
// bytes; it reads back as written, and is counted as written.
TEST(RedoRecordLength, ARecordThatPlacesAFileReadsBackAsWritten) {
  plat::RedoRecord r;
  plat::HeldFile placed;
  placed.fresh = true;
  placed.size = 700;
  placed.blocks[0] = std::vector<uint8_t>(plat::held_block_size, 0xEE);
  placed.blocks[1] = std::vector<uint8_t>(plat::held_block_size, 0xEF);
  placed.placed = "I-ACME.RPT" + std::string(plat::placed_suffix);
  placed.placed_sum = plat::held_bytes_sum(placed);
  plat::HeldFile patch;
  patch.size = 10;
  patch.blocks[0] = std::vector<uint8_t>(plat::held_block_size, 'p');
  r.files = {{"I-ACME.RPT", placed}, {"I-ACME.J", patch}};
  const std::vector<uint8_t> bytes = plat::encode_redo_record(r);
  EXPECT_EQ(plat::redo_record_length(r), bytes.size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "INVGRP04");
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), uint8_t(0xEE)), 0) << "no byte of the placed file";
  std::size_t used = 0;
  const auto back = plat::decode_redo_record(bytes, used);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(used, bytes.size());
  const plat::HeldFile& f = back->files.at("I-ACME.RPT");
  EXPECT_TRUE(f.fresh);
  EXPECT_EQ(f.size, 700);
  EXPECT_EQ(f.placed, placed.placed);
  EXPECT_EQ(f.placed_sum,
            plat::placed_bytes_sum(bytes_of(std::string(512, '\xEE') + std::string(188, '\xEF'))));
  EXPECT_TRUE(f.blocks.empty());
  EXPECT_EQ(back->files.at("I-ACME.J").blocks.size(), 1u);
}

}  // namespace
