// Write groups: a document's writes held in memory and read back, checked at
// the call, written whole through the redo log at the commit, dropped when
// abandoned, and finished or dropped by the next mount after a kill.
#include "platform/write_group.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drive_folders.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/redo_log.h"
#include "platform/runtime.h"
#include "platform/runtime_machine.h"
#include "support/error_of.h"
#include "temp_folder.h"

namespace {

using plat::FileMode;
using testutil::slurp;
using testutil::spit;
namespace fs = std::filesystem;

using Folder = std::map<std::string, std::string>;  // host name -> bytes

using test_support::error_of;

std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string text_of(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

class WriteGroupTest : public ::testing::Test {
 protected:
  WriteGroupTest() {
    fs::create_directories(folder());
    mount();
  }
  fs::path folder() const { return tmp.path() / "C"; }
  fs::path c_file(const std::string& name) const { return folder() / name; }
  // A new machine start on the same folder: what a run after a kill finds.
  void mount() {
    dos = std::make_unique<plat::Dos>();
    plat::Drive d;
    d.letter = 'C';
    d.folder = folder();
    dos->add_drive(d);
    dos->set_current_drive('C');
  }
  Folder snapshot() const {
    Folder out;
    for (const auto& e : fs::directory_iterator(folder()))
      out[e.path().filename().string()] = slurp(e.path());
    return out;
  }
  plat::DriveFaults& faults() { return dos->drive('C')->faults; }
  // Commits the open group with the commit stopped at `step`, as a kill
  // there would stop it; the process is then gone. False when stopped,
  // true when the commit had fewer steps and completed.
  bool commit_killed_at(int step) { return testutil::commit_killed_at(dos, step); }

  // A company of three files: records of 4 bytes, a status text, a list.
  void lay_out_company() {
    spit(c_file("I-ACME.L"), "AAAABBBBCCCC");
    spit(c_file("I-ACME.S"), "status 1\r\n");
    spit(c_file("I-ACME.J"), "line 1\r\n");
    spit(c_file("OLD.TMP"), "old");
  }
  // One document: a record changed and one added, the status rewritten, a
  // line appended, a new file, a file deleted and one renamed.
  void write_document() {
    dos->open(1, "I-ACME.L", FileMode::random, 4);
    dos->put(1, 2, bytes_of("bbbb"));
    dos->put(1, 4, bytes_of("DDDD"));
    dos->open(2, "I-ACME.S", FileMode::output);
    dos->write_text(2, "status 2");
    dos->close(2);
    dos->open(2, "I-ACME.J", FileMode::append);
    dos->write_text(2, "line 2");
    dos->close(2);
    dos->write_all("I-ACME.NEW", bytes_of("new file"));
    dos->remove("OLD.TMP");
    dos->rename("I-ACME.NEW", "I-ACME.N");
    dos->close(1);
  }
  Folder after_document() const {
    return Folder{{"I-ACME.L", "AAAAbbbbCCCCDDDD"},
                  {"I-ACME.S", "status 2\r\n"},
                  {"I-ACME.J", "line 1\r\nline 2\r\n"},
                  {"I-ACME.N", "new file"}};
  }

  testutil::TempFolder tmp;
  std::unique_ptr<plat::Dos> dos;
};

TEST_F(WriteGroupTest, HeldWritesAreReadBackAndReachTheDiskOnlyAtTheCommit) {
  lay_out_company();
  const Folder before = snapshot();
  dos->begin_group();
  write_document();
  EXPECT_EQ(snapshot(), before);

  // The program's own reads see the document.
  dos->open(1, "I-ACME.L", FileMode::random, 4);
  EXPECT_EQ(text_of(dos->get(1, 2)), "bbbb");
  EXPECT_EQ(text_of(dos->get(1, 3)), "CCCC");
  EXPECT_EQ(text_of(dos->get(1, 4)), "DDDD");
  EXPECT_EQ(dos->get(1, 5), std::vector<uint8_t>(4, 0));
  EXPECT_TRUE(dos->eof(1));
  EXPECT_EQ(dos->length_of(1), 16);
  dos->open(2, "I-ACME.S", FileMode::input);
  EXPECT_EQ(dos->line_input(2), "status 2");
  dos->close(2);
  EXPECT_EQ(text_of(dos->read_all("I-ACME.J")), "line 1\r\nline 2\r\n");
  EXPECT_FALSE(dos->exists("OLD.TMP"));
  EXPECT_FALSE(dos->exists("I-ACME.NEW"));
  std::vector<std::string> names;
  for (const auto& f : dos->find("*.*")) names.push_back(f.name + " " + std::to_string(f.size));
  EXPECT_EQ(names, (std::vector<std::string>{"I-ACME.J 16", "I-ACME.L 16", "I-ACME.N 8", "I-ACME.S 10"}));
  EXPECT_EQ(snapshot(), before);

  dos->commit_group();
  EXPECT_EQ(dos->group_depth(), 0);
  EXPECT_EQ(snapshot(), after_document());  // no log, no scratch copy left
  // A file open across the commit reads the disk again.
  EXPECT_EQ(text_of(dos->get(1, 4)), "DDDD");
  dos->put(1, 5, bytes_of("EEEE"));
  dos->close_all();
  EXPECT_EQ(slurp(c_file("I-ACME.L")), "AAAAbbbbCCCCDDDDEEEE");
}

// The room a group needs is what its files add to the disk: kept up to date
// by each change, it equals the held sizes less the sizes on the disk.
TEST_F(WriteGroupTest, TheGrowthOfAGroupFollowsEveryKindOfChange) {
  lay_out_company();
  plat::HeldWrites h(folder());
  const auto recomputed = [&] {
    int64_t total = 0;
    for (const auto& [host, f] : h.files()) {
      std::error_code ec;
      const auto on_disk = fs::file_size(folder() / host, ec);
      total += (f.present ? f.size : 0) - (ec ? 0 : int64_t(on_disk));
    }
    return std::max<int64_t>(0, total);
  };
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"record beyond the end", [&] { h.write("I-ACME.L", 20, bytes_of("EEEE")); }},
      {"record inside", [&] { h.write("I-ACME.L", 0, bytes_of("aaaa")); }},
      {"new file", [&] { h.create("I-ACME.NEW"); }},
      {"new file written", [&] { h.write("I-ACME.NEW", 0, bytes_of(std::string(700, 'n'))); }},
      {"file removed", [&] { h.remove("OLD.TMP"); }},
      {"renamed over a file", [&] { h.rename("I-ACME.NEW", "I-ACME.S"); }},
      {"rewritten shorter", [&] { h.create("I-ACME.J"); }},
      {"removed file made again", [&] { h.write("OLD.TMP", 0, bytes_of("o")); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    EXPECT_EQ(h.growth(), recomputed());
  }
  EXPECT_EQ(h.growth(), 12 + 700 - 10 - 8 + 1 - 3);
}

// A file patched in many places: runs of blocks reach the disk whole, what
// lies between them stays as it was.
TEST_F(WriteGroupTest, ACommitWritesEveryHeldBlockOfAPatchedFile) {
  std::string disk(5000, '.');
  for (size_t i = 0; i < disk.size(); ++i) disk[i] = char('a' + i % 26);
  spit(c_file("I-ACME.L"), disk);
  dos->begin_group();
  dos->open(1, "I-ACME.L", FileMode::random, 100);
  std::string want = disk;
  for (int record : {1, 2, 3, 6, 7, 12, 30, 50, 51, 60}) {
    const std::string rec(100, char('A' + record % 26));
    dos->put(1, record, bytes_of(rec));
    if (want.size() < size_t(record) * 100) want.resize(size_t(record) * 100, '\0');
    want.replace(size_t(record - 1) * 100, 100, rec);
  }
  dos->close(1);
  dos->commit_group();
  EXPECT_EQ(slurp(c_file("I-ACME.L")), want);
}

// A group remembers the drive, the held file, the block and the disk page it
// used last: each record read back is the one last written, though nested
// groups end both ways, a second group starts on the same open file, and the
// commit writes what the group read.
TEST_F(WriteGroupTest, RecordsReadBackAreTheLastWrittenAcrossNestedGroupsAndCommits) {
  spit(c_file("LEDGER"), std::string(600, '.'));
  std::map<int, std::string> want;  // record -> its bytes
  for (int r = 1; r <= 6; ++r) want[r] = std::string(100, '.');
  dos->open(1, "LEDGER", FileMode::random, 100);
  const auto put = [&](int record, char c) {
    want[record] = std::string(100, c);
    dos->put(1, record, bytes_of(want[record]));
  };
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const auto& [record, bytes] : want)
      EXPECT_EQ(text_of(dos->get(1, record)), bytes) << "record " << record;
  };
  const auto on_disk = [&] {
    std::string out;
    for (const auto& [record, bytes] : want) {
      out.resize(size_t(record - 1) * 100, '\0');
      out += bytes;
    }
    return out;
  };
  check("before the group");  // the file's pages are read before the group
  dos->begin_group();
  put(1, 'a');
  put(6, 'b');  // across the first two blocks
  check("in the group");
  dos->begin_group();
  put(1, 'c');
  put(7, 'd');
  check("in the inner group");
  dos->abandon_group();
  want[1] = std::string(100, 'a');
  want.erase(7);
  put(2, 'e');  // the block of record 1, as the outer group holds it
  check("after the inner group was abandoned");
  dos->begin_group();
  put(3, 'f');
  dos->commit_group();
  put(3, 'g');
  put(12, 'h');
  check("after the inner group was kept");
  dos->commit_group();
  check("after the commit");
  EXPECT_EQ(slurp(c_file("LEDGER")), on_disk());

