// Post Ledger (31) and the trial balance (33) on the biggest company the
// file formats allow, run headless through the real invctl as a whole
// process: 483 G/L accounts besides the 17 of a new company, 4,000
// customers and 500 vendors (the ledger index full), 7,999 items and a
// journal of 32,767 records. The company is written with the system's own
// writers. The posting is timed at 1/4, 1/2 and the full journal (medians).
// On the full journal three programs are timed in turn, run by run: invctl,
// `ledger balance` on the same journal written as a ledger file (when
// `ledger` is installed; its balances are checked against the trial balance
// account by account) and the floor, posting_floor, which writes the same
// printout from the same company and nothing else (its printout must be the
// posting's report byte for byte, or the bench fails). Beside them, the
// user's path: the same posting typed into invctl in a pseudo-terminal of
// 80x25 (TERM=xterm-256color), its report the headless one byte for byte.
// Every invctl run counts in the process (INVCTL_HOST_COUNTS) its poll calls
// on the terminal's input and its flushes to the disk by kind. Last come
// ledger/invctl for both runs and invctl/floor, wall and CPU, side by side.
//
//   posting_bench [--runs N] [--keep DIR]
//
// With --keep, DIR keeps the companies ("company-N", untouched), the
// machine of the last posting run ("machine") and the floor's printout.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/full_company.h"
#include "bench/support/pty_run.h"
#include "common/journal_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench_support;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

using Run = ChildRun;

Run run(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
        const std::vector<std::string>& env = {}) {
  return run_child(args, out, err, env);
}

// What an invctl run asked of the host, as it counts it (INVCTL_HOST_COUNTS):
// poll calls on the terminal's input, and flushes by kind.
struct HostCounts {
  std::map<std::string, uint64_t> count;
  static constexpr const char* flush_kinds[] = {"fsync", "fdatasync", "syncfs", "sync"};
  uint64_t polls() const { return count.contains("poll") ? count.at("poll") : 0; }
  uint64_t flushes() const {
    uint64_t total = 0;
    for (const char* kind : flush_kinds) total += count.contains(kind) ? count.at(kind) : 0;
    return total;
  }
  // The largest of each count over the runs.
  void take_largest(const HostCounts& run) {
    for (const auto& [name, n] : run.count) count[name] = std::max(count[name], n);
  }
  std::string flush_text() const {
    std::string out = std::to_string(flushes()) + " (";
    for (const char* kind : flush_kinds)
      out += std::string(kind == flush_kinds[0] ? "" : ", ") + kind + " " +
             std::to_string(count.contains(kind) ? count.at(kind) : 0);
    return out + ")";
  }
};

HostCounts read_host_counts(const fs::path& file) {
  HostCounts c;
  std::istringstream in(read_text(file));
  std::string name;
  uint64_t n = 0;
  while (in >> name >> n) c.count[name] += n;
  if (c.count.empty()) fail("invctl wrote no counts to " + file.string());
  return c;
}

// Balances in cents by G/L account, from the trial balance in the report file.
std::map<int, long long> trial_balance(const std::string& report) {
  std::map<int, long long> out;
  const size_t start = report.find("Trial Balance");
  if (start == std::string::npos) return out;
  std::istringstream in(report.substr(start));
  static const std::regex line(R"(^ *(\d{4}) .*\s([0-9,]+)\.(\d\d)([- ])\r?$)");
  std::string l;
  std::smatch m;
  while (std::getline(in, l)) {
    if (!std::regex_match(l, m, line)) continue;
    std::string whole = m[2];
    whole.erase(std::remove(whole.begin(), whole.end(), ','), whole.end());
    long long cents = std::stoll(whole) * 100 + std::stoll(m[3]);
    if (m[4] == "-") cents = -cents;
    out[std::stoi(m[1])] += cents;
  }
  return out;
}

std::string cents_text(double cents) {
  char b[40];
  const long long c = std::llround(cents);
  std::snprintf(b, sizeof b, "%s%lld.%02lld", c < 0 ? "-" : "", std::llabs(c) / 100, std::llabs(c) % 100);
  return b;
}

// The journal as a ledger file: one transaction an entry, one posting a line.
void write_ledger_file(const fs::path& p, const std::vector<common::JournalEntryBuffer>& journal) {
  std::string out;
  for (const auto& e : journal) {
    const int d = int(e.date);
    char head[64];
    std::snprintf(head, sizeof head, "20%02d/%02d/%02d %s\n", d / 10000, d / 100 % 100, d % 100,
                  e.reference.c_str());
    out += head;
    for (const auto& l : e.lines)
      out += "    A" + std::to_string(l.account_number) + "  " + cents_text(l.amount) + "\n";
    out += "\n";
  }
  write_text(p, out);
}

