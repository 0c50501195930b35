/*
 * Builds the benchmark data and times programs run as child processes. make_journal yields a
 * repeatable list of entries whose account, customer and vendor numbers stay within the ranges
 * that write_company puts on disk, so the two must change together. write_company goes from the
 * installed machine through configuration, ledger and items to the journal; the status stays in
 * memory meanwhile and is stored last. run_child stands apart and needs none of that data.
 */
#include "bench/support/full_company.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/install.h"
#include "app/program_table.h"
#include "common/company_config.h"
#include "common/item_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "maintenance/create_company.h"
#include "platform/headless.h"
#include "platform/runtime.h"

namespace bench_support {

namespace fs = std::filesystem;

// std::exit does not unwind the stack: destructors of local objects in the callers do not run.
void fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

// The journal entries, in order, as many as fit into `max_records`.
std::vector<common::JournalEntryBuffer> make_journal(int max_records, JournalMix& mix) {
  using K = common::JournalKind;
  std::vector<common::JournalEntryBuffer> out;
  // The seed is fixed, so the same limit gives the same journal and timings can be compared. One
  // call of next() more or fewer shifts all later values.
  uint32_t seed = 20261217;
  const auto next = [&](uint32_t n) {
    // Unsigned overflow wraps at 2^32 and serves as the modulus. The low 8 bits are dropped
    // because they repeat after at most 256 steps; the result lies in 0 .. n - 1.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int i = 0;; ++i) {
    common::JournalEntryBuffer e;
    const int kind = i % 4;
    e.kind = kind == 0   ? K::invoice_register
             : kind == 1 ? K::cash_receipts
             : kind == 2 ? K::merchandise_purchased
                         : K::general_journal;
    e.date = float(261201 + i % 17);
    e.reference = std::to_string(1000 + i % 90000);
    const int n = i % 11 == 0 ? 3 : 2;
    int16_t sub = 0;
    if (e.kind == K::invoice_register || e.kind == K::cash_receipts) sub = int16_t(1 + next(customers));
    if (e.kind == K::merchandise_purchased) sub = int16_t(1 + next(vendors));
    double total = 0;
    // A customer on a cash receipt goes with the receivables account only.
    const bool receipt = e.kind == K::cash_receipts;
    // All lines but the last get a whole amount from -1000000 to 999999. The last takes the
    // negated sum, so that the entry adds up to zero: after 300 and -120 it is -180.
    for (int l = 0; l + 1 < n; ++l) {
      const double amount = double(int(next(2000000)) - 1000000);
      total += amount;
      e.lines.push_back({int16_t(receipt ? receivable : gl_number(int(next(gl_accounts)))), sub, amount});
    }
    e.lines.push_back(
        {int16_t(receipt ? cash : gl_number(int(next(gl_accounts)))), receipt ? int16_t(0) : sub, -total});
    if (i % 9 < 4) e.text = "Entry " + std::to_string(i);
    const int r = common::journal_entry_records(e);
    // mix is added to, not reset, so records already counted in it use up the limit. The first
    // entry that does not fit ends the journal, even if a later one would: at 32765 of 32767, an
    // entry of 3 records stops the loop.
    if (mix.records + r > max_records) break;
    mix.records += r;
    ++mix.entries;
    mix.lines += n;
    out.push_back(std::move(e));
  }
  return out;
}

// Writes the whole company onto drive C of `machine`.
void write_company(const fs::path& machine, const std::vector<common::JournalEntryBuffer>& journal) {
  std::string error;
  const plat::ProgramTable programs = app::make_program_table();
  if (!app::install_machine(machine, programs, error)) fail(error);
  plat::HeadlessMachine hm(programs, {}, {}, machine);
  plat::Runtime rt(hm.machine(), "BENCH");
  namespace cn = common::config_number;
  namespace cell = common::status_cell;
  std::vector<std::string> created;
  maintenance::write_new_company_files(rt, company, "T-2024", created);
  common::CompanyConfig config = common::new_company_config("T-2024");
  config.company_name = "Acme Supply";
  // The accounts named here lie on the grid of gl_number (1300 is i = 30), so the ledger loop
  // below writes a record for each of them.
  config.numbers[cn::inventory_account] = inventory;
  config.numbers[cn::payable_account] = payable;
  config.numbers[cn::capital_income_account] = capital;
  config.numbers[cn::department_count] = 1;
  config.numbers[cn::receivable_account] = receivable;
  config.numbers[cn::cash_account] = cash;
  config.numbers[cn::sales_tax_account] = sales_tax;
  config.numbers[cn::department_cost_of_sales_account(1)] = cost_of_sales;
  config.numbers[cn::department_shrink_account(1)] = shrink;
  config.numbers[cn::department_overage_account(1)] = overage;
  config.texts[common::config_text::option_bits] = " 2";
  config.texts[common::config_text::branch_count] = "0";
  common::write_configuration_file(rt, company, config);
  common::write_prompt_accounts_file(rt, company, common::PromptAccounts{});

  common::StatusFile status = common::read_status_file(rt, company);
  common::LedgerIndex index = common::load_ledger_index(rt, company, status.section_start);
  common::open_ledger_file(rt, company);
  // The key goes into the index at position p, the record into the file under the number
  // insert_entry returns. The index changes only in memory and is stored once, after the loops.
  const auto add = [&](int section, int number, std::string name, int16_t cls) {
    if (common::make_room(index, status.section_start) != 0) fail("ledger index full");
    const int p = common::insertion_position(index, status.section_start, section, number);
    const int record = common::insert_entry(index, status.section_start, p, section);
    index.entries[size_t(p)].key = common::ledger_key(number);
    common::LedgerRecord r;
    r.class_or_address = cls;
    r.number = number;
    r.name = std::move(name);
    common::write_ledger_record_at(rt, record, r);
  };
  namespace s = common::ledger_section;
  // The class is the thousands digit: 4800 gives 4, 5820 gives 5. The cap at 5 would first matter
  // at i = 500, number 6000.
  for (int i = 0; i < gl_accounts; ++i)
    add(s::gl_accounts, gl_number(i), "Account " + std::to_string(gl_number(i)),
        int16_t(std::min(5, gl_number(i) / 1000)));
  for (int c = 1; c <= customers; ++c) add(s::customers, c, "Customer " + std::to_string(c), 0);
  for (int v = 1; v <= vendors; ++v) add(s::vendors, v, "Vendor " + std::to_string(v), 0);
  rt.close(common::slot::ledger);
  common::write_ledger_index(rt, company, index);

  common::open_item_file(rt, company);
  // Four zero bytes stand in for item 0, so the entry of item k starts at byte 4 * k.
  std::vector<uint8_t> item_index(4, 0);
  for (int k = 1; k <= items; ++k) {
    common::Item it;
    // The remainder keeps the vendor within 1 .. 500, the numbers added above: item 499 gets
    // vendor 500, item 500 gets vendor 1.
    it.a.primary_vendor = int16_t(1 + k % vendors);
    it.a.department_tax = 1;
    it.a.item_key = common::make_item_key(k, "AB");
    it.a.vendor_ref = common::fixed_width("REF" + std::to_string(k), common::vendor_ref_width);
    it.a.description = common::fixed_width("Part " + std::to_string(k), common::description_width);
    it.a.list_price = 1000 + k;
    it.a.layer_qty = {double(k % 50), 0, 0};
    it.b.layer_cost = {double(500 + k % 300), 0, 0};
    it.b.stocking_unit = "EA";
    const int record = 2 * k - 1;
    common::write_item_at(rt, record, it, 0);
    // Two words, low byte first, the even record number before the odd one: item 200 gives 400 and
    // 399, stored as 90 01 8F 01.
    for (int w : {2 * k, record}) item_index.insert(item_index.end(), {uint8_t(w & 0xFF), uint8_t(w >> 8)});
  }
  rt.close(common::slot::item);
  status.cell(cell::item_index_end) = float(items + 1);
  status.cell(cell::item_records_allocated) = float(2 * items);
  status.cell(cell::item_partition_count) = 1;
  status.cell(cell::item_lowest_number) = 1;
  status.cell(cell::item_highest_number) = float(items);
  status.cell(cell::item_count) = float(items);
  common::write_memory_image(rt, common::slot::sequential, std::string(company) + ".XX", item_index);

  if (common::open_journal_file(rt, company) != 0) fail("no journal file");
  for (const auto& e : journal)
    if (!common::write_journal_entry(rt, e, status)) fail("an entry was not written");
  rt.close(common::slot::sequential);
  status.cell(cell::journal_state) = 1;
  // Stored only now, because the cells set above exist just in memory and write_journal_entry is
  // handed the same status for each entry.
  common::write_status_file(rt, company, status);
  rt.close_all();
}

// `args` must hold at least the program's name. `out` and `err` are opened separately, each with
// its own offset, so they must be different files or the two streams overwrite each other.
ChildRun run_child(const std::vector<std::string>& args, const std::filesystem::path& out,
                   const std::filesystem::path& err, const std::vector<std::string>& env) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The names given come first, so that they are the ones looked up.
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ChildRun r;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
    fail("cannot start " + args[0]);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // The usage is that of this child and the descendants it waited for, not a sum over earlier
  // runs.
  wait4(pid, &status, 0, &usage);
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Seconds and microseconds are summed apart, without a carry: 1.7 s user and 0.6 s system give 1
  // + 1300000 / 1e6 = 2.3.
  r.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace bench_support
