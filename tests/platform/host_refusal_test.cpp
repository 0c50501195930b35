// What the host refuses reaches the programs as the drive's errors, and
// nothing it refuses is answered as saved: a drive folder the session may
// not write (another user's, a read-only mount) is write protected from its
// mount; a file it may only read refuses the document that would write it;
// a flush or a write that fails while the commits kept for the answer are
// made durable drops them and raises the error where the user is answered
// (at the key wait, after a paint, at the session's end), and nothing of
// them is written at the next start.
//
// Each case runs in a child process whose host says no for real
// (support/host_refusal.h).
#include "support/host_refusal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drive_folders.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/host_files.h"
#include "platform/machine.h"
#include "platform/redo_log.h"
#include "platform/runtime.h"
#include "support/error_of.h"

namespace {

using plat::FileMode;
using test_support::error_of;
using test_support::HostCall;
using test_support::in_child;
using testutil::bytes_of;
using testutil::slurp;
using testutil::spit;
namespace fs = std::filesystem;
namespace err = plat::err;

const std::string log_name(plat::redo_log_name);

// The child could not be given the host's refusal it was to have.
constexpr int not_set_up = 99;

// What makes a drive folder one the session may not write.
struct FolderRefusal {
  const char* what;
  std::function<bool(const fs::path&)> apply;  // in the child
};
const std::vector<FolderRefusal> folder_refusals = {
    {"another user's folder", [](const fs::path& f) { return test_support::as_other_user(f); }},
    {"a read-only mount", test_support::mount_read_only},
};

class HostRefusalTest : public testutil::DriveFolders {
 protected:
  ~HostRefusalTest() override { writable_again(); }
  // What a refusal made read only for the test's own user is its again,
  // so that the folder can be thrown away.
  void writable_again() {
    for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
      if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
    ::chmod(tmp.path().c_str(), 0755);
  }
  void save(plat::Dos& on, const std::string& name, const std::string& text) {
    on.begin_group();
    on.open(1, name, FileMode::append);
    on.write_text(1, text);
    on.close(1);
    on.commit_group();
  }
  std::string text(plat::Dos& on, const std::string& name) {
    const auto b = on.read_all(name);
    return std::string(b.begin(), b.end());
  }
};

// Every change a program can ask for is refused with 70 on a drive the
// host will not let the session write, as on a write-protected diskette,
// and the folder is left exactly as it was.
TEST_F(HostRefusalTest, ADriveFolderTheHostWillNotLetUsWriteIsWriteProtectedFromItsMount) {
  struct Change {
    const char* what;
    std::function<void(plat::Dos&)> ask;
  };
  const std::vector<Change> changes = {
      {"a document", [&](plat::Dos& d) { save(d, "I-ACME.J", "entry"); }},
      {"a line appended outside a group",
       [](plat::Dos& d) {
         d.open(1, "I-ACME.J", FileMode::append);
         d.write_text(1, "entry");
         d.close(1);
       }},
      {"a record put",
       [](plat::Dos& d) {
         d.open(1, "I-ACME.INV", FileMode::random, 16);
         d.put(1, 1, bytes_of("0123456789ABCDEF"));
       }},
      {"a new file", [](plat::Dos& d) { d.write_all("I-NEW.X", bytes_of("new")); }},
      {"a delete", [](plat::Dos& d) { d.remove("I-ACME.J"); }},
      {"a rename", [](plat::Dos& d) { d.rename("I-ACME.J", "I-ACME.K"); }},
  };
  spit(file('C', "I-ACME.J"), "a\r\n");
  spit(file('C', "I-ACME.INV"), std::string(32, 'i'));
  const testutil::Folder before = snapshot();
  for (const FolderRefusal& refusal : folder_refusals)
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(refusal.what) + ": " + change.what);
      const int result = in_child([&] {
        if (!refusal.apply(folder('C'))) return not_set_up;
        mount();
        if (dos->drive('C')->host_refusal == 0) return 1;
        const int code = error_of([&] { change.ask(*dos); });
        dos->close_all();
        dos.reset();  // the session's end
        return code == err::permission_denied ? 0 : 2;
      });
      writable_again();
      EXPECT_EQ(result, 0) << "1: the refusal was not found at the mount; 2: the change was not refused "
                              "with 70; 99: the host would not refuse";
      EXPECT_EQ(snapshot(), before) << "the folder changed";
    }
}

// A drive folder the host will not let the session read is not an empty
// drive: a search of it is refused (a menu never lists it as holding
// nothing).
TEST_F(HostRefusalTest, ADriveFolderTheHostWillNotLetUsReadIsRefusedNotEmpty) {
  spit(file('C', "I-ACME.J"), "a\r\n");
  const int result = in_child([&] {
    // Nobody may read its names now but root, and root's child becomes
    // somebody else.
    const bool root = ::geteuid() == 0;
    if (::chmod(folder('C').c_str(), root ? 0700 : 0300) != 0) return not_set_up;
    if (root && !test_support::as_other_user(std::vector<fs::path>{})) return not_set_up;
    mount();
    const int code = error_of([&] { (void)dos->find("*.*"); });
    dos.reset();
    return code == err::permission_denied ? 0 : 1;
  });
  writable_again();
  EXPECT_EQ(result, 0) << "1: the search did not say the folder may not be read";
}

