// The CPU and wall time each key costs on the entry screens of the biggest
// company the file formats allow (bench/support/full_company.h, with open
// purchase orders up to the list's 500 with the ones typed, and 1,000
// completed ones besides): the journal entry, invoice and purchase order
// screens typed through the real launcher on the headless machine, in this
// process, the clocks read around every key. A key's cost runs from the
// moment the program takes it to the moment it asks for the next one, the
// repainting hook and the flushes of a save included. Each screen takes
// some three thousand keys, a few dozen documents; every key is timed once,
// and each program's keys are shown as their median, 90th percentile and
// worst, and so are its saving keys (the key of a document's save that did
// the saving). The saves are timed at two journal sizes, to show that a save
// does not grow with the journal. Last, the start of invctl to its first
// menu, as a whole process.
//
//   key_bench [--runs N] [--keep DIR [--reuse]] [--screens FILE] [--verbose]
//
// With --runs N every session is typed N times (on fresh copies) and all
// their keys counted together.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_table.h"
#include "bench/support/full_company.h"
#include "common/cost_files.h"
#include "common/prompt_accounts.h"
#include "common/purchase_order_files.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "launcher/launcher.h"
#include "platform/display.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine_folder.h"
#include "platform/runtime.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench_support;

// The documents typed on each screen: some three thousand keys each.
constexpr int journal_entries = 45, invoices = 75, orders = 65;
constexpr int open_list_length = 500;
constexpr int open_orders = open_list_length - orders;  // the list full with the ones typed
constexpr int order_lines = 6;
constexpr int completed_orders = 1000;

double clock_now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double cpu_now() { return clock_now(CLOCK_PROCESS_CPUTIME_ID); }
double wall_now() { return clock_now(CLOCK_MONOTONIC); }

// What the entry screens need besides: the sales account of department 1
// (so that an invoice writes its journal entry), the open and completed
// purchase orders (heads dated in December 2026, lines of items 1.., the
// list sorted by vendor).
void write_entry_files(const fs::path& machine) {
  const plat::ProgramTable programs = app::make_program_table();
  plat::HeadlessMachine hm(programs, {}, {}, machine);
  plat::Runtime rt(hm.machine(), "BENCH");
  common::PromptAccounts prompts;
  prompts.department_sales_account(1) = int16_t(gl_number(300));
  common::write_prompt_accounts_file(rt, company, prompts);
  common::StatusFile status = common::read_status_file(rt, company);
  common::OpenPoList list = common::load_open_order_list(rt, company, status);
  common::open_order_file(rt, company);
  for (int o = 0; o < open_orders; ++o) {
    const int day = 1 + o % 28;
    char number[16];
    std::snprintf(number, sizeof number, "12%02d26%02d", day, (o / 28 + 1) % 100);
    const int head = common::allocate_po_record(rt, company);
    std::vector<int> records;
    for (int k = 0; k < order_lines; ++k) records.push_back(common::allocate_po_record(rt, company));
    if (head == 0 || records.back() == 0) fail("the purchase order file is full");
    common::write_order_header(rt, head,
                               common::PurchaseOrderHead{number, float(261200 + day), int16_t(records[0])});
    for (int k = 0; k < order_lines; ++k)
      common::write_order_line(
          rt, records[size_t(k)],
          common::PurchaseOrderLine{int16_t(1 + (o * order_lines + k) % items), 10, 1250,
                                    int16_t(k + 1 < order_lines ? records[size_t(k + 1)] : 0)});
    const int16_t key = int16_t(2 * (1 + o % vendors));
    common::insert_open_po(list, common::find_open_po_slot(list, key),
                           common::OpenPoEntry{key, int16_t(head)});
  }
  rt.close(common::slot::order);
  common::open_cost_file(rt, company);
  for (int c = 0; c < completed_orders; ++c) {
    char number[16];
    std::snprintf(number, sizeof number, "11%02d26%02d", 1 + c % 28, (c / 28 + 1) % 100);
    common::append_completed_order(rt, number);
  }
  rt.close(common::slot::address);
  common::write_open_order_list(rt, company, list, status);
  common::write_status_file(rt, company, status);
  rt.close_all();
}

// One stretch of the key script: the screen it types on ("" for the way
// there) and what the keys do.
struct Stretch {
  std::string screen;
  std::string what;
  std::string keys;
  bool saves = false;
};

