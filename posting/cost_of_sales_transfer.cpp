// C03PLD: the cost-of-sales transfer.
#include "posting/cost_of_sales_transfer.h"

#include <cmath>

#include "common/company_code.h"
#include "common/ledger_index.h"
#include "common/prompt_accounts.h"
#include "common/record_access.h"
#include "common/status_file.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "posting/posting_screen.h"
#include "posting/posting_sort.h"

namespace posting {
namespace {

namespace cell = common::status_cell;
namespace cn = common::config_number;

constexpr char text_line_separator = '\x14';
constexpr int inventory_class = 0;

std::string trimmed(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

int account_of(const common::CompanyConfig& config, int config_index) {
  return int(std::lround(config.number(config_index)));
}

}  // namespace

std::optional<common::JournalEntryBuffer> cost_of_sales_entry(const common::CompanyConfig& config,
                                                              const common::DepartmentCosts& costs,
                                                              float date, int entry_number) {
  // Class 0 is the inventory account, class d department d.
  std::array<int, common::cost_department_count + 1> accounts{};
  std::array<double, common::cost_department_count + 1> amounts{};
  accounts[inventory_class] = account_of(config, cn::inventory_account);
  if (accounts[inventory_class] == 0) return std::nullopt;
  double total = 0;
  bool any = false;
  for (int d = 1; d <= common::cost_department_count; ++d) {
    accounts[size_t(d)] = account_of(config, cn::department_cost_of_sales_account(d));
    amounts[size_t(d)] = costs[size_t(d - 1)];
    total += amounts[size_t(d)];
    any = any || amounts[size_t(d)] != 0;
  }
  if (!any) return std::nullopt;
  amounts[inventory_class] = -total;
  for (int d = 1; d <= common::cost_department_count; ++d) {
    if (accounts[size_t(d)] != 0 || amounts[size_t(d)] == 0) continue;
    // Without department 1's account the cost has nowhere to go: the sums
    // stay for a posting after the configuration is completed.
    if (accounts[1] == 0) return std::nullopt;
    if (d > 1) amounts[1] += amounts[size_t(d)];
  }

  common::JournalEntryBuffer entry;
  entry.kind = common::JournalKind::general_journal;
  entry.date = date;
  entry.reference = std::to_string(entry_number);
  entry.text = std::string(cost_of_sales_text) + text_line_separator;
  for (size_t c = 0; c < accounts.size(); ++c)
    if (accounts[c] != 0 && amounts[c] != 0)
      entry.lines.push_back(common::JournalLine{int16_t(accounts[c]), 0, amounts[c], 0, 0});
  if (entry.lines.empty()) return std::nullopt;
  return entry;
}

void CostOfSalesTransfer::main() {
  const launcher::SessionBlock s = session();
  const std::string code = s.company_code();
  const std::string drive_label = "(" + ctx().data_drive.substr(0, 1) + ") " + code;
  draw_screen(drive_label);
  transfer(common::company_prefix(ctx().data_drive, code), s.as_of_date());
  chain_to_program("SEQ");
}

void CostOfSalesTransfer::draw_screen(const std::string& drive_label) {
  show_posting_heading(screen(), "I/C - Post  Ledger: " + drive_label);
  screen().show_one_moment(ctx().message_row);
}

void CostOfSalesTransfer::stop_posting(std::string_view message) {
  // Nothing is written: the journal stays as it was, unposted, and the rest
  // of the queue is dropped so that the user can put it right first.
  rt().close_all();
  screen().show_error_message(message);
  end_command_queue();
  chain_to_program("QRN");
}

void CostOfSalesTransfer::transfer(const std::string& prefix, const std::string& as_of_date) {
  common::StatusFile status = common::read_status_file(rt(), prefix);
  common::CompanyConfig config;
  if (common::read_configuration_file(rt(), prefix, config) != 0) return;

  // Every account the posting puts a summary or a transfer line on must be
  // in the ledger, or its amount would be lost: such a posting is refused
  // before anything is written.
  std::vector<int> needed =
      summary_accounts(build_summary_table(config, common::read_prompt_accounts_file(rt(), prefix)));
  const common::LedgerIndex index = common::load_ledger_index(rt(), prefix, status.section_start);

  std::optional<common::JournalEntryBuffer> entry;
  if (account_of(config, cn::inventory_account) != 0) {
    common::open_cost_file(rt(), prefix);
    const common::DepartmentCosts costs = common::read_department_costs(rt());
    rt().close(common::slot::address);
    const int number = int(std::lround(status.cell(cell::last_journal_entry_number))) + 1;
    entry = cost_of_sales_entry(config, costs, common::journal_date(as_of_date), number);
    if (entry)
      for (const common::JournalLine& l : entry->lines) needed.push_back(l.account_number);
  }
  if (const std::optional<int> missing = missing_ledger_account(needed, index, status.section_start))
    stop_posting(account_not_found(*missing));
  if (!entry) return;

  const std::string_view notice = " Posting Cost Of Sales ";
  screen().locate_clear_line(ctx().message_row, 0);
  screen().locate(ctx().message_row, ctx().centre_column - double(notice.size()) / 2 - 0.5);
  screen().print_highlighted(notice);

  // The transfer is one document: its journal entry, the status file that
  // counts it and the cleared sums are written together or not at all.
  plat::WriteGroup document(rt());
  if (common::open_journal_file(rt(), prefix) != 0) common::damaged_file();
  const common::JournalCounters counters = common::checked_journal_counters(rt(), status);
  if (already_on_record(*entry, counters)) {
    // An earlier posting wrote this very transfer and stopped before it
    // could clear the sums: clearing them is all that is left to do.
    rt().close(common::slot::sequential);
    clear_sums(prefix);
    document.commit();
    return;
  }
  if (counters.records_used + common::journal_entry_records(*entry) > common::journal_max_records)
    stop_posting("Journal is Full");
  // The counters, the sums and the entry number stay as they were until
  // the entry is on record.
  if (common::write_journal_entry_trapping_full_disk(rt(), *entry, status) != 0)
    stop_posting("Data Disk is Full");
  status.cell(cell::last_journal_entry_number) = float(std::stoi(entry->reference));
  status.cell(cell::journal_state) = 1;
  rt().close(common::slot::sequential);
  common::write_status_file(rt(), prefix, status);
  // The sums are cleared after the entry and its count, so that even
  // written one by one a stop in between leaves the transfer to be made
  // again or the sums to be cleared (already_on_record), never a second
  // transfer.
  clear_sums(prefix);
  document.commit();
}

bool CostOfSalesTransfer::already_on_record(const common::JournalEntryBuffer& entry,
                                            const common::JournalCounters& counters) {
  // The entry this run would write, under the number the last one took,
  // standing as the last entry of the journal: the sums are those of a
  // transfer already made. Any sale since would have written an entry of
  // its own behind it.
  common::JournalEntryBuffer previous = entry;
  const int number = std::stoi(entry.reference) - 1;
  if (number < 1) return false;
  previous.reference = std::to_string(number);
  const int head = counters.records_used - common::journal_entry_records(previous) + 1;
  if (head < 1) return false;
  if (common::journal_record_type(rt().get(common::slot::sequential, head)[0]) !=
      common::JournalRecordType::head)
    return false;
  common::JournalEntryBuffer found;
  if (rt().trap([&] { found = common::read_journal_entry(rt(), head, counters.records_used); }) != 0)
    return false;
  if (found.kind != previous.kind || trimmed(found.reference) != previous.reference ||
      found.text.substr(0, previous.text.size()) != previous.text ||
      found.lines.size() != previous.lines.size())
    return false;
  for (size_t i = 0; i < found.lines.size(); ++i)
    if (found.lines[i].account_number != previous.lines[i].account_number ||
        found.lines[i].subsidiary_number != 0 || found.lines[i].amount != previous.lines[i].amount)
      return false;
  return true;
}

void CostOfSalesTransfer::clear_sums(const std::string& prefix) {
  // The ten sums lie side by side at the start of the file: one write of
  // the ten zeros clears them all or none, so that a posting stopped here
  // leaves either the sums of the transfer on record or none.
  constexpr int sums_length = common::cost_department_count * common::cost_record_length;
  rt().open(common::slot::address, common::company_file(prefix, ".M"), plat::FileMode::random, sums_length);
  std::vector<uint8_t> zeros;
  for (int d = 0; d < common::cost_department_count; ++d) {
    const auto b = plat::double_to_mbf8(0);
    zeros.insert(zeros.end(), b.begin(), b.end());
  }
  rt().put(common::slot::address, 1, zeros);
  rt().close(common::slot::address);
}

}  // namespace posting
