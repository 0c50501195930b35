// The real invctl binary killed at random moments, by SIGTERM, SIGHUP (as a
// closed terminal sends it) and SIGKILL (which no process can catch), on
// the roads that write documents: Edit Accounts adding accounts, General
// Journal entries, Post Ledger, Create Company and Change Company Code.
//
// Each kill starts from the machine as it was before the road. After it, a
// session started on the machine finishes or drops what the kill left in
// the drive's redo log, and then:
//   - no scratch copy and no log is left on the drive;
//   - every company on the drive passes test_support::CompanyInvariants:
//     the G/L balances add up to zero, the journal's entries are whole and
//     counted, the item and ledger indexes, open orders and backorders hold
//     together;
//   - the company files are, byte for byte, those of a clean run of the
//     road stopped after some document, at or after the last one the
//     killed run had answered: every answered document is there once, a
//     later one (committed, its answer not shown yet) at most once, in
//     order, and nothing is there half;
//   - where the books show the road's documents (the accounts added, the
//     journal entries), they hold its first documents in order, each once,
//     at least every answered one;
//   - the company opens under its code (after Change Company Code, the code
//     its files carry) and runs a command.
// A document is answered when the killed run showed the screen of the key
// wait after the document's last key: the programs read one key per wait
// and the session writes each such screen to its --screens file, so the
// number of screens the killed run left tells how far it got.
//
// Post Ledger chains three programs, each writing one document: the
// cost-of-sales transfer (C03PLD: its journal entry, the status file that
// counts it and the cleared department sums), the sort (C03SEQ: nothing
// here, its chains fit in memory) and the ledger posting (C03GLP: every
// ledger record and the status file that marks the journal posted). A kill
// between the transfer and the posting's commit leaves the transfer on
// record (the journal and the sums as one clean posting leaves them) and
// the ledger as it was; the posting is then not answered yet, and running
// it again leaves the company exactly as one clean posting does, since the
// ledger posting recomputes every account from the whole journal and finds
// no sums left to transfer.
//
// The moments come from a fixed seed, spread evenly over the time from the
// first screen of a clean run of the road to its last (the start of the
// process writes nothing); each is reckoned from the screen shown before
// it, so that it falls at the same point of the road however fast the
// machine runs. The normal test run kills 12 times a road,
// INVCTL_FULL_SWEEP=1 (`make sweep`) 150 times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/install.h"
#include "app/program_table.h"
#include "common/cost_files.h"
#include "common/item_file.h"
#include "common/record_access.h"
#include "common/sort_bookmarks.h"
#include "common/status_file.h"
#include "e2e/receiving_machine.h"
#include "maintenance/sort_chains.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "support/company_invariants.h"
#include "support/invctl_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::write_text;
using Folder = std::map<std::string, std::string>;  // host file name -> bytes

const std::string company_and_dates = e2e_test::company_and_dates();

// A road typed from the start of a session, and its documents.
struct Road {
  struct Document {
    std::string name;    // as `in_books` names it
    size_t keys_end;     // the length of `keys` up to the document's end
    int answered_at;     // the screen that answers it
    std::string answer;  // a text that screen shows first
  };
  std::string keys;
  std::vector<Document> documents;
  // The road's documents the books of company ACME01 hold, named as
  // `documents` names them, in their order there; not set when the books
  // do not show them one by one.
  std::function<std::vector<std::string>(const test_support::CompanyInvariants&)> in_books;
  // The code of the company after `documents` documents.
  std::function<std::string(int documents)> code = [](int) { return std::string("ACME01"); };

  Road& type(std::string_view k) {
    keys += k;
    return *this;
  }
  // One key per key wait: the wait after the document's last key shows
  // screen number keys-so-far + 1.
  Road& document(std::string_view k, std::string name, std::string answer) {
    keys += k;
    documents.push_back(
        {std::move(name), keys.size(), int(plat::parse_key_script(keys).size()) + 1, std::move(answer)});
    return *this;
  }
  // The documents answered once `screens` screens were shown.
  int answered(int screens) const {
    return int(std::count_if(documents.begin(), documents.end(),
                             [&](const Document& d) { return d.answered_at <= screens; }));
  }
};

// What begins each screen of a --screens file.
constexpr std::string_view screen_mark = "--- screen ";

// The screens of a --screens file, in order.
std::vector<std::string> split_screens(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = text.find(screen_mark); at != std::string::npos;) {
    const size_t next = text.find("\n" + std::string(screen_mark), at);
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
    at = next == std::string::npos ? next : next + 1;
  }
  return out;
}

