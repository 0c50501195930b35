// A small company for the Post Ledger tests and the machine that runs
// command 31 on it: C03PLD -> C03SEQ -> C03GLP with the real launcher, a
// session printing to the parallel printer, an index block (block 4) and a
// shared memory of the size the queue runner asks for (or a smaller one).
// The queue runner is a stand-in that records what it finds and ends the
// session.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/program_fixture.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "launcher/shared_memory.h"
#include "platform/runtime_machine.h"
#include "posting/programs.h"
#include "support/test_company.h"

namespace posting_test {

// Both the files written by write_company and those read back by file() and snapshot() take their
// names from this plus an extension, so its ACME01 has to agree with the company code that
// set_up_session gives the session.
inline constexpr std::string_view prefix = "B:I-ACME01";
inline constexpr char separator = '\x14';

// Accounts of the configuration.
inline constexpr int cash = 1100, receivable = 1200, inventory = 1300, payable = 2100, sales_tax = 2300,
                     capital = 3100, hardware_sales = 4100, paint_sales = 4200, cost_1 = 5010, cost_3 = 5030,
                     cost_5 = 5050, freight = 5100, rent = 6100, equipment = 1500, land = 1600;

// A number is looked up together with its section: record_of only accepts accounts whose section
// is 0. Debit balances are positive and credit balances negative.
struct Account {
  int section = 0;
  int number = 0;
  std::string name;
  double balance_forward = 0;
};

// The opening balances add up to zero and should stay so when an account is added: 100000 + 25000
// + 500000 + 20000 on the debit side against 30000 + 615000 on the credit side.
inline std::vector<Account> sample_accounts() {
  namespace s = common::ledger_section;
  return {
      {s::gl_accounts, cash, "Cash", 100000},
      {s::gl_accounts, receivable, "Accounts Receivable", 25000},
      {s::gl_accounts, inventory, "Inventory", 500000},
      {s::gl_accounts, equipment, "Equipment", 20000},
      {s::gl_accounts, land, "Land", 0},
      {s::gl_accounts, payable, "Accounts Payable", -30000},
      {s::gl_accounts, sales_tax, "Sales Tax Payable", 0},
      {s::gl_accounts, capital, "Capital", -615000},
      {s::gl_accounts, hardware_sales, "Sales - Hardware", 0},
      {s::gl_accounts, paint_sales, "Sales - Paint", 0},
      {s::gl_accounts, cost_1, "Cost of Sales - Hardware", 0},
      {s::gl_accounts, cost_3, "Cost of Sales - Paint", 0},
      {s::gl_accounts, cost_5, "Cost of Sales - Tools", 0},
      {s::gl_accounts, freight, "Freight In", 0},
      {s::gl_accounts, rent, "Rent", 0},
      {s::customers, 12, "Cole Paints", 0},
      {s::customers, 101, "Brown Hardware", 0},
      {s::vendors, 7, "Acme Tool Works", 0},
  };
}

inline common::JournalEntryBuffer entry(common::JournalKind kind, float date, std::string reference,
                                        std::vector<common::JournalLine> lines, std::string text = {}) {
  return common::JournalEntryBuffer{kind, date, std::move(reference), std::move(lines), std::move(text)};
}

// An entry of every kind the module writes.
inline std::vector<common::JournalEntryBuffer> sample_journal() {
  using K = common::JournalKind;
  // Invoice 1002 charges customer 12 with 2000 + 120 = 2120, and the receipt of 1500 leaves 620
  // open. Only the general journal entry balances within its own lines (45000 - 45000); the
  // others, such as 1001 with -15900, do not carry their offsetting amount. The dates stay below
  // 2^24, so a float holds them exactly.
  return {
      // A cash sale: two department sales and the sales tax.
      entry(K::invoice_register, 870603, "1001",
            {{hardware_sales, 0, -10000}, {paint_sales, 0, -5000}, {sales_tax, 0, -900}}),
      // The same on the account of customer 12.
      entry(K::invoice_register, 870604, "1002", {{hardware_sales, 12, -2000}, {sales_tax, 12, -120}}),
      // Customer 12 pays part of it.
      entry(K::cash_receipts, 870605, "1002", {{receivable, 12, -1500}}, "Cole Paints"),
      // Freight on a vendor invoice: no purchase prompt account.
      entry(K::merchandise_purchased, 870606, "V-3381", {{freight, 7, 750}, {inventory, 7, 12500}},
            "06/30/87"),
      // Rent paid through the general journal.
      entry(K::general_journal, 870607, "17", {{rent, 0, 45000}, {cash, 0, -45000}},
            std::string("June rent") + separator),
  };
}

// Change these before start(), because C03SET copies them into the session during the run. Each is
// narrowed to uint8_t there, so values must lie in 0 to 255.
struct PrinterSetup {
  int destination = 1;
  int lines_per_page = 66;
  int page_foot_lines = 6;
  int form_feed = 1;
  int left_margin = 0;  // session byte 43
};

// What the queue runner stand-in found.
struct AtQueueRunner {
  // Stays false when the session ends before C03QRN, for instance at a key the script does not
  // supply; the other members then hold only their defaults.
  bool reached = false;
  int block_count = 0;
  std::vector<uint8_t> block_5;  // block 5 whole, when there is one
  int session_byte_266 = 0;
  // start() queues command 51, so 51 here means the queue came through untouched.
  int first_queued_command = 0;
};

// A test first adjusts the data members (journal, costs, printer, memory_size and so on), then
// calls start(), which boots the machine and runs the whole session before it returns. Results are
// read afterwards from at_qrn, road, printer_output() and file(). Anything that must happen in the
// middle of the run, such as setting a fault on drive B, has to be done from at_start.
class PostLedgerTest : public common_test::ProgramTest {
 protected:
  // Makes the company (unless `keep_company`) and runs command 31.
  void start(std::string_view keys = {}) {
    // Set again on every start, since an earlier start_again() leaves it false.
    write_company_files = true;
    launcher.reset();
    road.clear();
    shots.clear();
    at_qrn = {};
    setup.current = {2, 31, 0};
    setup.queue = {{5, 51, 0}};
    posting::register_programs(table);
    add("C03SET", [this](common_test::TestProgram& p) {
      set_up_session(p);
      // Skipped on a repeated run, where rewriting the company would wipe out what the previous
      // run posted.
      if (write_company_files) write_company(p.rt());
      p.hand_over_to_launcher(1, "C:C03IDX.EXE", "", memory_size);
    });
    // Stands in for the index step: it reserves block 4 without loading any index into it, then
    // chains to the first program of command 31.
    add_plain("C03IDX", [this](plat::Runtime& rt) {
      plat::Memory& m = plat::machine_of(rt).memory();
      launcher::SharedMemory shared(*launcher::LauncherArea::find(m));
      shared.allocate_block(4, index_block_size);
      rt.chain("C:C03PLD");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      at_qrn.reached = true;
      plat::Memory& m = plat::machine_of(p.rt()).memory();
      launcher::SharedMemory shared(*launcher::LauncherArea::find(m));
      at_qrn.block_count = shared.block_count();
      // Block 5 lies directly below block 4, so its bytes run from its own address up to that of
      // block 4. With fewer than five blocks there is nothing to copy and block_5 stays empty.
      if (shared.block_count() >= 5)
        for (uint32_t a = shared.block_address(5); a < shared.block_address(4); ++a)
          at_qrn.block_5.push_back(m.byte(p.ctx().area_segment, uint16_t(a)));
      at_qrn.session_byte_266 = p.session_byte(266);
      at_qrn.first_queued_command = p.session().queued(0).command_number;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    // The drive must be there before run_session(), because C03SET writes the company to it as the
    // first step of the run.
    if (!hm->dos().drive('B')) hm->add_drive('B', plat::DriveKind::removable);
    hm->machine().set_program_listener([this](const std::string& n) {
      // The name is recorded before the hook is called, so at_start already finds the starting
      // program at the end of road.
      road.push_back(n);
      if (at_start) at_start(n);
    });
    run_session();
  }
  // Runs command 31 once more on the company as the last run left it.
  void start_again(std::string_view keys = {}) {
    write_company_files = false;
    // The copy has to be taken before boot_keep discards the machine that holds the files.
    const auto files = snapshot();
    boot_keep(files, keys);
  }
  // Runs the session; a program left waiting for a key ends it there.
  void run_session() {
    // Only running out of scripted keys is swallowed, so a test can still examine files and
    // screens at that point; other exceptions reach the test.
    try {
      run();
    } catch (const plat::ScriptExhausted&) {
    }
  }

  std::string printer_output() const { return hm->machine().printer().output(); }
  std::vector<uint8_t> file(std::string_view extension) const {
    return hm->dos().read_all(std::string(prefix) + std::string(extension));
  }
  // Dereferences the drive without a check, so call it only once the machine is booted and B has
  // been added.
  plat::Drive& drive_b() { return *hm->dos().drive('B'); }

  // ---- the company ----
  std::vector<common::JournalEntryBuffer> journal = sample_journal();
  // The first, third and fifth amounts are the ones in use, matching the departments given a cost
  // of sales account in configuration(); together they make 6000 + 2500 + 400 = 8900.
  common::DepartmentCosts costs{6000, 0, 2500, 0, 400, 0, 0, 0, 0, 0};
  std::string company_name = "ACME SUPPLY CO";
  // Agrees with reference "17" of the general journal entry in sample_journal().
  float last_journal_entry = 17;
  int memory_size = 38401;
  int index_block_size = 40;
  bool write_company_files = true;
  PrinterSetup printer;
  std::function<void(const std::string&)> at_start;
  AtQueueRunner at_qrn;
  // Ledger records of the accounts, by number (section, record).
  std::vector<std::pair<Account, int>> records;

  // Cash serves as both the cash and the checks summary account. Of the five departments only 1, 3
  // and 5 are assigned a cost of sales account here.
  common::CompanyConfig configuration() const {
    namespace cn = common::config_number;
    common::CompanyConfig config = common::new_company_config("T-1987");
    config.company_name = company_name;
    config.numbers[cn::capital_income_account] = capital;
    config.numbers[cn::receivable_account] = receivable;
    config.numbers[cn::payable_account] = payable;
    config.numbers[cn::checks_summary_account] = cash;
    config.numbers[cn::cash_account] = cash;
    config.numbers[cn::inventory_account] = inventory;
    config.numbers[cn::sales_tax_account] = sales_tax;
    config.numbers[cn::department_count] = 5;
    config.numbers[cn::department_cost_of_sales_account(1)] = cost_1;
    config.numbers[cn::department_cost_of_sales_account(3)] = cost_3;
    config.numbers[cn::department_cost_of_sales_account(5)] = cost_5;
    return config;
  }
  common::PromptAccounts prompts() const {
    common::PromptAccounts p;
    p.department_sales_account(1) = hardware_sales;
    p.department_sales_account(2) = paint_sales;
    return p;
  }
  // Returns 0 when no account of section 0 has the number, and also before write_company has
  // filled records.
  int record_of(int number) const {
    for (const auto& [a, r] : records)
      if (a.number == number && a.section == 0) return r;
    return 0;
  }

 private:
  void set_up_session(common_test::TestProgram& p) const {
    const launcher::SessionBlock s = p.session();
    s.set_company_code("ACME01");
    s.set_as_of_date("06/30/87");
    s.set_today_date("07/01/87");
    s.set_print_destination(uint8_t(printer.destination));
    s.set_left_margin(uint8_t(printer.left_margin));
    s.set_line_end_mode(1);
    s.set_form_feed_flag(uint8_t(printer.form_feed));
    s.set_lines_per_page(uint8_t(printer.lines_per_page));
    s.set_page_foot_lines(uint8_t(printer.page_foot_lines));
  }

  // The status is built up in memory while the ledger and the journal are written, and goes to
  // disk only after both, so that the file agrees with them.
  void write_company(plat::Runtime& rt) {
    common::write_configuration_file(rt, prefix, configuration());
    common::write_prompt_accounts_file(rt, prefix, prompts());
    common::StatusFile status = common::new_company_status(870601);
    const std::vector<Account> accounts = sample_accounts();
    std::vector<test_support::LedgerAccount> ledger;
    for (const Account& a : accounts)
      ledger.push_back({a.section, double(a.number), a.name, a.balance_forward});
    const test_support::LedgerRecords written = test_support::write_ledger(rt, prefix, ledger, status);
    // The accounts' records follow the initial ones.
    records.clear();
    // The list returned by write_ledger begins with the initial records, so the sample accounts
    // are its tail: with 18 accounts and 20 records written, first is 2 and the accounts take
    // entries 2 to 19.
    const size_t first = written.size() - accounts.size();
    for (size_t i = 0; i < accounts.size(); ++i) records.emplace_back(accounts[i], written[first + i].first);

    common::create_journal_file(rt, prefix);
    ASSERT_EQ(common::open_journal_file(rt, prefix), 0);
    for (const common::JournalEntryBuffer& e : journal) common::write_journal_entry(rt, e, status);
    rt.close(common::slot::sequential);
    // Set after the entries are written, so the test's number replaces whatever the loop left in
    // the cell.
    status.cell(common::status_cell::last_journal_entry_number) = last_journal_entry;
    // An empty journal gets state 0, so a test can clear journal to run the command with nothing
    // to post.
    status.cell(common::status_cell::journal_state) = journal.empty() ? 0 : 1;
    common::write_status_file(rt, prefix, status);

    common::create_cost_file(rt, prefix);
    common::open_cost_file(rt, prefix);
    common::write_department_costs(rt, costs);
    common::append_completed_order(rt, "PO-1001");
    rt.close(common::slot::address);
  }

  // Only these seven extensions are carried over to the next run; a file with another extension is
  // lost with the old machine.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> snapshot() const {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (std::string_view ext : {".CNF", ".P", ".S", ".L", ".X", ".J", ".M"})
      out.emplace_back(std::string(prefix) + std::string(ext), file(ext));
    return out;
  }
  void boot_keep(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                 std::string_view keys) {
    // A fresh machine with the company's files as they were.
    launcher.reset();
    road.clear();
    shots.clear();
    at_qrn = {};
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
    // The files go in after boot, which supplies the new machine, and before run_session(), whose
    // programs read them.
    for (const auto& [name, bytes] : files) hm->dos().write_all(name, bytes);
    hm->machine().set_program_listener([this](const std::string& n) {
      road.push_back(n);
      if (at_start) at_start(n);
    });
    run_session();
  }
};

}  // namespace posting_test
