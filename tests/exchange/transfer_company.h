// A small company on C: with a posted journal for C03TRN, and the data of a
// general-accounting company (G-GACO01) and a receivables company (A-ARCO01)
// on the fixed drive D: (or another target drive a test chooses), written
// straight into the drive so that faults set on it touch only the transfer
// itself.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/address_file.h"
#include "common/company_config.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/program_fixture.h"
#include "common/prompt_accounts.h"
#include "common/status_file.h"
#include "exchange/programs.h"
#include "launcher/system_block.h"
#include "platform/numbers.h"

namespace transfer_test {

// ACME01 is both the code put into the session and the tail of ic_prefix, so the two must change
// together; otherwise C03TRN would be started for a company whose files were written under another
// name.
inline constexpr std::string_view company = "ACME01";
inline constexpr std::string_view ic_prefix = "C:I-ACME01";
// The leading D is only the default drive. The writers below swap it through on_target, while a
// test that reads a file straight from this prefix looks on D: whatever target_drive says.
inline constexpr std::string_view ga_prefix = "D:G-GACO01";
inline constexpr std::string_view ar_prefix = "D:A-ARCO01";

// The I/C G/L accounts added to the ledger of a new company.
struct Account {
  double number;
  std::string_view name;
};
// write_ic_company writes these in this order from ledger record 18 and uses the same numbers as
// the control accounts. Index keys are the number doubled in 16 signed bits, so an account added
// here must stay below 16384; 4000 gives 8000.
inline const std::vector<Account> added_accounts = {
    {1010, "Cash"}, {1100, "Receivables"}, {2000, "Payables"}, {2100, "Sales Tax"}, {4000, "Sales"}};
inline constexpr int customer = 123;
inline constexpr int vendor = 7;

// The text is kept at its given length. Whoever compares it with a journal file has to pad it
// first, as expected_ga_journal does.
inline common::JournalEntryBuffer entry(common::JournalKind kind, std::string_view reference,
                                        std::vector<common::JournalLine> lines, std::string_view text = {}) {
  common::JournalEntryBuffer e;
  e.kind = kind;
  // One date for all entries lets the tests tell a marked entry by its sign alone: 261215 becomes
  // -261215.
  e.date = 261215;
  e.reference = std::string(reference);
  e.lines = std::move(lines);
  e.text = std::string(text);
  return e;
}

// GJ, IR (no reference), CR, IR, MP: the journal every test posts.
inline std::vector<common::JournalEntryBuffer> posted_journal() {
  using K = common::JournalKind;
  // The lines of an entry add up to zero, for example 1080 - 1000 - 80. There are two invoices so
  // that a test can tell the first one of a transfer from a later one, and the first has no
  // reference so that the receivables side has to make one up.
  return {entry(K::general_journal, "ADJ", {{1010, 0, 5000}, {4000, 0, -5000}}, "MOVE CASH"),
          entry(K::invoice_register, "", {{1100, customer, 1080}, {4000, 0, -1000}, {2100, 0, -80}}),
          entry(K::cash_receipts, "R1", {{1010, customer, 1080}, {1100, customer, -1080}}),
          entry(K::invoice_register, "INV2", {{1100, customer, 540}, {4000, 0, -500}, {2100, 0, -40}}),
          entry(K::merchandise_purchased, "PO9", {{4000, vendor, 300}, {2000, vendor, -300}})};
}

// The sequential text form of a list of numbers.
inline std::string numbers_text(const std::vector<double>& values) {
  std::string out;
  for (double v : values) {
    std::string t = plat::number_digits_double(v);
    // A number that is not negative gets a blank where the minus sign would stand, so 1100 is
    // written as blank, 1100, blank, CR, LF.
    out += (v < 0 ? "" : " ") + t + " \r\n";
  }
  return out;
}

inline std::vector<uint8_t> index_image(const std::vector<std::pair<int, int>>& entries) {
  // These four zero bytes fill the place of entry 0, so the entries passed in count from 1, as the
  // section starts in the status files do. Key and record follow as 16-bit values, low byte first:
  // {1010, 1} becomes F2 03 01 00.
  std::vector<uint8_t> data = {0, 0, 0, 0};
  for (auto [key, record] : entries) {
    data.push_back(uint8_t(key & 0xFF));
    data.push_back(uint8_t((key >> 8) & 0xFF));
    data.push_back(uint8_t(record & 0xFF));
    data.push_back(uint8_t((record >> 8) & 0xFF));
  }
  return common::encode_memory_image(data);
}

struct AtQueueRunner {
  bool reached = false;
};

// Fixture for one run of C03TRN. The target files are written in prepare and the I/C files only
// while C03SET runs, so fields that shape G/A or A/R must be set before prepare or start, and the
// others at the latest before go.
class TransferTest : public common_test::ProgramTest {
 protected:
  // Makes the machine; the test may then change D: before go().
  void prepare(int command, std::string_view keys) {
    setup.current = {2, uint8_t(command), 0};
    setup.data_drive = 'C';
    exchange::register_programs(table);
    add("C03SET", [this](common_test::TestProgram& p) {
      p.session().set_company_code(company);
      p.session().set_option_byte(uint8_t(option_byte));
      p.system_block().set_drive_type('C', launcher::DriveType::fixed);
      p.system_block().set_drive_type(target_drive, launcher::DriveType::fixed);
      write_ic_company(p.rt());
      // The hook stays empty in most tests, and calling an empty std::function would throw.
      if (before_program) before_program();
      p.rt().chain("C:C03TRN");
    });
    add("C03QRN", [this](common_test::TestProgram& p) {
      at_qrn.reached = true;
      p.hand_over_to_launcher(0, "", "", 0);
    });
    boot("C03SET", keys);
    // The drive has to exist before the two companies are written to it.
    hm->add_drive(target_drive, plat::DriveKind::fixed);
    write_ga_company();
    write_ar_company();
  }
  void go() { run(); }
  void start(int command, std::string_view keys) {
    prepare(command, keys);
    go();
  }