  const std::string committed = on_disk();
  const auto before = want;
  dos->begin_group();
  put(2, 'i');
  put(12, 'j');
  check("in a second group");
  dos->abandon_group();
  want = before;
  check("after the second group was abandoned");
  dos->begin_group();
  put(5, 'k');
  dos->commit_group();
  check("after a second commit");
  dos->close(1);
  EXPECT_EQ(slurp(c_file("LEDGER")), on_disk());
  EXPECT_NE(on_disk(), committed);
}

// Names made, moved and removed in a group: a file read after a rename, a
// new file under the old name, and writes after a held file is dropped all
// see their own bytes.
TEST_F(WriteGroupTest, FilesReadAfterARenameOrARemoveInTheGroupHoldTheirOwnBytes) {
  spit(c_file("KEPT.DAT"), std::string(300, 'k'));
  const auto record = [&](const char* name, int r) {
    dos->open(2, name, FileMode::random, 100);
    const std::string out = text_of(dos->get(2, r));
    dos->close(2);
    return out;
  };
  const auto put = [&](const char* name, int r, char c) {
    dos->open(2, name, FileMode::random, 100);
    dos->put(2, r, bytes_of(std::string(100, c)));
    dos->close(2);
  };
  dos->begin_group();
  dos->write_all("A.DAT", bytes_of(std::string(200, 'x')));
  put("A.DAT", 2, 'y');
  EXPECT_EQ(record("A.DAT", 1), std::string(100, 'x'));
  dos->rename("A.DAT", "B.DAT");
  dos->write_all("A.DAT", bytes_of(std::string(200, 'z')));
  EXPECT_EQ(record("B.DAT", 2), std::string(100, 'y'));
  EXPECT_EQ(record("A.DAT", 2), std::string(100, 'z'));
  put("A.DAT", 1, 'w');
  put("KEPT.DAT", 2, 'm');
  dos->rename("KEPT.DAT", "MOVED.DAT");  // a file on the disk: moved by copy
  put("MOVED.DAT", 3, 'n');
  EXPECT_EQ(record("MOVED.DAT", 2), std::string(100, 'm'));
  dos->remove("B.DAT");  // made in the group: dropped from it
  put("A.DAT", 3, 'v');
  EXPECT_EQ(record("A.DAT", 1), std::string(100, 'w'));
  EXPECT_EQ(record("MOVED.DAT", 1), std::string(100, 'k'));
  dos->commit_group();
  EXPECT_EQ(slurp(c_file("A.DAT")), std::string(100, 'w') + std::string(100, 'z') + std::string(100, 'v'));
  EXPECT_EQ(slurp(c_file("MOVED.DAT")),
            std::string(100, 'k') + std::string(100, 'm') + std::string(100, 'n'));
  EXPECT_FALSE(fs::exists(c_file("B.DAT")));
  EXPECT_FALSE(fs::exists(c_file("KEPT.DAT")));
}