struct TimedKey {
  std::string screen, what;
  bool saves = false;
  size_t stretch = 0;  // which stretch of the script it belongs to
  plat::Key key;
  double cpu = 0, wall = 0;  // seconds
  bool polled = false;
};

// The script's keys, each with the CPU and wall time from its delivery to
// the next request.
class TimedKeys : public plat::ScriptKeySource {
 public:
  TimedKeys(std::vector<TimedKey>& keys, double begin) : ScriptKeySource({}), keys_(keys), begin_(begin) {
    std::vector<plat::Key> all;
    for (const TimedKey& k : keys_) all.push_back(k.key);
    append(all);
  }
  std::optional<plat::Key> wait() override { return next(false); }
  std::optional<plat::Key> poll() override { return next(true); }
  // The CPU until the first request: the start to the first menu.
  double start_cpu = 0;

 private:
  std::optional<plat::Key> next(bool polled) {
    const double cpu = cpu_now();
    const double wall = wall_now();
    if (delivered_ == 0 && !started_) {
      start_cpu = cpu - begin_;
      started_ = true;
    } else if (delivered_ > 0) {
      keys_[delivered_ - 1].cpu = cpu - cpu_since_;
      keys_[delivered_ - 1].wall = wall - wall_since_;
    }
    auto k = ScriptKeySource::wait();
    if (k) keys_[delivered_++].polled = polled;
    wall_since_ = wall_now();
    cpu_since_ = cpu_now();
    return k;
  }
  std::vector<TimedKey>& keys_;
  size_t delivered_ = 0;
  bool started_ = false;
  double begin_ = 0;
  double cpu_since_ = 0, wall_since_ = 0;
};

std::vector<TimedKey> keys_of(const std::vector<Stretch>& stretches) {
  std::vector<TimedKey> out;
  for (size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& s = stretches[i];
    for (const plat::Key& k : plat::parse_key_script(s.keys))
      out.push_back(TimedKey{s.screen, s.what, s.saves, i, k});
  }
  return out;
}

struct SessionResult {
  std::vector<TimedKey> keys;
  double start_cpu = 0;
  int used = 0;  // keys the session took
  common::StatusFile status_after;
};

common::StatusFile status_of(const fs::path& machine) {
  const plat::ProgramTable programs = app::make_program_table();
  plat::HeadlessMachine hm(programs, {}, {}, machine);
  plat::Runtime rt(hm.machine(), "BENCH");
  return common::read_status_file(rt, company);
}

// Runs one session on `machine` in this process.
SessionResult run_session(const fs::path& machine, const std::vector<Stretch>& stretches,
                          std::ofstream* screens) {
  SessionResult r;
  r.keys = keys_of(stretches);
  const double begin = cpu_now();
  const plat::ProgramTable programs = app::make_program_table();
  plat::MachineSettings settings;
  std::string error;
  if (!plat::load_machine_settings(machine, settings, error)) fail(error);
  // As invctl runs: a save is made durable before the next key is waited
  // for, and that is counted with the saving key.
  settings.keep_commits_for_answer = true;
  TimedKeys keys(r.keys, begin);
  plat::HeadlessDisplay display;
  plat::Machine m(settings, programs, &keys, &display);
  int shown = 0;
  m.keyboard().set_before_wait([&] {
    display.present(m.video());
    if (screens != nullptr)
      *screens << "--- screen " << ++shown << '\n' << plat::screen_text_utf8(m.video()) << '\n';
  });
  {
    launcher::Launcher launcher(m);
    try {
      launcher.run({});
    } catch (const plat::ScriptExhausted&) {
    }
  }
  r.start_cpu = keys.start_cpu;
  r.used = int(r.keys.size() - keys.remaining());
  r.status_after = status_of(machine);
  return r;
}

std::string key_name(const plat::Key& k) {
  if (k.ch == 13) return "Enter";
  if (k.extended()) {
    char name[16];
    if (k.scan >= plat::scan::f1 && k.scan <= plat::scan::f10)
      std::snprintf(name, sizeof name, "F%d", k.scan - plat::scan::f1 + 1);
    else
      std::snprintf(name, sizeof name, "scan %d", k.scan);
    return name;
  }
  if (k.ch == ' ') return "space";
  return std::string(1, char(k.ch));
}