  void write_ic_company(plat::Runtime& rt) const {
    common::CompanyConfig config = common::new_company_config("R1");
    config.company_name = "ACME";
    // The bits are stored as text with the leading blank of a non-negative number, the same form
    // numbers_text gives.
    config.texts[common::config_text::option_bits] = " " + std::to_string(option_bits);
    config.numbers[common::config_number::receivable_account] = 1100;
    config.numbers[common::config_number::payable_account] = 2000;
    config.numbers[common::config_number::cash_account] = 1010;
    config.numbers[common::config_number::sales_tax_account] = 2100;
    common::write_configuration_file(rt, ic_prefix, config);
    common::PromptAccounts prompts;
    prompts.department_sales_account(1) = 4000;
    common::write_prompt_accounts_file(rt, ic_prefix, prompts);

    common::write_new_company_ledger(rt, ic_prefix);
    common::create_address_file(rt, ic_prefix);
    common::LedgerIndex index = common::new_company_ledger_index();
    common::open_ledger_file(rt, ic_prefix);
    // The new company's ledger takes records 1 to 17. The five added accounts follow at 18 to 22,
    // the customer at 23 and the vendor at 24.
    int record = 18;
    for (const Account& a : added_accounts) {
      common::write_ledger_record_at(rt, record, {1, a.number, std::string(a.name), 0, 0, 0, 0});
      index.entries.push_back({int16_t(a.number * 2), int16_t(record++)});
    }
    // Entry 0 is a placeholder and must stay in front. The sort comes before the customer and the
    // vendor are appended, since their small keys, 246 and 14, would otherwise move in among the
    // accounts.
    std::sort(index.entries.begin() + 1, index.entries.end(),
              [](const auto& x, const auto& y) { return x.key < y.key; });
    common::write_ledger_record_at(rt, record, {0, customer, "Best Buyer", 0, 0, 0, 0});
    index.entries.push_back({int16_t(customer * 2), int16_t(record++)});
    common::write_ledger_record_at(rt, record, {0, vendor, "Parts Co", 0, 0, 0, 0});
    index.entries.push_back({int16_t(vendor * 2), int16_t(record++)});
    rt.close(2);
    common::write_ledger_index(rt, ic_prefix, index);

    common::StatusFile status = common::new_company_status(261201);
    // 1 + 17 + 5 = 23: entries 1 to 22 are accounts, 23 is the customer and 24 the vendor. The
    // later sections all start at 25 and so are empty.
    const int16_t accounts_end = int16_t(1 + 17 + added_accounts.size());
    status.section_start = {1,
                            accounts_end,
                            int16_t(accounts_end + 1),
                            int16_t(accounts_end + 2),
                            int16_t(accounts_end + 2),
                            int16_t(accounts_end + 2),
                            int16_t(accounts_end + 2),
                            int16_t(accounts_end + 2)};
    common::create_journal_file(rt, ic_prefix);
    if (with_journal) {
      common::open_journal_file(rt, ic_prefix);
      for (const auto& e : posted_journal()) common::write_journal_entry(rt, e, status);
      rt.close(1);
    }
    // Set after the entries are written, so the value a test chose is the one that reaches the
    // file.
    status.cell(common::status_cell::journal_state) = float(journal_state);
    // A mark equal to the used-record count is what a finished transfer leaves behind. The count
    // is read here, so this must come after the journal has been written.
    if (already_transferred) {
      status.cell(common::status_cell::general_accounting_transfer_mark) =
          status.cell(common::status_cell::journal_records_used);
      status.cell(common::status_cell::receivables_transfer_mark) =
          status.cell(common::status_cell::journal_records_used);
    }
    common::write_status_file(rt, ic_prefix, status);
  }

