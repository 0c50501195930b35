// Post Ledger (31) and the trial balance (33) on the biggest company the
// file formats allow, run headless through the real invctl as a whole
// process: 483 G/L accounts besides the 17 of a new company, 4,000
// customers and 500 vendors (the ledger index full), 7,999 items and a
// journal of 32,767 records. The company is written with the system's own
// writers. The posting is timed at 1/4, 1/2 and the full journal; when the
// `ledger` program is installed, the same journal is written as a ledger
// file, `ledger balance` is timed on it and its balances are checked against
// the trial balance account by account; the ratio is printed last.
//
//   posting_bench [--runs N] [--keep DIR]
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

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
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
  const std::string keys =
      "4<Enter><Enter>ACME01<Enter><Enter>12/17/26<Enter>12/17/26<Enter>"
      "6<Enter>3<Enter>5<Enter>31<Enter>33<Enter>1<Enter><Enter>" +
      std::string(20, ' ');
  write_text(dir / "keys.txt", keys);

  struct Size {
    const char* name;
    int records;
  };
  const Size sizes[] = {{"1/4", 32767 / 4}, {"1/2", 32767 / 2}, {"full", 32767}};
  std::printf("Post Ledger + Trial Balance through invctl, %d runs each (best of)\n", runs);
  // The flushes to the disk are part of what is timed unless switched off.
  const char* no_flush = std::getenv("INVCTL_NO_DISK_FLUSH");
  std::printf("disk flushes: %s\n", no_flush != nullptr && std::string_view(no_flush) == "1"
                                        ? "OFF (INVCTL_NO_DISK_FLUSH=1): not what a user gets"
                                        : "on, as a user runs it (every commit and rewrite flushed)");
  std::map<int, long long> ours;
  std::vector<common::JournalEntryBuffer> full_journal;
  double full_wall = 0, full_cpu = 0;
  std::vector<double> walls;
  for (const Size& size : sizes) {
    JournalMix mix;
    const std::vector<common::JournalEntryBuffer> journal = make_journal(size.records, mix);
    const fs::path pristine = dir / (std::string("company-") + std::to_string(size.records));
    fs::remove_all(pristine);
    write_company(pristine, journal);
    Run best;
    best.wall = best.cpu = 1e9;
    for (int r = 0; r < runs; ++r) {
      const fs::path machine = dir / "machine";
      fs::remove_all(machine);
      fs::copy(pristine, machine, fs::copy_options::recursive);
      const Run t = run({INVCTL_BINARY, "--machine", machine.string(), "--keys", (dir / "keys.txt").string(),
                         "--screens", (dir / "screens.txt").string()},
                        dir / "stdout", dir / "stderr");
      if (t.status != 0)
        fail("invctl ended with " + std::to_string(t.status) + ": " + read_text(dir / "stderr"));
      best.wall = std::min(best.wall, t.wall);
      best.cpu = std::min(best.cpu, t.cpu);
    }
    const std::string report = read_text(dir / "machine" / "C" / "I-ACME01.RPT");
    const auto balances = trial_balance(report);
    std::printf(
        "  %-4s journal %5d records (%4d entries, %5d lines): %7.1f ms wall, %7.1f ms CPU, %zu accounts\n",
        size.name, mix.records, mix.entries, mix.lines, best.wall * 1e3, best.cpu * 1e3, balances.size());
    if (balances.empty())
      fail("no trial balance in the report; screens in " + (dir / "screens.txt").string());
    walls.push_back(best.wall);
    if (std::string(size.name) == "full") {
      ours = balances;
      full_journal = journal;
      full_wall = best.wall;
      full_cpu = best.cpu;
    }
  }
  // Doubling the journal should at most double the time.
  std::printf("scaling (wall): 1/2 over 1/4 x%.2f, full over 1/2 x%.2f\n", walls[1] / walls[0],
              walls[2] / walls[1]);
  std::fflush(stdout);

  if (!have_program("ledger")) {
    std::printf("ledger is not installed: no comparison (apt-get install ledger)\n");
  } else {
    const fs::path file = dir / "journal.ledger";
    write_ledger_file(file, full_journal);
    Run best;
    best.wall = best.cpu = 1e9;
    for (int r = 0; r < runs; ++r) {
      const Run t = run({"ledger", "-f", file.string(), "balance", "--flat", "--no-total", "--balance-format",
                         "%(account)\t%(quantity(display_total))\n"},
                        dir / "ledger.out", dir / "ledger.err");
      if (t.status != 0) fail("ledger failed: " + read_text(dir / "ledger.err"));
      best.wall = std::min(best.wall, t.wall);
      best.cpu = std::min(best.cpu, t.cpu);
    }
    const auto theirs = ledger_balances(read_text(dir / "ledger.out"));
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
    std::printf("ledger balance on the same journal: %7.1f ms wall, %7.1f ms CPU\n", best.wall * 1e3,
                best.cpu * 1e3);
    std::printf("balances: %zu accounts, %s\n", theirs.size(),
                differ == 0 ? "the same account by account" : (std::to_string(differ) + " DIFFER").c_str());
    std::printf("ratio (ledger / invctl, CPU): %.2f\n", best.cpu / full_cpu);
    std::printf("ratio (ledger / invctl, wall): %.2f\n", best.wall / full_wall);
  }
  if (!keep) fs::remove_all(dir);
  return 0;
}