// The sessions: log in, then each entry screen in turn.
std::vector<Stretch> session_script() {
  std::vector<Stretch> s;
  s.push_back({"", "log in", "4<Enter><Enter>ACME01<Enter><Enter>12/17/26<Enter>12/17/26<Enter>"});
  // The general journal: three lines and an explanation, then the save.
  s.push_back({"", "start the general journal", "14<Enter>1<Enter>"});
  for (int e = 0; e < journal_entries; ++e) {
    s.push_back({"journal entry", "lines",
                 std::to_string(gl_number(10 + e)) + "<Enter>125.50<Enter>" +
                     std::to_string(gl_number(20 + e)) + "<Enter>25.50<Enter>" + std::to_string(cash) +
                     "<Enter>151.00-<Enter><Enter>"});
    s.push_back({"journal entry", "explanation", "Monthly rent<Enter><Enter>"});
    s.push_back({"journal entry", "save", "Y<Enter>", true});
  }
  s.push_back({"", "leave the journal", "<F1>"});
  // An invoice on credit for a customer: two lines of items with stock
  // enough (item k holds k % 50), then the save.
  s.push_back({"", "start the invoices", "13<Enter>1<Enter><Enter>"});
  for (int i = 0; i < invoices; ++i) {
    s.push_back({"invoice", "head", "1<Enter>" + std::to_string(100 + i) + "<Enter><Enter><Enter>"});
    s.push_back({"invoice", "lines",
                 std::to_string(48 + 50 * i) + "<Enter>2<Enter><Enter><Enter><Enter>" +
                     std::to_string(49 + 50 * i) + "<Enter>1<Enter><Enter><Enter><Enter>"});
    s.push_back({"invoice", "totals", "<F1><Enter><Enter><Enter>"});
    s.push_back({"invoice", "save", "Y<Enter>N<Enter>", true});
  }
  s.push_back({"", "leave the invoices", "<F1>"});
  // A purchase order typed by hand: two lines, then the save.
  s.push_back({"", "start the purchase orders", "11<Enter>1<Enter><Enter>"});
  for (int o = 0; o < orders; ++o) {
    s.push_back({"purchase order", "date and number", "12<Enter>17<Enter>26<Enter><Enter>"});
    s.push_back({"purchase order", "vendor", "1<Enter>" + std::to_string(7 + o) + "<Enter>"});
    s.push_back({"purchase order", "lines", "12<Enter>5<Enter>3.25<Enter>4711<Enter>2<Enter>7.00<Enter>"});
    s.push_back({"purchase order", "save", "<F1>Y<Enter>", true});
  }
  s.push_back({"", "leave the purchase orders", "<F1>"});
  return s;
}

using Run = ChildRun;

Run spawn(const std::vector<std::string>& args) { return run_child(args, "/dev/null", "/dev/null"); }

fs::path fresh_copy(const fs::path& pristine, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(pristine, to, fs::copy_options::recursive);
  return to;
}

// Types the script `runs` times on fresh copies; every key of every run
// counts.
SessionResult typed_sessions(const fs::path& pristine, const fs::path& machine,
                             const std::vector<Stretch>& script, int runs, std::ofstream* screens) {
  SessionResult all;
  for (int r = 0; r < runs; ++r) {
    fresh_copy(pristine, machine);
    SessionResult s = run_session(machine, script, r == 0 ? screens : nullptr);
    // Each run's documents are documents of their own.
    for (TimedKey& k : s.keys) k.stretch += size_t(r) * script.size();
    if (s.used != int(s.keys.size()))
      fail("the session ended after " + std::to_string(s.used) + " of " + std::to_string(s.keys.size()) +
           " keys (see --screens)");
    if (r == 0) {
      all = std::move(s);
      continue;
    }
    all.start_cpu = std::min(all.start_cpu, s.start_cpu);
    all.keys.insert(all.keys.end(), s.keys.begin(), s.keys.end());
    all.used += s.used;
  }
  return all;
}

// Median, 90th percentile and worst of some keys' costs.
struct Spread {
  size_t count = 0;
  double median = 0, p90 = 0, worst = 0;
  const TimedKey* worst_key = nullptr;
};