  // The G/L keys of the I/C ledger, sorted, each at a made-up record.
  static std::vector<std::pair<int, int>> gl_entries(bool doubled, double leave_out = -1) {
    std::vector<double> numbers;
    for (const auto& r : common::initial_ledger()) numbers.push_back(r.number);
    for (const Account& a : added_accounts) numbers.push_back(a.number);
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::pair<int, int>> out;
    int record = 1;
    for (double n : numbers) {
      // Compared with the plain account number, not the doubled key. A skipped account uses up no
      // record number, so the records that remain still run without a gap; the default -1 leaves
      // nothing out.
      if (n == leave_out) continue;
      out.emplace_back(int(doubled ? n * 2 : n), record++);
    }
    return out;
  }

  void write_ga_company() {
    auto& dos = hm->dos();
    auto put = [&](std::string_view name, const std::string& text) {
      dos.write_all(std::string(name), std::vector<uint8_t>(text.begin(), text.end()));
    };
    std::string cnf = "GA CO\x14XXXXXX\x14R1\r\n";
    // Nineteen numbers, zero except two: number 2 is the receivables control account and number 4
    // the payables one.
    for (int i = 0; i <= 18; ++i) cnf += numbers_text({i == 2 ? ga_ar_link : i == 4 ? ga_ap_link : 0.0});
    put(on_target(ga_prefix) + ".CNF", cnf);
    auto entries = gl_entries(true, ga_missing_account);
    // Taken before the customer and the vendor are appended, because it marks where the accounts
    // end. It shrinks by one when an account is left out, and the starts in the status file follow
    // it.
    const int accounts_end = int(entries.size()) + 1;
    entries.emplace_back(customer * 2, 90);
    entries.emplace_back(vendor * 2, 91);
    dos.write_all(on_target(ga_prefix) + ".X", index_image(entries));
    // Cells: 2 last entry 40, 6 journal state 2, 7 records 3, 8 details 1, 9 entries 1.
    std::vector<double> s = {9, 0, 40, 0, 0, 0, 2, 3, 1, 1};
    for (int st : {1, accounts_end, accounts_end + 1, accounts_end + 2, accounts_end + 2, accounts_end + 2,
                   accounts_end + 2, accounts_end + 2})
      s.push_back(st);
    put(on_target(ga_prefix) + ".S", numbers_text(s));
    // Three records of 17 bytes, agreeing with the 3 in cell 7. The 0xEE filler shows a test
    // whether old records were touched; new ones begin at byte 51.
    dos.write_all(on_target(ga_prefix) + ".J", std::vector<uint8_t>(3 * 17, 0xEE));
  }