// The held writes of a nested group start as a copy of the outer ones: a
// copy or a move holds its own blocks and remembers nothing of the other's.
TEST_F(WriteGroupTest, ACopyOfHeldWritesChangesApartFromItsOriginal) {
  spit(c_file("F"), "....");
  const auto read = [](const plat::HeldWrites& h) {
    std::string out(4, '?');
    out.resize(h.read("F", 0, reinterpret_cast<uint8_t*>(out.data()), out.size()));
    return out;
  };
  plat::HeldWrites h(folder());
  h.write("F", 0, bytes_of("a"));
  EXPECT_EQ(read(h), "a...");
  plat::HeldWrites copy = h;
  copy.write("F", 1, bytes_of("b"));
  h.write("F", 2, bytes_of("c"));
  EXPECT_EQ(read(h), "a.c.");
  EXPECT_EQ(read(copy), "ab..");
  plat::HeldWrites moved = std::move(copy);
  moved.write("F", 3, bytes_of("d"));
  EXPECT_EQ(read(moved), "ab.d");
  h = moved;
  h.write("F", 0, bytes_of("e"));
  EXPECT_EQ(read(h), "eb.d");
  EXPECT_EQ(read(moved), "ab.d");
}

// A write into a block not held yet keeps the file's bytes around it (and
// zeros past its end), whether it covers the block whole, its head, its
// tail, its middle or runs on into the next; over a file of the disk and
// over one written below.
TEST_F(WriteGroupTest, AWriteKeepsTheFilesBytesAroundItInEveryPartOfABlock) {
  constexpr int64_t b = plat::held_block_size;
  std::string disk(std::size_t(2 * b + 100), '.');
  for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = char('a' + i % 26);
  const std::vector<std::pair<int64_t, int64_t>> writes = {
      // offset, length
      {0, b},     {b, b},           {0, 10},          {b - 10, 10},   {b + 5, 20},      {b - 3, 6},
      {0, 3 * b}, {2 * b + 50, 50}, {2 * b + 90, 40}, {3 * b + 7, 9}, {2 * b + 100, 1}, {5, 2 * b}};
  for (const bool below : {false, true}) {
    for (const auto& [offset, length] : writes) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << length << ", below " << below);
      spit(c_file("F"), disk);
      plat::HeldWrites lower(folder());
      plat::HeldWrites h(folder());
      if (below) {
        lower.write("F", 1, bytes_of("X"));
        h.set_below(&lower);
      }
      std::string expected = disk;
      if (below) expected[1] = 'X';
      const std::string text(std::size_t(length), '#');
      h.write("F", offset, bytes_of(text));
      if (expected.size() < std::size_t(offset + length)) expected.resize(std::size_t(offset + length), '\0');
      expected.replace(std::size_t(offset), std::size_t(length), text);
      EXPECT_EQ(text_of(h.read_whole("F")), expected);
    }
  }
}