// Unfinished work of an earlier session on a drive the host will not let
// us write waits: the log stays as it is and nothing of the drive is
// opened; a later session that may write it finishes the work.
TEST_F(HostRefusalTest, UnfinishedWorkOnADriveTheHostWillNotLetUsWriteWaitsForOneThatMay) {
  spit(file('C', "I-ACME.J"), "a\r\n");
  mount();
  dos->begin_group();
  dos->open(1, "I-ACME.J", FileMode::append);
  dos->write_text(1, "b");
  dos->close(1);
  ASSERT_FALSE(commit_killed_at(2));  // on the disk, nothing applied
  ASSERT_TRUE(fs::exists(file('C', log_name)));
  const testutil::Folder before = snapshot();
  for (const FolderRefusal& refusal : folder_refusals) {
    SCOPED_TRACE(refusal.what);
    const int result = in_child([&] {
      if (!refusal.apply(folder('C'))) return not_set_up;
      mount();
      if (dos->held_back_drives() != std::vector<char>{'C'}) return 1;
      if (error_of([&] { text(*dos, "I-ACME.J"); }) != err::disk_not_ready) return 2;
      dos.reset();
      return 0;
    });
    writable_again();
    EXPECT_EQ(result, 0) << "1: the drive was not held back; 2: a file of it was opened";
    EXPECT_EQ(snapshot(), before) << "the folder changed";
  }
  mount();
  EXPECT_EQ(text(*dos, "I-ACME.J"), "a\r\nb\r\n");
}

// A document that writes a file the host lets this user only read is
// refused when it is saved, with 70, and nothing of it is kept, logged or
// written: it can never be taken and then fail at every start.
TEST_F(HostRefusalTest, ADocumentWritingAFileTheHostLetsUsOnlyReadIsRefusedWhenSaved) {
  spit(file('C', "I-ACME.J"), "a\r\n");
  spit(file('C', "I-ACME.S"), "status\r\n");
  const testutil::Folder before = snapshot();
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept for the answer" : "written at its commit");
    const int result = in_child([&] {
      // The folder is the user's to write; the journal is not.
      if (::geteuid() == 0) {
        ::chmod(folder('C').c_str(), 0777);
        if (!test_support::as_other_user(file('C', "I-ACME.J"))) return not_set_up;
        ::chmod(folder('C').c_str(), 0777);
      } else if (::chmod(file('C', "I-ACME.J").c_str(), 0444) != 0) {
        return not_set_up;
      }
      mount();
      dos->keep_commits_for_answer(kept);
      dos->begin_group();
      dos->write_all("I-ACME.S", bytes_of("status 2\r\n"));
      dos->open(1, "I-ACME.J", FileMode::append);
      dos->write_text(1, "b");
      dos->close(1);
      if (error_of([&] { dos->commit_group(); }) != err::permission_denied) return 1;
      if (text(*dos, "I-ACME.S") != "status\r\n") return 2;
      dos.reset();
      return 0;
    });
    ::chmod(file('C', "I-ACME.J").c_str(), 0644);
    writable_again();
    EXPECT_EQ(result, 0) << "1: the save was not refused with 70; 2: part of it was kept";
    EXPECT_EQ(snapshot(), before);
    mount();  // the next start finds nothing to write
    EXPECT_EQ(snapshot(), before);
    dos.reset();
  }
}