// The receiving company's items are written without their sort chains:
// they are linked as the item editor links them, so that the company holds
// together before any road.
void link_items(plat::Runtime& rt) {
  common::SortBookmarks marks = common::read_sort_bookmarks(rt, e2e_test::company);
  common::open_item_file(rt, e2e_test::company);
  {
    maintenance::SortChains chains(rt, marks);
    const int items =
        int(common::read_status_file(rt, e2e_test::company).cell(common::status_cell::item_count));
    for (int k = 0; k < items; ++k) {
      maintenance::ChainChanges changes{};
      for (int o = 0; o < common::sort_order_count; ++o)
        changes[size_t(o)] = chains.link(common::SortOrder(o), 2 * k + 1);
      chains.update_bookmarks(common::bookmark_row_of(k), maintenance::ChainMove::link, changes);
    }
  }
  rt.close(common::slot::item);
  common::write_sort_bookmarks(rt, e2e_test::company, marks);
}

class KillTest : public ::testing::Test {
 protected:
  KillTest() { e2e_test::install_receiving_machine(machine_, programs_, link_items); }

  // Starts invctl on the machine folder with `keys`; its pid.
  pid_t start(const std::string& keys, const fs::path& screens) {
    const fs::path key_file = dir_ / "keys.txt";
    write_text(key_file, keys);
    return test_support::spawn_invctl(
        {"--machine", machine_.string(), "--keys", key_file.string(), "--screens", screens.string()});
  }
  // Runs a whole session; returns its screens.
  std::string session(const std::string& keys) {
    const fs::path screens = dir_ / "screens.txt";
    fs::remove(screens);
    const pid_t pid = start(keys, screens);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return read_text(screens);
  }
  // A kill: `after` the moment the run showed its `screen`th screen.
  struct Moment {
    int screen = 1;
    std::chrono::microseconds after{};
    int signal = SIGKILL;
  };
  struct Watched {
    std::string screens;
    // When each screen was seen, from the start.
    std::vector<std::chrono::microseconds> seen;
    bool exited = false;  // with status 0
  };
  // Runs a session, watching its screens as they come; kills it at `kill`
  // unless it ended before.
  Watched watched(const std::string& keys, const std::optional<Moment>& kill = {});

  fs::path drive_c() const { return machine_ / "C"; }
  // Every file of drive C.
  Folder drive() const {
    Folder out;
    for (const auto& e : fs::directory_iterator(drive_c()))
      out[e.path().filename().string()] = read_text(e.path());
    return out;
  }
  // Puts drive C back as `f` holds it, writing only the files that differ.
  void restore(const Folder& f) {
    const Folder now = drive();
    for (const auto& [name, bytes] : now)
      if (!f.count(name)) fs::remove(drive_c() / name);
    for (const auto& [name, bytes] : f) {
      const auto it = now.find(name);
      if (it == now.end() || it->second != bytes) write_text(drive_c() / name, bytes);
    }
  }
  // The company files of drive C (the printed report aside).
  Folder data() const {
    Folder out;
    for (const auto& [name, bytes] : drive())
      if (name.starts_with("I-") && !name.ends_with(".RPT")) out[name] = bytes;
    return out;
  }
  // The codes of the companies whose files are on drive C.
  std::set<std::string> companies() const {
    std::set<std::string> out;
    for (const auto& [name, bytes] : data()) out.insert(name.substr(2, name.find('.') - 2));
    return out;
  }

  // The company files of a clean run of the road stopped after some
  // document (the whole road last).
  struct State {
    int documents = 0;
    Folder files;
  };
  void clean_runs(const Road& road);
  // The most documents of a clean state whose files are `now`; -1 if none.
  int state_of(const Folder& now) const {
    int m = -1;
    for (const State& s : states_)
      if (s.files == now) m = std::max(m, s.documents);
    return m;
  }
  // The files where `now` differs from each clean state.
  std::string describe(const Folder& now) const;
  // Every company on drive C passes the invariants; the road's documents in
  // the books are its first ones, each once: how many (-1 when the books
  // do not show them).
  int check_books(const Road& road);
  // The next session opens company `code` and runs a command.
  void expect_opens(const std::string& code) {
    const std::string screens =
        session(e2e_test::company_and_dates("12/17/26", code) + "14<Enter>1<Enter><F1>");
    EXPECT_NE(screens.find("I/C - Enter General Journal: (C) " + code), std::string::npos)
        << screens.substr(screens.size() > 3000 ? screens.size() - 3000 : 0);
    EXPECT_EQ(screens.find("Terminal error"), std::string::npos) << screens;
  }