// Reads of every length and place over a file of several disk pages, with
// blocks held here and below, see the held bytes where they are held and the
// disk's elsewhere (zeros past the end); a page read whole and then in part
// reads the same.
TEST_F(WriteGroupTest, ReadsOverManyPagesSeeHeldBlocksAndTheDiskAlike) {
  constexpr std::size_t page = 32768;
  std::string disk(5 * page + 1000, '.');
  for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = char('A' + (i * 7 + i / 512) % 26);
  spit(c_file("F"), disk);
  plat::HeldWrites lower(folder());
  plat::HeldWrites h(folder());
  h.set_below(&lower);
  std::string expected = disk;
  const auto hold = [&](plat::HeldWrites& where, std::size_t at, const std::string& text) {
    where.write("F", int64_t(at), bytes_of(text));
    expected.replace(at, text.size(), text);
  };
  hold(lower, page + 100, std::string(600, 'x'));  // below, across two blocks
  hold(h, 2 * page - 10, std::string(20, 'y'));    // here, across a page's end
  hold(h, 5, "z");
  // Offset and length: the fourth page is held nowhere, so it is read
  // whole, twice, in part, and with its neighbours.
  const std::vector<std::pair<std::size_t, std::size_t>> reads = {{0, disk.size() + 100},
                                                                  {page, page},
                                                                  {page - 1, page + 2},
                                                                  {2 * page, 2 * page},
                                                                  {3 * page, page},
                                                                  {3 * page, page},
                                                                  {3 * page + 7, 9},
                                                                  {3 * page - 512, 2 * page + 1000},
                                                                  {100, 50},
                                                                  {5 * page + 990, 20},
                                                                  {0, page},
                                                                  {page + 90, 700}};
  for (const auto& [offset, length] : reads) {
    SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << length);
    std::string got(length, '?');
    got.resize(h.read("F", int64_t(offset), reinterpret_cast<uint8_t*>(got.data()), length));
    EXPECT_EQ(got, expected.substr(offset, length));
  }
}

TEST_F(WriteGroupTest, AnAbandonedGroupWritesNothingAndAnInnerOneDropsOnlyItsOwn) {
  lay_out_company();
  const Folder before = snapshot();
  dos->open(3, "I-ACME.L", FileMode::random, 4);  // open before the group, used after it
  dos->begin_group();
  write_document();
  dos->abandon_group();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(text_of(dos->get(3, 2)), "BBBB");
  EXPECT_EQ(dos->length_of(3), 12);

  dos->begin_group();
  dos->put(3, 1, bytes_of("1111"));
  dos->begin_group();
  dos->put(3, 2, bytes_of("2222"));
  dos->remove("OLD.TMP");
  dos->abandon_group();  // the inner document only
  EXPECT_EQ(text_of(dos->get(3, 2)), "BBBB");
  EXPECT_TRUE(dos->exists("OLD.TMP"));
  dos->begin_group();
  dos->put(3, 3, bytes_of("3333"));
  dos->commit_group();  // kept in the outer group
  EXPECT_EQ(dos->group_depth(), 1);
  EXPECT_EQ(snapshot(), before);
  dos->commit_group();
  EXPECT_EQ(slurp(c_file("I-ACME.L")), "1111BBBB3333");
  EXPECT_EQ(slurp(c_file("OLD.TMP")), "old");
}