std::map<int, long long> ledger_balances(const std::string& text) {
  std::map<int, long long> out;
  static const std::regex line(R"(^A(\d+)\t(-?)([0-9,]+)(?:\.(\d+))?$)");
  std::istringstream in(text);
  std::string l;
  std::smatch m;
  while (std::getline(in, l)) {
    if (!std::regex_match(l, m, line)) continue;
    std::string whole = m[3];
    whole.erase(std::remove(whole.begin(), whole.end(), ','), whole.end());
    std::string frac = m[4].matched ? std::string(m[4]) : "00";
    frac = (frac + "00").substr(0, 2);
    long long cents = std::stoll(whole) * 100 + std::stoll(frac);
    if (m[2] == "-") cents = -cents;
    out[std::stoi(m[1])] = cents;
  }
  return out;
}

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Wall and CPU seconds of every run of one program.
struct Runs {
  std::vector<double> wall, cpu;
  void add(const Run& r) {
    wall.push_back(r.wall);
    cpu.push_back(r.cpu);
  }
  static double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double wall_median() const { return median(wall); }
  double cpu_median() const { return median(cpu); }
};

const std::string as_of = "12/17/26";
const std::string company_prefix = "I-ACME01";

// The posting as a user types it (Enter is "\r"): log in to the company with
// the as-of date, print on Disk, menu 2, queue Post Ledger and the trial
// balance and run the queue; then Enter on the notice that the printing goes
// to the disk. Leaving: Change/Exit, Exit to DOS, yes.
const std::string log_in_and_queue = "4\r\rACME01\r\r" + as_of + "\r" + as_of + "\r6\r3\r5\r31\r33\r1\r";
const std::string go_on = "\r";
const std::string leave = "3\r1\rY\r";

// The same keys as a key script.
std::string key_script(const std::string& typed) {
  std::string out;
  for (char c : typed) out += c == '\r' ? std::string("<Enter>") : std::string(1, c);
  return out;
}

// The programs timed on the full journal (invctl headless and in a terminal,
// ledger, the floor), and what they need.
class Contest {
 public:
  Contest(fs::path dir, fs::path pristine) : dir_(std::move(dir)), pristine_(std::move(pristine)) {}

  fs::path machine() const { return dir_ / "machine"; }
  fs::path terminal_machine() const { return dir_ / "terminal-machine"; }
  static fs::path report_of(const fs::path& machine) { return machine / "C" / (company_prefix + ".RPT"); }
  fs::path report() const { return report_of(machine()); }
  fs::path counts_file() const { return dir_ / "counts.txt"; }
  fs::path floor_report() const { return dir_ / "floor.RPT"; }
  fs::path ledger_file() const { return dir_ / "journal.ledger"; }
  fs::path ledger_out() const { return dir_ / "ledger.out"; }

  // Post Ledger + Trial Balance on a fresh copy of the company, headless.
  Run invctl(HostCounts& counts) const {
    fresh_copy(machine());
    const Run t = run({INVCTL_BINARY, "--machine", machine().string(), "--keys", (dir_ / "keys.txt").string(),
                       "--screens", (dir_ / "screens.txt").string()},
                      dir_ / "stdout", dir_ / "stderr", {"INVCTL_HOST_COUNTS=" + counts_file().string()});
    if (t.status != 0)
      fail("invctl ended with " + std::to_string(t.status) + ": " + read_text(dir_ / "stderr"));
    counts.take_largest(read_host_counts(counts_file()));
    return t;
  }
  // The same typed into invctl in a terminal, as a user runs it: each stage
  // typed when the screen shows that the one before is done, then the
  // session left from the menu.
  Run terminal(HostCounts& counts) const {
    fresh_copy(terminal_machine());
    PtyRun p({INVCTL_BINARY, "--machine", terminal_machine().string()},
             {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
              "INVCTL_HOST_COUNTS=" + counts_file().string()},
             25, 80);
    const auto expect = [&](std::string_view text) {
      if (!p.wait_for(text, 30))
        fail("invctl in the terminal did not show \"" + std::string(text) + "\"; it wrote last: " + p.tail());
    };
    expect("Enter Command Number");
    p.type(log_in_and_queue);
    expect("RETURN");
    p.mark();
    p.type(go_on);
    expect("Empty");  // the queue, after its run
    p.type(leave);
    const Run t = p.finish(30);
    if (t.status != 0)
      fail("invctl in the terminal ended with " + std::to_string(t.status) + ": " + p.tail());
    counts.take_largest(read_host_counts(counts_file()));
    return t;
  }
  Run ledger() const {
    const Run t = run({"ledger", "-f", ledger_file().string(), "balance", "--flat", "--no-total",
                       "--balance-format", "%(account)\t%(quantity(display_total))\n"},
                      ledger_out(), dir_ / "ledger.err");
    if (t.status != 0) fail("ledger failed: " + read_text(dir_ / "ledger.err"));
    return t;
  }
  Run floor() const {
    const Run t = run(
        {POSTING_FLOOR_BINARY, (pristine_ / "C").string(), company_prefix, as_of, floor_report().string()},
        dir_ / "floor.out", dir_ / "floor.err");
    if (t.status != 0) fail("the floor failed: " + read_text(dir_ / "floor.err"));
    return t;
  }