Spread spread_of(std::vector<const TimedKey*> keys, double TimedKey::*cost) {
  Spread out;
  out.count = keys.size();
  if (keys.empty()) return out;
  std::sort(keys.begin(), keys.end(),
            [cost](const TimedKey* a, const TimedKey* b) { return a->*cost < b->*cost; });
  const auto at = [&](double q) {
    return keys[std::min(keys.size() - 1, size_t(q * double(keys.size() - 1) + 0.5))]->*cost;
  };
  out.median = at(0.5);
  out.p90 = at(0.9);
  out.worst = keys.back()->*cost;
  out.worst_key = keys.back();
  return out;
}

std::string spread_text(const Spread& s) {
  char b[160];
  std::snprintf(b, sizeof b, "median %7.1f, p90 %7.1f, worst %7.1f us", s.median * 1e6, s.p90 * 1e6,
                s.worst * 1e6);
  return b;
}

// Each document's saving key: of the keys of a save, the one that cost the
// most CPU (the one that did the saving).
std::vector<const TimedKey*> saving_keys(const std::vector<const TimedKey*>& keys) {
  std::map<size_t, const TimedKey*> by_stretch;
  for (const TimedKey* k : keys) {
    if (!k->saves) continue;
    const TimedKey*& best = by_stretch[k->stretch];
    if (best == nullptr || k->cpu > best->cpu) best = k;
  }
  std::vector<const TimedKey*> out;
  for (const auto& [stretch, k] : by_stretch) out.push_back(k);
  return out;
}

// Per screen: all its keys and its saving keys, CPU and wall.
std::map<std::string, std::vector<const TimedKey*>> keys_by_screen(const SessionResult& s) {
  std::map<std::string, std::vector<const TimedKey*>> by_screen;
  for (int k = 0; k < s.used; ++k)
    if (!s.keys[size_t(k)].screen.empty()) by_screen[s.keys[size_t(k)].screen].push_back(&s.keys[size_t(k)]);
  return by_screen;
}

void print_screens(const SessionResult& s, double& worst_key, double& worst_save) {
  for (const auto& [screen, keys] : keys_by_screen(s)) {
    const std::vector<const TimedKey*> saves = saving_keys(keys);
    const Spread cpu = spread_of(keys, &TimedKey::cpu), wall = spread_of(keys, &TimedKey::wall);
    const Spread save_cpu = spread_of(saves, &TimedKey::cpu), save_wall = spread_of(saves, &TimedKey::wall);
    std::printf("  %-15s %5zu keys   CPU  %s (%s: %s)\n", screen.c_str(), cpu.count, spread_text(cpu).c_str(),
                cpu.worst_key->what.c_str(), key_name(cpu.worst_key->key).c_str());
    std::printf("  %-15s %11s  wall %s\n", "", "", spread_text(wall).c_str());
    std::printf("  %-15s %5zu saves  CPU  %s (%s)\n", "", save_cpu.count, spread_text(save_cpu).c_str(),
                key_name(save_cpu.worst_key->key).c_str());
    std::printf("  %-15s %11s  wall %s\n", "", "", spread_text(save_wall).c_str());
    worst_key = std::max(worst_key, cpu.worst);
    worst_save = std::max(worst_save, save_cpu.worst);
  }
}