TEST_F(WriteGroupTest, TheDrivesErrorsAreRaisedAtTheCallAndTheFailedWriteIsNotHeld) {
  struct Case {
    const char* what;
    std::function<void()> arm;
    int code;
  };
  const Case cases[] = {
      {"write protected", [&] { faults().write_protected = true; }, plat::err::permission_denied},
      {"not ready", [&] { faults().not_ready = true; }, plat::err::disk_not_ready},
      {"full", [&] { faults().full_after = 1; }, plat::err::disk_full},
      {"nth write", [&] { faults().fail_nth_write = faults().writes_seen + 1; }, plat::err::disk_full},
      {"nth operation with 70",
       [&] {
         faults().fail_nth = 1;
         faults().fail_code = plat::err::permission_denied;
       },
       plat::err::permission_denied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit(c_file("R.DAT"), "aabb");
    mount();
    dos->open(1, "R.DAT", FileMode::random, 2);
    dos->begin_group();
    dos->put(1, 1, bytes_of("AA"));
    c.arm();
    EXPECT_EQ(error_of([&] { dos->put(1, 3, bytes_of("CC")); }), c.code);
    faults() = plat::DriveFaults{};
    EXPECT_EQ(dos->length_of(1), 4);
    EXPECT_EQ(slurp(c_file("R.DAT")), "aabb");
    dos->commit_group();
    dos->close_all();
    EXPECT_EQ(slurp(c_file("R.DAT")), "AAbb");
  }
}

// A kill at every step of a commit: the next mount finds the company as it
// was before the document (the log not complete) or with all of it.
TEST_F(WriteGroupTest, AKillAtAnyStepOfTheCommitLeavesAllOrNothingAfterTheNextMount) {
  int stopped = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    fs::remove_all(folder());
    fs::create_directories(folder());
    lay_out_company();
    const Folder before = snapshot();
    mount();
    dos->begin_group();
    write_document();
    if (commit_killed_at(step)) break;
    ++stopped;
    mount();
    EXPECT_EQ(snapshot(), step == 1 ? before : after_document());
    // The next run writes on as if nothing had happened.
    dos->write_all("NEXT.DAT", bytes_of("x"));
    EXPECT_EQ(slurp(c_file("NEXT.DAT")), "x");
  }
  EXPECT_GE(stopped, 6);  // log written, complete, and each of the five files applied
}

// Files are applied in place: a kill halfway through one leaves it torn (cut
// short, old bytes past the new ones, a new file half made), and the next
// mount writes every file of the group whole from the log.
TEST_F(WriteGroupTest, AKillHalfwayThroughAFileIsFinishedByTheNextMount) {
  lay_out_company();
  spit(c_file("I-ACME.S"), "status 1 with a long tail\r\n");
  dos.reset();
  mount();
  dos->begin_group();
  write_document();
  dos->stop_commit_at(2);  // the log is complete, nothing applied
  EXPECT_THROW(dos->commit_group(), plat::CommitStopped);
  dos.reset();
  spit(c_file("I-ACME.L"), "AAAAbb");                            // a patch cut short
  spit(c_file("I-ACME.S"), "status 2\r\nwith a long tail\r\n");  // new bytes over old, not yet cut
  spit(c_file("I-ACME.N"), "new");                               // a new file half made
  mount();
  EXPECT_EQ(snapshot(), after_document());
}

// A log whose header is cut short cannot tell how far it was applied: it is
// kept aside, and the files are left as they are.
TEST_F(WriteGroupTest, ALogThatIsCutShortOrDamagedIsDroppedAtTheMount) {
  lay_out_company();
  const Folder before = snapshot();
  dos->begin_group();
  write_document();
  dos->stop_commit_at(2);  // the log is complete
  EXPECT_THROW(dos->commit_group(), plat::CommitStopped);
  dos.reset();
  const std::string log = slurp(c_file(std::string(plat::redo_log_name)));
  ASSERT_GT(log.size(), plat::redo_log_header_length + 40);
  struct Case {
    const char* what;
    std::string bytes;
    bool kept_aside;
  };
  std::string flipped = log;
  flipped[log.size() / 2] = char(flipped[log.size() / 2] ^ 0x10);
  const Case cases[] = {
      {"cut short", log.substr(0, log.size() - 9), false},
      {"cut just after its header", log.substr(0, plat::redo_log_header_length + 5), false},
      {"cut in its header", log.substr(0, 5), true},
      {"empty", "", false},
      {"one byte changed", flipped, false},
  };
  const std::string kept(plat::kept_log_name);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit(c_file(std::string(plat::redo_log_name)), c.bytes);
    mount();
    EXPECT_EQ(dos->drives_with_log_kept_aside().size(), c.kept_aside ? 1u : 0u);
    Folder now = snapshot();
    EXPECT_EQ(now[kept], c.kept_aside ? c.bytes : "");
    now.erase(kept);
    EXPECT_EQ(now, before);
    fs::remove(c_file(kept));
  }
  // The whole log, once more: applied.
  spit(c_file(std::string(plat::redo_log_name)), log);
  mount();
  EXPECT_EQ(snapshot(), after_document());
}

