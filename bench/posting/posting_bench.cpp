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
// posting's report byte for byte, or the bench fails). The posting is run
// once more under strace (when installed) to count its disk flushes. Last
// come ledger/invctl and invctl/floor, wall and CPU, side by side.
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

Run run(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  return run_child(args, out, err);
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

// The three programs timed on the full journal, and what they need.
class Contest {
 public:
  Contest(fs::path dir, fs::path pristine) : dir_(std::move(dir)), pristine_(std::move(pristine)) {}

  fs::path machine() const { return dir_ / "machine"; }
  fs::path report() const { return machine() / "C" / (company_prefix + ".RPT"); }
  fs::path floor_report() const { return dir_ / "floor.RPT"; }
  fs::path ledger_file() const { return dir_ / "journal.ledger"; }
  fs::path ledger_out() const { return dir_ / "ledger.out"; }

  // Post Ledger + Trial Balance on a fresh copy of the company.
  Run invctl(const std::vector<std::string>& wrapper = {}) const {
    fs::remove_all(machine());
    fs::copy(pristine_, machine(), fs::copy_options::recursive);
    // The fresh copy goes to the disk before the clock starts: the
    // posting's flushes take the whole file system's waiting writes
    // (syncfs), and the bench's own copy is no part of a posting.
    ::sync();
    std::vector<std::string> args = wrapper;
    for (const std::string& a :
         {std::string(INVCTL_BINARY), std::string("--machine"), machine().string(), std::string("--keys"),
          (dir_ / "keys.txt").string(), std::string("--screens"), (dir_ / "screens.txt").string()})
      args.push_back(a);
    const Run t = run(args, dir_ / "stdout", dir_ / "stderr");
    if (t.status != 0)
      fail("invctl ended with " + std::to_string(t.status) + ": " + read_text(dir_ / "stderr"));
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
  // The disk flushes of one more posting run, counted by strace; "" when
  // they cannot be counted.
  std::string flush_count() const {
    if (!have_program("strace")) return "strace not installed";
    const fs::path counts = dir_ / "strace.txt";
    invctl({"strace", "-f", "-c", "-e", "trace=fsync,fdatasync,syncfs", "-o", counts.string()});
    std::istringstream in(read_text(counts));
    std::string l, out;
    int total = 0;
    while (std::getline(in, l)) {
      std::istringstream words(l);
      std::vector<std::string> w{std::istream_iterator<std::string>(words),
                                 std::istream_iterator<std::string>()};
      if (w.size() < 5 || (w.back() != "fsync" && w.back() != "fdatasync" && w.back() != "syncfs")) continue;
      total += std::stoi(w[3]);
      out += (out.empty() ? "" : ", ") + w[3] + " " + w.back();
    }
    return std::to_string(total) + (out.empty() ? "" : " (" + out + ")") + ", counted by strace -f -c";
  }

 private:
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

// The full journal: invctl, ledger (when installed) and the floor in turn,
// run i of each before run i + 1 of any, so that a change in the machine's
// load falls on all three alike.
void contest(const Contest& c, int runs, const JournalMix& mix,
             const std::vector<common::JournalEntryBuffer>& journal, std::vector<double>& walls) {
  const bool with_ledger = have_program("ledger");
  if (with_ledger) write_ledger_file(c.ledger_file(), journal);
  Runs ours, theirs, floor;
  for (int r = 0; r < runs; ++r) {
    ours.add(c.invctl());
    if (with_ledger) theirs.add(c.ledger());
    floor.add(c.floor());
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
  std::printf(
      "floor: the same printout (%zu bytes) from the same company, one flush: "
      "%7.1f ms wall, %7.1f ms CPU\n",
      report.size(), floor.wall_median() * 1e3, floor.cpu_median() * 1e3);
  std::printf("flush count of the posting run: %s\n", c.flush_count().c_str());
  std::fflush(stdout);
  if (with_ledger) {
    std::printf("ledger balance on the same journal: %7.1f ms wall, %7.1f ms CPU\n",
                theirs.wall_median() * 1e3, theirs.cpu_median() * 1e3);
    check_balances(balances, ledger_balances(read_text(c.ledger_out())));
  } else {
    std::printf("ledger is not installed: no comparison (apt-get install ledger)\n");
  }
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  std::printf("%-6s %16s %16s\n", "median", "ledger / invctl", "invctl / floor");
  const auto row = [&](const char* what, double ledger_s, double invctl_s, double floor_s) {
    char theirs_text[32] = "-";
    if (with_ledger) std::snprintf(theirs_text, sizeof theirs_text, "%.2f", ratio(ledger_s, invctl_s));
    std::printf("%-6s %16s %16.2f\n", what, theirs_text, ratio(invctl_s, floor_s));
  };
  row("wall", theirs.wall_median(), ours.wall_median(), floor.wall_median());
  row("CPU", theirs.cpu_median(), ours.cpu_median(), floor.cpu_median());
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
  const std::string keys = "4<Enter><Enter>ACME01<Enter><Enter>" + as_of + "<Enter>" + as_of +
                           "<Enter>"
                           "6<Enter>3<Enter>5<Enter>31<Enter>33<Enter>1<Enter><Enter>" +
                           std::string(20, ' ');
  write_text(dir / "keys.txt", keys);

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
    for (int r = 0; r < runs; ++r) ours.add(c.invctl());
    const auto balances = trial_balance(read_text(c.report()));
    print_line(size.name, mix, ours, balances.size());
    if (balances.empty())
      fail("no trial balance in the report; screens in " + (dir / "screens.txt").string());
    walls.push_back(ours.wall_median());
  }
  if (!keep) fs::remove_all(dir);
  return 0;
}