  void write_ar_company() {
    auto& dos = hm->dos();
    auto put = [&](std::string_view name, const std::string& text) {
      dos.write_all(std::string(name), std::vector<uint8_t>(text.begin(), text.end()));
    };
    std::string cnf = "AR CO\x14XXXXXX\x14R1\r\nL2\r\nL3\r\nL4\r\nL5\r\n";
    // Number 4 tells whether this company keeps an invoice index; the rest are zero.
    for (int i = 0; i <= 18; ++i) cnf += numbers_text({i == 4 ? double(ar_keeps_invoice_index) : 0.0});
    put(on_target(ar_prefix) + ".CNF", cnf);
    // Section 0: 1010, 2100, 4000; section 4: customer 123.
    dos.write_all(on_target(ar_prefix) + ".X", index_image({{1010, 1}, {2100, 2}, {4000, 3}, {customer, 1}}));
    std::vector<double> s = {15};
    // Element 0 holds the cell count, so element c is cell c. Cells 11 and 12 match the two
    // journal records written below, and cell 15 counts one invoice already in the index.
    for (int c = 1; c <= 15; ++c) s.push_back(c == 11 ? 2 : c == 12 ? 2 : c == 15 ? 1 : 0);
    // Entries 1 to 3 are accounts, sections 1 to 3 are empty, and section 4 holds entry 4, the
    // customer. Unlike in G/A, the keys here are not doubled.
    for (int st : {1, 4, 4, 4, 4, 5, 5}) s.push_back(st);
    for (double t : {100.0, 200.0, 300.0, 0.0, 0.0}) s.push_back(t);
    put(on_target(ar_prefix) + ".S", numbers_text(s));
    dos.write_all(on_target(ar_prefix) + ".J", std::vector<uint8_t>(2 * 10, 0xEE));
  }

  // A target company's prefix (ga_prefix or ar_prefix) on the target drive.
  std::string on_target(std::string_view prefix) const {
    // Only the drive letter is replaced: with target_drive E, D:G-GACO01 becomes E:G-GACO01.
    return std::string(1, target_drive) + std::string(prefix.substr(1));
  }
  std::vector<uint8_t> file(std::string_view name) const { return hm->dos().read_all(std::string(name)); }
  bool exists(std::string_view name) const { return hm->dos().exists(std::string(name)); }
  // The numbers of a sequential file.
  std::vector<double> numbers(std::string_view name) const {
    // For a status file, element 0 is the cell count and element k is cell k. Anything that is not
    // a number makes std::stod throw, so this does not suit files with names in them.
    const auto b = file(name);
    std::vector<double> out;
    std::string token;
    for (uint8_t c : b) {
      if (c == ' ' || c == '\r' || c == '\n') {
        if (!token.empty()) out.push_back(std::stod(token));
        token.clear();
      } else {
        token += char(c);
      }
    }
    // The last number counts even when no blank or line end follows it.
    if (!token.empty()) out.push_back(std::stod(token));
    return out;
  }
  // Looks through every captured screen, not just the last, so a false result means the text was
  // on none of them. Text that runs over two rows is not found.
  bool screen_has(std::string_view text) const {
    for (const auto& s : shots)
      for (const auto& r : s.rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
  }

  // Tests use 8 for a company that transfers to G/A, 4 for A/R and 12 for both; with 0, command 51
  // is refused.
  int option_bits = 8;
  // 2 is posted, 1 is entered but not posted, and 0 goes with an empty journal.
  int journal_state = 2;
  bool with_journal = true;
  bool already_transferred = false;
  double ga_ar_link = 1100;
  // With 0 the account check reports 2000 as missing, although the G/A index still holds that
  // account.
  double ga_ap_link = 2000;
  double ga_missing_account = -1;
  int ar_keeps_invoice_index = 1;
  // For command 72: 0 brings up the menu, 3 goes straight on to C03EDA and 7 starts the copy of
  // customers and vendors.
  int option_byte = 0;
  char target_drive = 'D';  // the drive of the target modules' companies
  // Runs once the I/C company is written, before C03TRN starts (to set faults).
  std::function<void()> before_program;
  AtQueueRunner at_qrn;
};

}  // namespace transfer_test