// A log written by the versions before (version 1 summed its bytes one at a
// time, version 2 eight at a time; neither named a group across drives nor
// moved files; up to version 3 a log had no header) is still finished by the
// mount: a user may upgrade with one pending.
TEST_F(WriteGroupTest, ALogOfTheVersionsBeforeIsStillFinishedAtTheMount) {
  lay_out_company();
  const Folder before = snapshot();
  dos->begin_group();
  write_document();
  dos->stop_commit_at(2);  // the log is complete
  EXPECT_THROW(dos->commit_group(), plat::CommitStopped);
  dos.reset();
  const std::string now =
      slurp(c_file(std::string(plat::redo_log_name))).substr(plat::redo_log_header_length);
  ASSERT_EQ(now.substr(0, 8), "INVGRP03");
  // The same record without what version 3 added after the magic: the
  // group (0), its role (0) and the count of other drives (0).
  ASSERT_EQ(now.substr(8, 24), std::string(24, '\0'));
  const std::string body = now.substr(0, 8) + now.substr(32, now.size() - 32 - 16);
  const auto older = [&](const std::string& magic, uint64_t sum) {
    std::string log = magic + body.substr(8) + std::string(8, '\0') + now.substr(now.size() - 8);
    for (std::size_t i = 0; i < 8; ++i) log[log.size() - 16 + i] = char(uint8_t(sum >> (8 * i)));
    return log;
  };
  std::string v2_body = "INVGRP02" + body.substr(8);
  uint64_t fnv = 14695981039346656037ull;
  for (char c : "INVGRP01" + body.substr(8)) {
    fnv ^= uint8_t(c);
    fnv *= 1099511628211ull;
  }
  const std::string logs[] = {older("INVGRP01", fnv),
                              older("INVGRP02", plat::redo_record_sum(bytes_of(v2_body))), now};
  for (const std::string& log : logs) {
    SCOPED_TRACE(log.substr(0, 8));
    std::string damaged = log;
    damaged[20] = char(damaged[20] ^ 1);
    spit(c_file(std::string(plat::redo_log_name)), damaged);
    mount();
    EXPECT_EQ(snapshot(), before);
    spit(c_file(std::string(plat::redo_log_name)), log);
    mount();
    EXPECT_EQ(snapshot(), after_document());
    for (const auto& [name, bytes] : before) spit(c_file(name), bytes);
    fs::remove(c_file("I-ACME.N"));
  }
}

TEST_F(WriteGroupTest, TheLogRoundTripsAndRefusesNamesOutsideItsFolder) {
  std::map<std::string, plat::HeldFile> files;
  plat::HeldFile patch;
  patch.size = 700;
  patch.blocks[1] = std::vector<uint8_t>(plat::held_block_size, 7);
  files["I-ACME.L"] = patch;
  plat::HeldFile gone;
  gone.present = false;
  files["OLD.TMP"] = gone;
  const auto decoded = plat::decode_redo_log(plat::encode_redo_log(files));
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), 2u);
  EXPECT_EQ(decoded->at("I-ACME.L").size, 700);
  // Only the bytes up to the size are kept: the rest of the block reads as zeros.
  EXPECT_EQ(decoded->at("I-ACME.L").blocks.at(1)[187], 7);
  EXPECT_EQ(decoded->at("I-ACME.L").blocks.at(1)[188], 0);
  EXPECT_FALSE(decoded->at("OLD.TMP").present);

  files.clear();
  files["../ESCAPE"] = patch;
  EXPECT_FALSE(plat::decode_redo_log(plat::encode_redo_log(files)).has_value());
}

// ---- commits whose files are flushed later ----

namespace {

class DeferredFlushTest : public WriteGroupTest {
 protected:
  DeferredFlushTest() { lay_out_company(); }
  void mount_deferring() {
    mount();
    dos->defer_flushes(true);
  }
  std::string log_bytes() const { return slurp(c_file(std::string(plat::redo_log_name))); }
  bool log_there() const { return fs::exists(c_file(std::string(plat::redo_log_name))); }
  std::size_t records_in_log() const {
    const std::string log = log_bytes();
    return plat::decode_redo_records(bytes_of(log)).size();
  }
  // A second document over the first: a record the first wrote written
  // again, one added, a line appended, the first one's new file removed.
  void write_second_document() {
    dos->open(1, "I-ACME.L", FileMode::random, 4);
    dos->put(1, 2, bytes_of("2222"));
    dos->put(1, 5, bytes_of("EEEE"));
    dos->close(1);
    dos->open(2, "I-ACME.J", FileMode::append);
    dos->write_text(2, "line 3");
    dos->close(2);
    dos->remove("I-ACME.N");
  }
  Folder after_second() const {
    return Folder{{"I-ACME.L", "AAAA2222CCCCDDDDEEEE"},
                  {"I-ACME.S", "status 2\r\n"},
                  {"I-ACME.J", "line 1\r\nline 2\r\nline 3\r\n"}};
  }
  void commit_both() {
    dos->begin_group();
    write_document();
    dos->commit_group();
    dos->begin_group();
    write_second_document();
    dos->commit_group();
  }
  // The folder without the log.
  Folder files() const {
    Folder f = snapshot();
    f.erase(std::string(plat::redo_log_name));
    return f;
  }
};

}  // namespace