// The host's refusals while the commits kept for the answer are made
// durable, each of the kinds a disk gives: the error number the programs
// know is raised, the documents are dropped (the program reads the disk as
// it was), and the next start writes nothing of them. A log that could not
// be removed after the files were written is no loss: the document stays.
TEST_F(HostRefusalTest, EveryRefusalWhileKeptCommitsAreMadeDurableIsRaisedAndNothingOfThemIsWritten) {
  struct Case {
    const char* what;
    HostCall call;
    int host_error;
    int code;    // raised by make_commits_durable
    bool saved;  // the document is on the disk after all
  };
  const std::vector<Case> cases = {
      {"a read-only file system", HostCall::open_for_writing, EROFS, err::permission_denied, false},
      {"permission taken away", HostCall::open_for_writing, EACCES, err::permission_denied, false},
      {"an operation not permitted", HostCall::open_for_writing, EPERM, err::permission_denied, false},
      {"a flush that fails", HostCall::flush, EIO, err::device_io_error, false},
      {"a flush on a file system gone read only", HostCall::flush, EROFS, err::permission_denied, false},
      {"a full disk", HostCall::write, ENOSPC, err::disk_full, false},
      {"a full quota", HostCall::write, EDQUOT, err::disk_full, false},
      {"a log that cannot be removed", HostCall::rename_remove, EACCES, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit(file('C', "I-ACME.J"), "a\r\n");
    fs::remove(file('C', log_name));
    const int result = in_child([&] {
      plat::host::set_flushing(true);  // a flush is one of the calls refused
      mount();
      dos->keep_commits_for_answer(true);
      save(*dos, "I-ACME.J", "b");
      if (text(*dos, "I-ACME.J") != "a\r\nb\r\n") return 1;
      if (!test_support::refuse({c.call}, c.host_error)) return not_set_up;
      if (error_of([&] { dos->make_commits_durable(); }) != c.code) return 2;
      if (text(*dos, "I-ACME.J") != (c.saved ? "a\r\nb\r\n" : "a\r\n")) return 3;
      dos->stop_as_killed();  // what the host refuses now cannot be tried again
      dos.reset();
      return 0;
    });
    EXPECT_EQ(result, 0) << "1: the document was not read back; 2: not the error expected; "
                            "3: the program does not read the disk as it is";
    mount();  // the next start
    EXPECT_EQ(text(*dos, "I-ACME.J"), c.saved ? "a\r\nb\r\n" : "a\r\n");
    dos.reset();
    EXPECT_FALSE(fs::exists(file('C', log_name)));
  }
}

// A screen that paints whenever it is asked to, as a terminal does during
// long output.
class PaintingScreen : public plat::Display {
 public:
  void present(const plat::Video&) override { about_to_paint(); }
  void maybe_present(const plat::Video&) override { about_to_paint(); }
};

// A document saved by a program and then answered: the flush that would
// put it on the disk fails. The program at hand raises the failure at its
// next key call (a wait for a key, or a poll after a paint), where its
// error trap shows it; when no key call comes, the session's end reports
// it. In every case the next start finds the document not written.
TEST_F(HostRefusalTest, AKeptDocumentThatCannotBeMadeDurableIsRaisedWhereTheUserIsAnswered) {
  enum class Answer { key_wait, paint, session_end };
  struct Case {
    const char* what;
    Answer answer;
  };
  const std::vector<Case> cases = {
      {"at the key wait", Answer::key_wait},
      {"after a paint during output", Answer::paint},
      {"at the session's end", Answer::session_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit(file('C', "I-ACME.J"), "a\r\n");
    const int result = in_child([&] {
      plat::host::set_flushing(true);
      int raised = -1;  // what the program's key call raised
      struct Saves : plat::Program {
        Saves(Answer a, int& r) : answer(a), raised(r) {}
        void run(plat::Runtime& rt) override {
          {
            plat::WriteGroup group(rt);
            rt.open(1, "C:I-ACME.J", FileMode::append);
            rt.write_line(1, "b");
            rt.close(1);
            group.commit();
          }
          if (!test_support::refuse({HostCall::flush}, EIO)) return;
          switch (answer) {
            case Answer::key_wait:
              raised = rt.trap([&] { rt.wait_key(); });
              break;
            case Answer::paint:
              rt.print("SAVED");
              raised = rt.trap([&] { (void)rt.key_waiting(); });
              break;
            case Answer::session_end:
              raised = 0;
              break;
          }
        }
        Answer answer;
        int& raised;
      };
      plat::ProgramTable table;
      table.add("SAVES", [&] { return std::make_unique<Saves>(c.answer, raised); });
      plat::MachineSettings settings;
      plat::Drive d;
      d.letter = 'C';
      d.folder = folder('C');
      settings.drives.push_back(d);
      settings.keep_commits_for_answer = true;
      const auto contents = plat::ProgramTable::file_contents("SAVES");
      spit(file('C', "SAVES.EXE"), std::string(contents.begin(), contents.end()));
      plat::ScriptKeySource keys(plat::parse_key_script("<Enter>"));
      PaintingScreen screen;
      plat::Machine machine(settings, table, &keys, &screen);
      machine.exec("C:SAVES.EXE", "");
      const int at_end = machine.finish_session();
      machine.dos().stop_as_killed();
      if (raised < 0) return not_set_up;
      const int shown = c.answer == Answer::session_end ? at_end : raised;
      if (shown != err::device_io_error) return 1;
      if (c.answer != Answer::session_end && at_end != 0) return 2;
      return 0;
    });
    EXPECT_EQ(result, 0) << "1: the failure was not raised where the user is answered; "
                            "2: it was reported twice";
    mount();
    EXPECT_EQ(text(*dos, "I-ACME.J"), "a\r\n") << "a document not saved was written at the next start";
    dos.reset();
    fs::remove(file('C', "SAVES.EXE"));
  }
}

}  // namespace
