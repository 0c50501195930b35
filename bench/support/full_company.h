// The biggest company the file formats allow, written with the system's own
// writers, for the benchmarks: 483 G/L accounts besides the 17 of a new
// company, 4,000 customers and 500 vendors (the ledger index full), 7,999
// items and a journal of up to 32,767 records.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/journal_file.h"

namespace bench_support {

inline constexpr std::string_view company = "C:I-ACME01";
inline constexpr int gl_accounts = 483, customers = 4000, vendors = 500, items = 7999;
inline constexpr int cash = 1100, receivable = 1200, inventory = 1300, payable = 2100, sales_tax = 2300,
                     capital = 3900, cost_of_sales = 5000, overage = 4800, shrink = 5500;

// G/L account i (0..482): 1000, 1010, .. 5820, class by thousands.
inline int gl_number(int i) { return 1000 + 10 * i; }

// Prints "bench: <what>" and ends the benchmark.
[[noreturn]] void fail(const std::string& what);

// What a child process cost: wall seconds, CPU seconds (user + system) and its
// exit status (-1 when it did not exit normally).
struct ChildRun {
  double wall = 0;
  double cpu = 0;
  int status = -1;
};

// Runs `args` (args[0] looked up on PATH) with no input, its output and
// errors written to `out` and `err` (created or emptied), and waits for it.
// `env` ("NAME=value") is added to this process's environment for it.
ChildRun run_child(const std::vector<std::string>& args, const std::filesystem::path& out,
                   const std::filesystem::path& err, const std::vector<std::string>& env = {});

struct JournalMix {
  int records = 0, entries = 0, lines = 0;
};

// The journal entries, in order, as many as fit into `max_records`.
std::vector<common::JournalEntryBuffer> make_journal(int max_records, JournalMix& mix);

// Installs a machine in `machine` and writes the whole company onto its
// drive C with `journal` as its journal (unposted).
void write_company(const std::filesystem::path& machine,
                   const std::vector<common::JournalEntryBuffer>& journal);

}  // namespace bench_support