// While a program runs, two documents committed one after the other are
// both in the log, their files written but not flushed. Whatever a kill or
// a power cut leaves of those files, the next mount writes both documents
// again in order: every file as the last document left it.
TEST_F(DeferredFlushTest, AKillAfterTwoCommitsLeavesBothDocumentsAfterTheNextMount) {
  const Folder before = snapshot();
  struct Case {
    const char* what;
    std::function<void()> damage;  // what the disk lost of the unflushed writes
  };
  const Case cases[] = {
      {"the files as written (the process killed)", [] {}},
      {"none of the writes reached the disk (a power cut)",
       [&] {
         for (const auto& [name, bytes] : before) spit(c_file(name), bytes);
         fs::remove(c_file("I-ACME.N"));
       }},
      {"the first document only reached the disk",
       [&] {
         for (const auto& [name, bytes] : after_document()) spit(c_file(name), bytes);
       }},
      {"files cut short and a removed file back",
       [&] {
         spit(c_file("I-ACME.L"), "AAAA22");
         spit(c_file("I-ACME.J"), "line 1\r\n");
         spit(c_file("I-ACME.N"), "new");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder());
    fs::create_directories(folder());
    lay_out_company();
    mount_deferring();
    commit_both();
    EXPECT_EQ(files(), after_second());
    ASSERT_TRUE(log_there());
    EXPECT_EQ(records_in_log(), 2u);
    dos->stop_as_killed();
    dos.reset();
    c.damage();
    mount();
    EXPECT_EQ(snapshot(), after_second());  // and no log left
  }
}

// A kill at every step of a commit made with an earlier document still in
// the log: the next mount finds the earlier document and either none of the
// later one (its record cut short) or all of it.
TEST_F(DeferredFlushTest, AKillAtAnyStepWithAnEarlierDocumentInTheLogLeavesAllOrNothingOfTheLater) {
  int stopped = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    fs::remove_all(folder());
    fs::create_directories(folder());
    lay_out_company();
    mount_deferring();
    dos->begin_group();
    write_document();
    dos->commit_group();
    dos->begin_group();
    write_second_document();
    if (commit_killed_at(step)) break;
    ++stopped;
    mount();
    EXPECT_EQ(snapshot(), step == 1 ? after_document() : after_second());
  }
  EXPECT_GE(stopped, 5);  // cut short, on the disk, and each of the three files applied
}

// The log's records check themselves one by one: a damaged record after the
// point the log was applied to is dropped with every record after it, the
// records before it are replayed. One before that point keeps the whole log
// aside, unapplied: the files stay as the disk holds them. The log is taken
// as a power cut leaves it: its header as the second record's flush wrote
// it, saying the first was applied.
TEST_F(DeferredFlushTest, ARecordCutShortOrDamagedIsDroppedWithTheRecordsAfterIt) {
  const Folder before = snapshot();
  mount_deferring();
  dos->begin_group();
  write_document();
  dos->commit_group();
  const std::string first_log = log_bytes();
  const std::size_t first_length = first_log.size();
  dos->begin_group();
  write_second_document();
  dos->commit_group();
  const std::string log =
      first_log.substr(0, plat::redo_log_header_length) + log_bytes().substr(plat::redo_log_header_length);
  ASSERT_GT(log.size(), first_length + 40);
  dos->stop_as_killed();
  dos.reset();
  const auto flipped = [&](std::size_t at) {
    std::string s = log;
    s[at] = char(s[at] ^ 0x04);
    return s;
  };
  struct Case {
    const char* what;
    std::string log;
    Folder expected;
    bool kept_aside;
  };
  const Case cases[] = {
      {"the second cut short", log.substr(0, log.size() - 3), after_document(), false},
      {"the second cut at its start", log.substr(0, first_length + 5), after_document(), false},
      {"a byte of the second changed", flipped(first_length + (log.size() - first_length) / 2),
       after_document(), false},
      {"a byte of the first changed", flipped(first_length / 2), before, true},
      {"both whole", log, after_second(), false},
  };
  const std::string kept(plat::kept_log_name);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : before) spit(c_file(name), bytes);  // nothing flushed
    fs::remove(c_file("I-ACME.N"));
    spit(c_file(std::string(plat::redo_log_name)), c.log);
    mount();
    dos.reset();
    Folder now = snapshot();
    EXPECT_EQ(now.count(kept), c.kept_aside ? 1u : 0u);
    now.erase(kept);
    fs::remove(c_file(kept));
    EXPECT_EQ(now, c.expected);
  }
}