  // Called when the files after a kill are no clean state: `answered`
  // documents were answered, the company files are `now`.
  using Between = std::function<void(int answered, const Folder& now)>;
  void kill_at_random(const Road& road, const Between& between = {});
  void post_ledger_killed_anywhere();

  int runs() const {
    const char* v = std::getenv("INVCTL_FULL_SWEEP");
    return v != nullptr && std::string_view(v) == "1" ? 150 : 12;
  }

  const plat::ProgramTable programs_ = app::make_program_table();
  test_support::ScratchFolder scratch_{"invctl-kill-"};
  fs::path dir_ = scratch_.path();
  fs::path machine_ = dir_ / "machine";
  std::vector<State> states_;
  // When the screens of a clean run of the road were seen.
  std::vector<std::chrono::microseconds> timeline_;
};

void KillTest::clean_runs(const Road& road) {
  const Folder start = drive();
  states_ = {{0, data()}};
  const int before = check_books(road);
  if (road.in_books) {
    EXPECT_EQ(before, 0);
  }
  for (size_t d = 0; d < road.documents.size(); ++d) {
    restore(start);
    session(road.keys.substr(0, road.documents[d].keys_end));
    states_.push_back({int(d) + 1, data()});
  }
  restore(start);
  const Watched clean_run = watched(road.keys);
  const std::string& clean = clean_run.screens;
  EXPECT_TRUE(clean_run.exited);
  timeline_ = clean_run.seen;
  states_.push_back({int(road.documents.size()), data()});
  if (road.in_books) {
    EXPECT_EQ(check_books(road), int(road.documents.size()));
  }
  ASSERT_TRUE(states_.back().files != states_.front().files)
      << "the road changed nothing:\n"
      << clean.substr(clean.size() > 3000 ? clean.size() - 3000 : 0);
  // Each document is answered first on the screen its keys lead to.
  const std::vector<std::string> shown = split_screens(clean);
  for (const Road::Document& d : road.documents) {
    SCOPED_TRACE(d.name + ", answered on screen " + std::to_string(d.answered_at));
    ASSERT_LE(size_t(d.answered_at), shown.size());
    EXPECT_NE(shown[size_t(d.answered_at) - 1].find(d.answer), std::string::npos)
        << shown[size_t(d.answered_at) - 1];
    EXPECT_EQ(shown[size_t(d.answered_at) - 2].find(d.answer), std::string::npos)
        << shown[size_t(d.answered_at) - 2];
  }
  restore(start);
}

KillTest::Watched KillTest::watched(const std::string& keys, const std::optional<Moment>& kill) {
  using Clock = std::chrono::steady_clock;
  const fs::path screens = dir_ / "watched.txt";
  fs::remove(screens);
  const auto t0 = Clock::now();
  const pid_t pid = start(keys, screens);
  Watched w;
  std::optional<Clock::time_point> due;
  std::string text;
  int fd = -1;
  int status = 0;
  // The screens file is read as it grows, the screens counted as their
  // marks come; the kill falls as soon as it is due.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    const auto now = Clock::now();
    if (due && now >= *due) {
      ::kill(pid, kill->signal);
      waitpid(pid, &status, 0);
      break;
    }
    if (fd < 0) fd = ::open(screens.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[1 << 16];
    const ssize_t n = fd < 0 ? 0 : ::read(fd, buffer, sizeof buffer);
    if (n <= 0) continue;
    const size_t from = text.size() < screen_mark.size() ? 0 : text.size() - screen_mark.size() + 1;
    text.append(buffer, size_t(n));
    for (size_t at = text.find(screen_mark, from); at != std::string::npos;
         at = text.find(screen_mark, at + 1))
      w.seen.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now - t0));
    if (kill && !due && int(w.seen.size()) >= kill->screen) due = now + kill->after;
  }
  if (fd >= 0) ::close(fd);
  w.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  w.screens = read_text(screens);
  // Screens written just before the end are seen at the end.
  const auto end = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
  w.seen.resize(split_screens(w.screens).size(), end);
  return w;
}

std::string KillTest::describe(const Folder& now) const {
  std::string out;
  for (const State& s : states_) {
    out += "\n  the clean state after " + std::to_string(s.documents) + " documents differs in:";
    std::set<std::string> names;
    for (const auto& [name, bytes] : s.files) names.insert(name);
    for (const auto& [name, bytes] : now) names.insert(name);
    for (const std::string& name : names) {
      const auto a = s.files.find(name);
      const auto b = now.find(name);
      if (a == s.files.end() || b == now.end() || a->second != b->second) out += " " + name;
    }
  }
  return out;
}