 private:
  // A fresh copy of the company, on the disk before the clock starts: the
  // posting's flushes take the whole file system's waiting writes (syncfs),
  // and the bench's own copy is no part of a posting.
  void fresh_copy(const fs::path& to) const {
    fs::remove_all(to);
    fs::copy(pristine_, to, fs::copy_options::recursive);
    ::sync();
    fs::remove(counts_file());
  }

  fs::path dir_, pristine_;
};

void print_line(const char* name, const JournalMix& mix, const Runs& runs, size_t accounts) {
  std::printf(
      "  %-4s journal %5d records (%4d entries, %5d lines): %7.1f ms wall, %7.1f ms CPU, %zu accounts\n",
      name, mix.records, mix.entries, mix.lines, runs.wall_median() * 1e3, runs.cpu_median() * 1e3, accounts);
}

// ledger's balances against the trial balance's, account by account.
void check_balances(std::map<int, long long> ours, const std::map<int, long long>& theirs) {
  int differ = 0;
  // Accounts with a zero balance: ledger leaves them out.
  // The trial balance shows the period's income on "Income Transfer"
  // (9999) and the capital account with it taken out: together they are
  // the capital account of the journal.
  if (ours.contains(9999)) {
    ours[capital] += ours[9999];
    ours.erase(9999);
  }
  const auto show = [&](int account) {
    if (++differ <= 5)
      std::printf("  account %d: trial balance %lld, ledger %lld (cents)\n", account,
                  ours.contains(account) ? ours.at(account) : 0LL,
                  theirs.contains(account) ? theirs.at(account) : 0LL);
  };
  for (const auto& [account, cents] : ours)
    if (cents != 0 && (!theirs.contains(account) || theirs.at(account) != cents)) show(account);
  for (const auto& [account, cents] : theirs)
    if (cents != 0 && !ours.contains(account)) show(account);
  std::printf("balances: %zu accounts, %s\n", theirs.size(),
              differ == 0 ? "the same account by account" : (std::to_string(differ) + " DIFFER").c_str());
}