// A change of the files outside a group, after commits still in the log,
// checkpoints the log first: a kill after it, and the replay, can never
// put the document's bytes back over the change.
TEST_F(DeferredFlushTest, AWriteOutsideAGroupAfterACommitSurvivesAKill) {
  struct Case {
    const char* what;
    std::function<void(plat::Dos&)> change;
    std::function<void(Folder&)> expect;
  };
  const Case cases[] = {
      {"a record put",
       [](plat::Dos& d) {
         d.open(1, "I-ACME.L", FileMode::random, 4);
         d.put(1, 2, bytes_of("XXXX"));
         d.close(1);
       },
       [](Folder& f) { f["I-ACME.L"] = "AAAAXXXXCCCCDDDDEEEE"; }},
      {"a line appended",
       [](plat::Dos& d) {
         d.open(2, "I-ACME.J", FileMode::append);
         d.write_text(2, "line 4");
         d.close(2);
       },
       [](Folder& f) { f["I-ACME.J"] += "line 4\r\n"; }},
      {"a file rewritten",
       [](plat::Dos& d) {
         d.open(2, "I-ACME.S", FileMode::output);
         d.write_text(2, "status 3");
         d.close(2);
       },
       [](Folder& f) { f["I-ACME.S"] = "status 3\r\n"; }},
      {"a whole-file write", [](plat::Dos& d) { d.write_all("I-ACME.L", bytes_of("ZZZZ")); },
       [](Folder& f) { f["I-ACME.L"] = "ZZZZ"; }},
      {"a file removed", [](plat::Dos& d) { d.remove("I-ACME.S"); }, [](Folder& f) { f.erase("I-ACME.S"); }},
      {"a file renamed", [](plat::Dos& d) { d.rename("I-ACME.J", "I-ACME.N"); },
       [](Folder& f) {
         f["I-ACME.N"] = f["I-ACME.J"];
         f.erase("I-ACME.J");
       }},
      {"a file made",
       [](plat::Dos& d) {
         d.open(1, "I-ACME.N", FileMode::random, 4);
         d.put(1, 1, bytes_of("NNNN"));
         d.close(1);
       },
       [](Folder& f) { f["I-ACME.N"] = "NNNN"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder());
    fs::create_directories(folder());
    lay_out_company();
    mount_deferring();
    commit_both();
    ASSERT_TRUE(log_there());
    c.change(*dos);
    EXPECT_FALSE(log_there());
    dos->stop_as_killed();
    dos.reset();
    mount();
    Folder expected = after_second();
    c.expect(expected);
    EXPECT_EQ(snapshot(), expected);
  }
}

// The log goes when the program ends (flushes no longer deferred), when the
// drive is unmounted or the machine ends, and at once when it grows large.
TEST_F(DeferredFlushTest, TheLogIsCheckpointedAtTheEndAndWhenItGrowsLarge) {
  const std::function<void()> ends[] = {
      [&] { dos->defer_flushes(false); },
      [&] { dos->remove_drive('C'); },
      [&] { dos.reset(); },
  };
  for (const auto& end : ends) {
    fs::remove_all(folder());
    fs::create_directories(folder());
    lay_out_company();
    mount_deferring();
    commit_both();
    EXPECT_TRUE(log_there());
    end();
    EXPECT_EQ(snapshot(), after_second());
  }
  mount_deferring();
  dos->begin_group();
  dos->write_all("BIG.DAT", std::vector<uint8_t>(std::size_t{3} << 20, 0x5A));
  dos->commit_group();
  EXPECT_FALSE(log_there());
  EXPECT_EQ(fs::file_size(c_file("BIG.DAT")), std::size_t{3} << 20);
}

// Through the run-time: a group object around one document, dropped when
// an error leaves it, and every group dropped when the program ends.
TEST(WriteGroupRuntime, AnErrorInsideTheDocumentDropsItAndACommitWritesIt) {
  plat::ProgramTable table;
  static bool log_while_running = false;
  struct Doc : plat::Program {
    void run(plat::Runtime& rt) override {
      {
        plat::WriteGroup group(rt);
        rt.open(1, "C:BOOK.DAT", FileMode::random, 4);
        rt.put(1, 1, bytes_of("GOOD"));
        rt.close(1);
        group.commit();
        // The program runs on: its commit's record stays in the log.
        log_while_running =
            fs::exists(plat::machine_of(rt).dos().drive('C')->folder / std::string(plat::redo_log_name));
      }
      plat::WriteGroup group(rt);
      rt.open(1, "C:BOOK.DAT", FileMode::random, 4);
      rt.put(1, 2, bytes_of("HALF"));
      rt.open(2, "C:MISSING.DAT", FileMode::input);  // 53: the program stops
      group.commit();
    }
  };
  struct Forgets : plat::Program {
    void run(plat::Runtime& rt) override {
      rt.begin_group();
      rt.kill("C:BOOK.DAT");
      rt.end(0);
    }
  };
  table.add("DOC", [] { return std::make_unique<Doc>(); });
  table.add("FORGETS", [] { return std::make_unique<Forgets>(); });
  plat::HeadlessMachine hm(table, "");
  for (const char* n : {"DOC", "FORGETS"}) {
    const auto text = plat::ProgramTable::file_contents(n);
    hm.dos().write_all(std::string("C:") + n + ".EXE", std::vector<uint8_t>(text.begin(), text.end()));
  }
  hm.machine().exec("C:DOC.EXE", "");
  EXPECT_EQ(text_of(hm.dos().read_all("C:BOOK.DAT")), "GOOD");
  // Checkpointed when the program ended.
  EXPECT_TRUE(log_while_running);
  EXPECT_FALSE(fs::exists(hm.dos().drive('C')->folder / std::string(plat::redo_log_name)));
  EXPECT_EQ(hm.dos().group_depth(), 0);
  hm.machine().exec("C:FORGETS.EXE", "");
  EXPECT_EQ(hm.dos().group_depth(), 0);
  EXPECT_TRUE(hm.dos().exists("C:BOOK.DAT"));
}

}  // namespace