int KillTest::check_books(const Road& road) {
  int found = -1;
  for (const std::string& code : companies()) {
    SCOPED_TRACE("company " + code);
    test_support::CompanyInvariants books(drive_c(), code);
    books.check();
    if (code != "ACME01" || !road.in_books) continue;
    const std::vector<std::string> in_books = road.in_books(books);
    std::vector<std::string> expected;
    for (size_t d = 0; d < road.documents.size() && d < in_books.size(); ++d)
      expected.push_back(road.documents[d].name);
    EXPECT_EQ(in_books, expected) << "the books hold the road's first documents, in order, each once";
    found = int(in_books.size());
  }
  return found;
}

void KillTest::kill_at_random(const Road& road, const Between& between) {
  const Folder start = drive();
  clean_runs(road);
  if (HasFatalFailure()) return;
  ASSERT_GE(timeline_.size(), 2u);
  // The moments are spread evenly over the time from the road's first
  // screen to its last, each reckoned from the screen before it.
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int64_t> moment(timeline_.front().count(), timeline_.back().count());
  const std::array<std::pair<int, const char*>, 3> signals = {
      {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGKILL, "SIGKILL"}}};
  for (int run = 0; run < runs(); ++run) {
    const auto [signal, signal_name] = signals[size_t(run) % signals.size()];
    const std::chrono::microseconds at(moment(random));
    Moment kill{
        int(std::upper_bound(timeline_.begin(), timeline_.end(), at) - timeline_.begin()), {}, signal};
    kill.after = at - timeline_[size_t(kill.screen) - 1];
    restore(start);
    const int screens = int(split_screens(watched(road.keys, kill).screens).size());
    const int answered = road.answered(screens);
    SCOPED_TRACE("run " + std::to_string(run) + ": " + signal_name + " " +
                 std::to_string(kill.after.count()) + " us after screen " + std::to_string(kill.screen) +
                 ", shown " + std::to_string(screens) + " screens, " + std::to_string(answered) +
                 " documents answered");
    // The restart: the mount finishes or drops what the log holds.
    session("");
    for (const auto& e : fs::directory_iterator(drive_c()))
      EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path() << " left behind";
    const int in_books = check_books(road);
    if (in_books >= 0) {
      EXPECT_GE(in_books, answered) << "every answered document is in the books";
    }
    const Folder now = data();
    const int m = state_of(now);
    if (m >= 0) {
      EXPECT_GE(m, answered) << "the files are those of a clean run stopped before an answered document";
      if (in_books >= 0) {
        EXPECT_EQ(in_books, m);
      }
    } else if (between) {
      between(answered, now);
    } else {
      ADD_FAILURE() << "the files are those of no clean run:" << describe(now);
    }
    expect_opens(road.code(std::max(m, 0)));
    if (HasFailure()) break;
  }
  restore(start);
}

TEST_F(KillTest, EditAccountsAddingAccountsKilledAnywhere) {
  Road road;
  road.type(company_and_dates + "5<Enter>72<Enter>1<Enter>1<Enter>3<Enter>");
  for (int k = 0; k < 6; ++k) {
    const std::string number = std::to_string(1500 + k), name = "Account " + std::to_string(k);
    road.document(number + "<Enter>" + name + "<Enter>Y<Enter>", number + " " + name,
                  "Enter new G/L account number");
  }
  road.type("<F1><F1><F1>");
  road.in_books = [](const test_support::CompanyInvariants& books) {
    std::vector<std::string> out;
    for (const common::LedgerRecord& r : books.gl_records())
      if (r.number >= 1500 && r.number < 1600) out.push_back(std::to_string(int(r.number)) + " " + r.name);
    return out;
  };
  kill_at_random(road);
}

TEST_F(KillTest, GeneralJournalEntriesKilledAnywhere) {
  Road road;
  road.type(company_and_dates + "14<Enter>1<Enter>");
  for (int k = 1; k <= 5; ++k) {
    const std::string cents = std::to_string(10 * k), text = "Count " + std::to_string(k);
    road.document("1300<Enter>" + cents + "<Enter>2100<Enter>" + cents + "-<Enter><Enter>" + text +
                      "<Enter><Enter>Y<Enter>",
                  "JE " + std::to_string(k) + " " + text + ": 1300 " + cents + ", 2100 -" + cents,
                  "JE#:" + std::to_string(k + 1));
  }
  road.type("<F1>");
  road.in_books = [](const test_support::CompanyInvariants& books) {
    std::vector<std::string> out;
    for (const common::JournalEntryBuffer& e : books.journal_entries()) {
      std::string name = "JE " + e.reference.substr(0, e.reference.find(' ')) + " " +
                         e.text.substr(0, e.text.find('\x14')) + ":";
      for (const common::JournalLine& l : e.lines)
        name += (l.amount == e.lines.front().amount ? " " : ", ") + std::to_string(l.account_number) + " " +
                std::to_string(int(std::lround(l.amount)));
      out.push_back(name);
    }
    return out;
  };
  kill_at_random(road);
}