// The full journal: invctl headless, ledger (when installed), the floor and
// invctl in a terminal in turn, run i of each before run i + 1 of any, so
// that a change in the machine's load falls on all four alike.
void contest(const Contest& c, int runs, const JournalMix& mix,
             const std::vector<common::JournalEntryBuffer>& journal, std::vector<double>& walls) {
  const bool with_ledger = have_program("ledger");
  if (with_ledger) write_ledger_file(c.ledger_file(), journal);
  Runs ours, theirs, floor, typed;
  HostCounts ours_counts, typed_counts;
  for (int r = 0; r < runs; ++r) {
    ours.add(c.invctl(ours_counts));
    if (with_ledger) theirs.add(c.ledger());
    floor.add(c.floor());
    typed.add(c.terminal(typed_counts));
  }
  const std::string report = read_text(c.report());
  const auto balances = trial_balance(report);
  print_line("full", mix, ours, balances.size());
  if (balances.empty()) fail("no trial balance in the report; screens beside it in screens.txt");
  walls.push_back(ours.wall_median());
  std::printf("scaling (wall): 1/2 over 1/4 x%.2f, full over 1/2 x%.2f\n", walls[1] / walls[0],
              walls[2] / walls[1]);
  // The floor must have printed what the posting printed, byte for byte.
  if (read_text(c.floor_report()) != report)
    fail("the floor's printout differs from the posting's report: compare " + c.floor_report().string() +
         " with " + c.report().string());
  // And the posting typed in the terminal the same.
  const fs::path typed_report = Contest::report_of(c.terminal_machine());
  if (read_text(typed_report) != report)
    fail("the posting typed in the terminal printed another report: compare " + typed_report.string() +
         " with " + c.report().string());
  std::printf(
      "floor: the same printout (%zu bytes) from the same company, one flush: "
      "%7.1f ms wall, %7.1f ms CPU\n",
      report.size(), floor.wall_median() * 1e3, floor.cpu_median() * 1e3);
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  std::printf(
      "the user's path: the same posting typed into invctl in a pseudo-terminal of 80x25 "
      "(TERM=xterm-256color),\nthe same report byte for byte; counts: the largest of any run, "
      "counted in the process:\n");
  std::printf("  %-9s %9s %9s %11s  %s\n", "invctl", "ms wall", "ms CPU", "poll calls", "flushes");
  const auto path_row = [](const char* what, const Runs& r, const HostCounts& n) {
    std::printf("  %-9s %9.1f %9.1f %11llu  %s\n", what, r.wall_median() * 1e3, r.cpu_median() * 1e3,
                static_cast<unsigned long long>(n.polls()), n.flush_text().c_str());
  };
  path_row("headless", ours, ours_counts);
  path_row("terminal", typed, typed_counts);
  std::printf("  terminal / headless: %.2f wall, %.2f CPU\n", ratio(typed.wall_median(), ours.wall_median()),
              ratio(typed.cpu_median(), ours.cpu_median()));
  std::fflush(stdout);
  if (with_ledger) {
    std::printf("ledger balance on the same journal: %7.1f ms wall, %7.1f ms CPU\n",
                theirs.wall_median() * 1e3, theirs.cpu_median() * 1e3);
    check_balances(balances, ledger_balances(read_text(c.ledger_out())));
  } else {
    std::printf("ledger is not installed: no comparison (apt-get install ledger)\n");
  }
  std::printf("%-6s %16s %17s %16s\n", "median", "ledger / invctl", "ledger / terminal", "invctl / floor");
  const auto row = [&](const char* what, double ledger_s, double invctl_s, double typed_s, double floor_s) {
    char theirs_text[32] = "-", typed_text[32] = "-";
    if (with_ledger) {
      std::snprintf(theirs_text, sizeof theirs_text, "%.2f", ratio(ledger_s, invctl_s));
      std::snprintf(typed_text, sizeof typed_text, "%.2f", ratio(ledger_s, typed_s));
    }
    std::printf("%-6s %16s %17s %16.2f\n", what, theirs_text, typed_text, ratio(invctl_s, floor_s));
  };
  row("wall", theirs.wall_median(), ours.wall_median(), typed.wall_median(), floor.wall_median());
  row("CPU", theirs.cpu_median(), ours.cpu_median(), typed.cpu_median(), floor.cpu_median());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::optional<fs::path> keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else
      fail("usage: posting_bench [--runs N] [--keep DIR]");
  }
  const fs::path dir =
      keep ? *keep : fs::temp_directory_path() / ("posting-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  write_text(dir / "keys.txt", key_script(log_in_and_queue + go_on) + std::string(20, ' '));

  struct Size {
    const char* name;
    int records;
  };
  const Size sizes[] = {{"1/4", 32767 / 4}, {"1/2", 32767 / 2}, {"full", 32767}};
  std::printf("Post Ledger + Trial Balance through invctl, medians of %d runs each\n", runs);
  // The flushes to the disk are part of what is timed unless switched off.
  const char* no_flush = std::getenv("INVCTL_NO_DISK_FLUSH");
  std::printf("disk flushes: %s\n", no_flush != nullptr && std::string_view(no_flush) == "1"
                                        ? "OFF (INVCTL_NO_DISK_FLUSH=1): not what a user gets"
                                        : "on, as a user runs it (every commit and rewrite flushed)");
  std::vector<double> walls;
  for (const Size& size : sizes) {
    JournalMix mix;
    const std::vector<common::JournalEntryBuffer> journal = make_journal(size.records, mix);
    const fs::path pristine = dir / (std::string("company-") + std::to_string(size.records));
    fs::remove_all(pristine);
    write_company(pristine, journal);
    const Contest c(dir, pristine);
    if (size.records == sizes[2].records) {
      contest(c, runs, mix, journal, walls);
      break;
    }
    Runs ours;
    HostCounts counts;
    for (int r = 0; r < runs; ++r) ours.add(c.invctl(counts));
    const auto balances = trial_balance(read_text(c.report()));
    print_line(size.name, mix, ours, balances.size());
    if (balances.empty())
      fail("no trial balance in the report; screens in " + (dir / "screens.txt").string());
    walls.push_back(ours.wall_median());
  }
  if (!keep) fs::remove_all(dir);
  return 0;
}