// The median saving key of the journal screen.
double median_journal_save(const SessionResult& s) {
  const auto by_screen = keys_by_screen(s);
  const auto it = by_screen.find("journal entry");
  if (it == by_screen.end()) return 0;
  return spread_of(saving_keys(it->second), &TimedKey::cpu).median;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1;
  std::optional<fs::path> keep;
  std::optional<fs::path> screens_file;
  bool verbose = false;
  bool reuse = false;  // the companies a kept folder holds from a run before
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else if (a == "--reuse")
      reuse = true;
    else if (a == "--verbose")
      verbose = true;
    else if (a == "--screens" && i + 1 < argc)
      screens_file = argv[++i];
    else
      fail("usage: key_bench [--runs N] [--keep DIR] [--screens FILE] [--verbose] [--reuse]");
  }
  const fs::path dir = keep ? *keep : fs::temp_directory_path() / ("key-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::unique_ptr<std::ofstream> screens;
  if (screens_file)
    screens = std::make_unique<std::ofstream>(*screens_file, std::ios::binary | std::ios::trunc);

  // The journal nearly full (room left for the entries typed), and a quarter full.
  struct Size {
    const char* name;
    int records;
  };
  const Size sizes[] = {{"1/4", 32767 / 4}, {"full", 32767 - 1000}};
  double worst_key = 0, worst_save = 0;
  std::vector<double> save_cpu;
  std::printf(
      "CPU and wall per key on the entry screens, in process, each key timed once a session (%d session%s a "
      "size): "
      "%d journal entries, %d invoices, %d purchase orders\n",
      runs, runs == 1 ? "" : "s", journal_entries, invoices, orders);
  // A saving key's CPU is mostly its commit's flushes: say whether they ran,
  // and how busy the machine was (a loaded machine inflates every figure).
  const char* no_flush = std::getenv("INVCTL_NO_DISK_FLUSH");
  std::printf("disk flushes: %s\n", no_flush != nullptr && std::string_view(no_flush) == "1"
                                        ? "OFF (INVCTL_NO_DISK_FLUSH=1): not what a user gets"
                                        : "on, as a user runs it (every commit flushed)");
  if (std::ifstream load("/proc/loadavg"); load) {
    double one_minute = 0;
    if (load >> one_minute) std::printf("machine load (1 min): %.1f\n", one_minute);
  }
  for (const Size& size : sizes) {
    JournalMix mix;
    const fs::path pristine = dir / ("company-" + std::to_string(size.records));
    const std::vector<common::JournalEntryBuffer> journal = make_journal(size.records, mix);
    if (!reuse || !fs::exists(pristine)) {
      fs::remove_all(pristine);
      write_company(pristine, journal);
      write_entry_files(pristine);
    }
    const SessionResult s = typed_sessions(pristine, dir / "machine", session_script(), runs, screens.get());
    if (verbose)
      for (int k = 0; k < s.used; ++k)
        std::printf("    %4d %-15s %-26s %-6s %8.1f us CPU %8.1f us wall%s\n", k,
                    s.keys[size_t(k)].screen.c_str(), s.keys[size_t(k)].what.c_str(),
                    key_name(s.keys[size_t(k)].key).c_str(), s.keys[size_t(k)].cpu * 1e6,
                    s.keys[size_t(k)].wall * 1e6, s.keys[size_t(k)].polled ? " polled" : "");
    // Every document typed was written.
    namespace cell = common::status_cell;
    const common::StatusFile before = status_of(pristine);
    const common::StatusFile& after = s.status_after;
    const int entries_written =
        int(after.cell(cell::journal_entry_count) - before.cell(cell::journal_entry_count));
    const int orders_written =
        int(after.cell(cell::open_po_list_length) - before.cell(cell::open_po_list_length));
    if (entries_written < journal_entries + invoices || orders_written != orders)
      fail("the session wrote " + std::to_string(entries_written) + " journal entries and " +
           std::to_string(orders_written) + " purchase orders (see --screens)");
    std::printf(" journal of %d records (%d entries), %d open and %d completed purchase orders:\n",
                mix.records, mix.entries, open_orders, completed_orders);
    print_screens(s, worst_key, worst_save);
    save_cpu.push_back(median_journal_save(s));
    if (std::string(size.name) == "full") {
      std::printf("  start to the first menu, in process: %.2f ms CPU\n", s.start_cpu * 1e3);
      // The whole process: invctl started with no keys ends at the first menu.
      const fs::path machine = fresh_copy(pristine, dir / "machine");
      const fs::path keys = dir / "no.keys";
      std::ofstream(keys, std::ios::binary | std::ios::trunc).flush();
      double best = 1e9;
      for (int r = 0; r < std::max(runs, 5); ++r) {
        const Run t = spawn({INVCTL_BINARY, "--machine", machine.string(), "--keys", keys.string()});
        if (t.status != 0) fail("invctl ended with " + std::to_string(t.status));
        best = std::min(best, t.cpu);
      }
      std::printf("  start of invctl to the first menu, whole process: %.2f ms CPU\n", best * 1e3);
    }
  }
  std::printf("journal save (median): %.1f us CPU at 1/4, %.1f us at full\n", save_cpu[0] * 1e6,
              save_cpu[1] * 1e6);
  std::printf("worst key of an entry screen: %.1f us CPU; worst saving key: %.1f us CPU\n", worst_key * 1e6,
              worst_save * 1e6);
  if (!keep) fs::remove_all(dir);
  return 0;
}