// Post Ledger killed at random moments: no posting answered is lost, and
// between the programs of the run the files are in one state only.
void KillTest::post_ledger_killed_anywhere() {
  // Sales left a cost of sales to transfer, and a receipt an entry to post.
  {
    plat::HeadlessMachine hm(programs_, {}, {}, machine_);
    plat::Runtime rt(hm.machine(), "TEST");
    common::open_cost_file(rt, e2e_test::company);
    common::write_department_costs(rt, common::DepartmentCosts{1234});
    rt.close_all();
  }
  session(company_and_dates +
          "12<Enter>1<Enter><Enter><Enter><Enter><Enter>2<Enter><Enter>Y<Enter>INV-77<Enter>" +
          "<Enter><Enter><Enter><Enter><Enter>4<Enter>2<Enter><Enter><Enter><Enter><F1><Enter>12.50<Enter>" +
          "<Enter><Enter><Enter>Y<Enter><F1>");
  Road road;
  road.type(company_and_dates + "6<Enter>3<Enter>5<Enter>31<Enter>1<Enter>")
      .document("<Enter>", "the posting", "Command Queue: Empty")
      .type(std::string(20, ' '));
  std::optional<Folder> between;
  kill_at_random(road, [&](int answered, const Folder& now) {
    const Folder& before = states_.front().files;
    const Folder& after = states_.back().files;
    EXPECT_EQ(answered, 0) << "an answered posting is whole";
    EXPECT_TRUE(now.at("I-ACME01.L") == before.at("I-ACME01.L")) << "the ledger is as before the posting";
    for (const char* name : {"I-ACME01.J", "I-ACME01.M"})
      EXPECT_TRUE(now.at(name) == after.at(name))
          << name << ": the transfer is on record as one posting leaves it";
    if (!between) between = now;
    EXPECT_TRUE(now == *between) << "one state only between the programs:" << describe(now);
    session(road.keys);
    EXPECT_TRUE(data() == after) << "the posting run again leaves the company as one clean posting:"
                                 << describe(data());
  });
}

TEST_F(KillTest, PostLedgerKilledAnywhere) { post_ledger_killed_anywhere(); }

// The same with every new file of a commit placed beside the log (the
// report, the status file), as the posting of a large company places its
// report.
TEST_F(KillTest, PostLedgerWithItsNewFilesPlacedKilledAnywhere) {
  ::setenv("INVCTL_PLACED_BYTES", "1", 1);
  post_ledger_killed_anywhere();
  ::unsetenv("INVCTL_PLACED_BYTES");
}

TEST_F(KillTest, CreateCompanyKilledAnywhere) {
  Road road;
  road.document("5<Enter>71<Enter>ACME02<Enter>Y<Enter>", "company ACME02", "Company Code: ACME02");
  kill_at_random(road);
  // The one document is a whole new company, of as many files as the other.
  const Folder& before = states_.front().files;
  const Folder& after = states_.back().files;
  std::set<std::string> old_company, new_company;
  for (const auto& [name, bytes] : after) {
    if (name.starts_with("I-ACME02.")) {
      new_company.insert(name.substr(8));
    } else {
      old_company.insert(name.substr(8));
      EXPECT_TRUE(before.count(name) && before.at(name) == bytes) << name << " is as it was";
    }
  }
  EXPECT_EQ(new_company, old_company);
}

TEST_F(KillTest, ChangeCompanyCodeKilledAnywhere) {
  Road road;
  road.type(company_and_dates)
      .document("5<Enter>74<Enter>GO<Enter>ACME03<Enter>Y<Enter>", "company ACME03", "Company Code: ACME03");
  road.code = [](int documents) { return std::string(documents > 0 ? "ACME03" : "ACME01"); };
  kill_at_random(road);
  // The one document moves every file of the company to the new code.
  Folder renamed;
  for (const auto& [name, bytes] : states_.front().files) renamed["I-ACME03" + name.substr(8)] = bytes;
  EXPECT_TRUE(states_.back().files == renamed) << describe(renamed);
}

}  // namespace
