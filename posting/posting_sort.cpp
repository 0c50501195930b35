// C03SEQ: the posting sort phase.
#include "posting/posting_sort.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>

#include "common/company_code.h"
#include "common/decoded_files.h"
#include "common/field_editor.h"
#include "common/ledger_file.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "common/report_engine.h"
#include "launcher/shared_memory.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "posting/posted_entries.h"
#include "posting/posting_screen.h"

namespace posting {
namespace {

namespace cell = common::status_cell;
namespace cn = common::config_number;
namespace wo = work_area_offset;
using common::JournalKind;

constexpr int status_row = 20;
constexpr int status_column = 2;
constexpr int first_income_account = 4000;
// The shared memory below the launcher area that no block may take, and
// the margin kept free under the lowest block.
constexpr uint16_t area_reserve = 192;
constexpr int room_margin = 4;
constexpr int summary_table_max = 29;
constexpr size_t sector_bytes = 512;

int config_account(const common::CompanyConfig& config, int i) { return int(std::lround(config.number(i))); }

using common::append_word;
using common::word_at;

// " 12" as the numbers show on the screen.
std::string numeric_text(int n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }
// The same appended to `out`, which keeps its room.
void append_numeric_text(std::string& out, int n) {
  std::array<char, 12> digits;
  if (n >= 0) out += ' ';
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
  out.append(digits.data(), size_t(end - digits.data()));
}

// The status line, shown again for every entry: only the characters that
// changed are printed, and the cursor is put behind the line, which leaves
// the same screen and the same cursor as printing the whole line (the line
// is the only text on its row, printed in one colour, and nothing else
// writes there meanwhile).
class StatusLine {
 public:
  explicit StatusLine(common::Screen& screen) : screen_(screen) {}
  void show(const std::string& text) {
    size_t from = 0;
    while (from < shown_.size() && from < text.size() && shown_[from] == text[from]) ++from;
    size_t to = text.size();
    if (shown_.size() == text.size())
      while (to > from && shown_[to - 1] == text[to - 1]) --to;
    const int end_column = status_column + int(text.size());
    if (to == text.size() || end_column >= screen_.ctx().screen_width) {
      // Through to the end of the line: the cursor ends behind it.
      if (from == text.size() && from > 0) --from;
      screen_.print_at(status_row, double(status_column + int(from)), std::string_view(text).substr(from));
    } else {
      if (to > from)
        screen_.print_at(status_row, double(status_column + int(from)),
                         std::string_view(text).substr(from, to - from));
      screen_.locate(status_row, end_column);
    }
    shown_ = text;
  }

 private:
  common::Screen& screen_;
  std::string shown_;
};

}  // namespace

// ---- the summary table ----

SummaryEntry* SummaryTable::sales_entry(int account) {
  for (int i = 0; i < sales_count; ++i)
    if (entries[size_t(i)].account == account) return &entries[size_t(i)];
  return nullptr;
}

SummaryEntry* SummaryTable::purchase_entry(int account) {
  for (int i = sales_count; i < sales_count + purchase_count; ++i)
    if (entries[size_t(i)].account == account) return &entries[size_t(i)];
  return nullptr;
}

SummaryTable build_summary_table(const common::CompanyConfig& config, const common::PromptAccounts& prompts) {
  SummaryTable t;
  const auto add = [&](int account, SummaryKind kind) { t.entries.push_back({int16_t(account), kind, 0}); };
  for (int d = 1; d <= 10; ++d)
    if (prompts.department_sales_account(d) != 0)
      add(prompts.department_sales_account(d), SummaryKind::sales);
  add(config_account(config, cn::sales_tax_account), SummaryKind::sales);
  t.sales_count = int(t.entries.size());
  add(config_account(config, cn::inventory_account), SummaryKind::purchases);
  for (int i = 1; i <= 10; ++i)
    if (prompts.purchase_prompt_account(i) != 0)
      add(prompts.purchase_prompt_account(i), SummaryKind::purchases);
  t.purchase_count = int(t.entries.size()) - t.sales_count;
  add(config_account(config, cn::checks_summary_account), SummaryKind::checks);
  add(config_account(config, cn::cash_account), SummaryKind::receipts);
  add(config_account(config, cn::payable_account), SummaryKind::purchases);
  add(config_account(config, cn::receivable_account), SummaryKind::sales);
  add(config_account(config, cn::cash_account), SummaryKind::sales);
  add(config_account(config, cn::capital_income_account), SummaryKind::net_income);
  add(config_account(config, cn::income_transfer_account), SummaryKind::income_transfer);
  return t;
}

std::optional<int> missing_ledger_account(const std::vector<int>& accounts, const common::LedgerIndex& index,
                                          const common::SectionStarts& starts) {
  for (int a : accounts)
    if (a != 0 && common::find_account(index, starts, common::ledger_section::gl_accounts, a) == 0) return a;
  return std::nullopt;
}

std::vector<int> summary_accounts(const SummaryTable& table) {
  std::vector<int> out;
  for (const SummaryEntry& e : table.entries)
    if (e.account != 0) out.push_back(e.account);
  return out;
}

std::string account_not_found(int account) { return "Account " + std::to_string(account) + " Not Found"; }

// ---- the work area ----

int32_t work_area_size(int summary_count, int head_positions, int records, LinkMode mode) {
  const int32_t summaries = 2 + int32_t(summary_entry_size) * summary_count;
  if (mode == LinkMode::company_files) return summaries;
  return summaries + 2 * head_positions + 4 * records;
}

std::vector<uint8_t> encode_work_area(const PostingWorkArea& area) {
  std::vector<uint8_t> out;
  out.push_back(uint8_t(area.mode));
  out.push_back(uint8_t(area.summaries.size()));
  for (const SummaryEntry& e : area.summaries) {
    append_word(out, e.account);
    out.push_back(uint8_t(e.kind));
    const auto a = plat::double_to_mbf8(e.amount == 0 ? 0 : e.amount);
    out.insert(out.end(), a.begin(), a.end());
  }
  if (area.mode == LinkMode::company_files) return out;
  for (size_t p = 1; p < area.heads.size(); ++p) append_word(out, area.heads[p]);
  for (size_t r = 1; r < area.links.size(); ++r) {
    append_word(out, area.links[r][account_chain]);
    append_word(out, area.links[r][subsidiary_chain]);
  }
  return out;
}

PostingWorkArea decode_work_area(std::span<const uint8_t> bytes, int positions, int records) {
  if (bytes.size() < 2 || positions < 1 || records < 0) common::damaged_file();
  PostingWorkArea area;
  const uint8_t mode = bytes[wo::link_mode];
  if (mode > 1) common::damaged_file();
  area.mode = LinkMode(mode);
  const int n = bytes[wo::summary_count];
  if (n > summary_table_max) common::damaged_file();
  if (bytes.size() < size_t(work_area_size(n, positions - 1, records, area.mode))) common::damaged_file();
  size_t at = wo::summary_table;
  for (int i = 0; i < n; ++i, at += summary_entry_size) {
    SummaryEntry e;
    e.account = word_at(bytes, at);
    const uint8_t kind = bytes[at + 2];
    if (kind < 1 || kind > 8 || kind == 6) common::damaged_file();
    e.kind = SummaryKind(kind);
    e.amount = plat::mbf8_to_double(bytes.subspan(at + 3).first<8>());
    area.summaries.push_back(e);
  }
  if (area.mode == LinkMode::company_files) return area;
  area.heads.assign(size_t(positions), 0);
  for (int p = 1; p < positions; ++p, at += 2) area.heads[size_t(p)] = word_at(bytes, at);
  area.links.assign(size_t(records) + 1, {0, 0});
  for (int r = 1; r <= records; ++r, at += 4)
    area.links[size_t(r)] = {word_at(bytes, at), word_at(bytes, at + 2)};
  return area;
}

// ---- the sort ----

PostingSort::PostingSort(const common::CompanyConfig& config, const common::PromptAccounts& prompts,
                         const common::LedgerIndex& index, const common::SectionStarts& starts,
                         int records_used)
    : index_(index),
      starts_(starts),
      summaries_(build_summary_table(config, prompts)),
      sales_tax_(config_account(config, cn::sales_tax_account)),
      receivable_(config_account(config, cn::receivable_account)),
      payable_(config_account(config, cn::payable_account)) {
  const int positions = starts[chained_sections_end];
  if (positions < 1 || size_t(positions) > index.entries.size()) common::damaged_file();
  first_.assign(size_t(positions), 0);
  last_.assign(size_t(positions), 0);
  links_.assign(size_t(std::max(records_used, 0)) + 1, {0, 0});
  joined_.assign(links_.size(), {false, false});
}

int PostingSort::position_of(int section, int number, int record) const {
  int p = 0;
  if (section >= 0 && size_t(section) < sections_.size()) {
    std::optional<common::SectionPositions>& positions = sections_[size_t(section)];
    if (!positions) positions.emplace(index_, starts_, section);
    p = positions->find(number);
  } else {
    p = common::find_account(index_, starts_, section, number);
  }
  if (p >= 1 && p < this->positions()) return p;
  if (complain_) {
    namespace sec = common::ledger_section;
    const char* what = section == sec::customers ? "Customer "
                       : section == sec::vendors ? "Vendor "
                                                 : "Account ";
    complain_("Journal Record " + std::to_string(record) + ": " + what + std::to_string(number) +
              " Not Found");
  }
  common::damaged_file();
}

void PostingSort::link(int record, int position, ChainKind kind) {
  if (record < 1 || size_t(record) >= links_.size()) common::damaged_file();
  const size_t p = size_t(position);
  if (first_[p] == 0)
    first_[p] = int16_t(record);
  else
    links_[size_t(last_[p])][kind] = int16_t(record);
  last_[p] = int16_t(record);
  links_[size_t(record)][kind] = 0;
  joined_[size_t(record)][kind] = true;
}

void PostingSort::add_entry(const common::JournalEntryBuffer& entry, int head_record) {
  using F = SummaryTable::Fixed;
  namespace sec = common::ledger_section;
  const int k = int(entry.kind);
  if (k < 1 || k > 6 || k == 5) common::damaged_file();
  for (size_t j = 0; j < entry.lines.size(); ++j) {
    const common::JournalLine& line = entry.lines[j];
    const int record = head_record + 1 + int(j);
    const int a = line.account_number;
    const int s = line.subsidiary_number;
    const double x = line.amount;
    if (a >= first_income_account) {
      summaries_.fixed(F::capital).amount += x;
      summaries_.fixed(F::transfer).amount -= x;
    }
    bool account_chained = true;
    switch (entry.kind) {
      case JournalKind::checks:
        summaries_.fixed(F::checks).amount -= x;
        break;
      case JournalKind::cash_receipts:
        summaries_.fixed(F::receipts).amount -= x;
        break;
      case JournalKind::invoice_register:
        if (SummaryEntry* e = summaries_.sales_entry(a)) {
          e->amount += x;
          account_chained = false;
        }
        summaries_.fixed(s != 0 ? F::receivable : F::cash_sales).amount -= x;
        break;
      case JournalKind::merchandise_purchased:
        if (SummaryEntry* e = summaries_.purchase_entry(a)) {
          e->amount += x;
          account_chained = false;
        }
        summaries_.fixed(F::payable).amount -= x;
        break;
      default:
        break;
    }
    if (account_chained) link(record, position_of(sec::gl_accounts, a, record), account_chain);
    if (s == 0) continue;
    int section = -1;
    if (entry.kind == JournalKind::invoice_register)
      section = sec::customers;
    else if (entry.kind == JournalKind::merchandise_purchased)
      section = sec::vendors;
    else if (a == receivable_)
      section = sec::customers;
    else if (a == payable_)
      section = sec::vendors;
    else if (a != sales_tax_)
      common::damaged_file();  // a customer or vendor on an account that has none
    if (section >= 0) link(record, position_of(section, s, record), subsidiary_chain);
  }
}

// ---- the program ----

void PostingSortPhase::main() {
  const launcher::SessionBlock s = session();
  const std::string code = s.company_code();
  const std::string prefix = common::company_prefix(ctx().data_drive, code);
  draw_screen("(" + ctx().data_drive.substr(0, 1) + ") " + code, s.as_of_date());
  common::FieldEditor keys(screen());
  keys.set_function_keys(common::key_kind::operators);
  common::ReportEngine engine(screen(), keys);

  common::CompanyConfig config;
  common::read_configuration_file(rt(), prefix, config);
  const common::PromptAccounts prompts = common::read_prompt_accounts_file(rt(), prefix);
  const common::StatusFile status = common::read_status_file(rt(), prefix);
  const common::LedgerIndex index = common::load_ledger_index(rt(), prefix, status.section_start);
  common::open_ledger_file(rt(), prefix);
  if (common::open_journal_file(rt(), prefix) != 0) common::damaged_file();
  const common::JournalCounters counters = common::checked_journal_counters(rt(), status);

  PostingSort sort(config, prompts, index, status.section_start, counters.records_used);
  // What the journal names and the ledger lacks is said on the message row,
  // where it stays above the terminal-error message, so that the user knows
  // what to repair.
  sort.set_complaint([this](const std::string& text) { show_on_message_row(text); });
  const int summary_count = int(sort.summaries().entries.size());
  const int head_positions = sort.positions() - 1;
  launcher::SharedMemory memory(shared_area(rt(), ctx()));
  const int64_t floor =
      std::max<int64_t>(int64_t(ctx().area_offset) + area_reserve, memory.area().memory_start());
  const int64_t room = int64_t(memory.lowest_block_address()) - floor - room_margin;
  const LinkMode mode =
      room < work_area_size(summary_count, head_positions, counters.records_used, LinkMode::work_area)
          ? LinkMode::company_files
          : LinkMode::work_area;
  const uint16_t address =
      allocate_work_area(work_area_size(summary_count, head_positions, counters.records_used, mode));

  int head = 1;
  StatusLine status_line(screen());
  // The whole journal in one read: every entry is read from it, and in
  // link mode 1 its links are set in it and written back.
  std::vector<uint8_t> journal;
  common::read_journal_records(rt(), counters.records_used, journal);
  common::JournalEntryBuffer entry;  // read into again for every entry
  PostedEntries posted(counters.records_used, counters.entry_count);
  const std::string of_entries = ":" + numeric_text(counters.entry_count);
  std::string status_text;  // made again for every entry, in the same room
  for (int e = 1; e <= counters.entry_count; ++e) {
    status_text.assign(" STATUS ");
    append_numeric_text(status_text, e);
    status_text += of_entries;
    status_line.show(status_text);
    if (engine.check_operator_keys()) {
      rt().close(common::slot::sequential);
      rt().close(common::slot::ledger);
      chain_to_program("QRN");
    }
    int next = 0;
    common::read_journal_entry(journal, head, entry, &next);
    sort.add_entry(entry, head);
    posted.add(entry, head);
    head = next;
  }

  // A summary amount whose account the ledger does not hold would be lost:
  // the posting stops before anything is written.
  // (C03PLD has checked every set account; this also catches an amount on
  // an account that is not set.)
  for (const SummaryEntry& e : sort.summaries().entries) {
    if (e.amount == 0) continue;
    if (e.account != 0 && !missing_ledger_account({e.account}, index, status.section_start)) continue;
    rt().close_all();
    screen().show_error_message(account_not_found(e.account));
    end_command_queue();
    chain_to_program("QRN");
  }

  PostingWorkArea area;
  area.mode = mode;
  area.summaries = sort.summaries().entries;
  if (mode == LinkMode::company_files) {
    screen().show_one_moment(ctx().message_row - 4);
    // The chains go into the journal and the ledger whole or not at all.
    plat::WriteGroup chains(rt());
    write_chains_to_files(sort, index, status.section_start, journal);
    chains.commit();
  } else {
    area.heads = sort.first();
    area.links = sort.links();
  }
  rt().close(common::slot::sequential);
  screen().locate_clear_line(status_row, 0);
  rt().close(common::slot::ledger);
  write_block(address, encode_work_area(area));
  // The journal is what the ledger posting reads next: what it prints of
  // each entry is made already.
  common::keep_decoded(rt(), common::company_file(prefix, ".J"), std::move(journal),
                       std::make_shared<const PostedEntries>(std::move(posted)));
  chain_to_program("GLP");
}

void PostingSortPhase::show_on_message_row(const std::string& text) {
  common::Screen& sc = screen();
  sc.locate_clear_line(ctx().message_row, 0);
  const std::string line = " " + text + " ";
  sc.locate(ctx().message_row, std::max(0.0, ctx().centre_column - double(line.size()) / 2 - 0.5));
  sc.print_highlighted(line);
}

void PostingSortPhase::draw_screen(const std::string& drive_label, const std::string& as_of_date) {
  show_posting_heading(screen(), "I/C - Post Ledger - Sort Phase: " + drive_label, as_of_date);
}

uint16_t PostingSortPhase::allocate_work_area(int32_t size) {
  launcher::SharedMemory memory(shared_area(rt(), ctx()));
  // Blocks above the index block belong to a finished command.
  while (memory.block_count() >= posting_block_number) memory.release_block();
  if (memory.block_count() != posting_block_number - 1) common::damaged_file();
  memory.allocate_block(posting_block_number, size);
  ctx().block_count = memory.block_count();
  return memory.block_address(posting_block_number);
}

void PostingSortPhase::write_block(uint16_t address, std::span<const uint8_t> bytes) {
  plat::Memory& m = rt().memory();
  for (size_t i = 0; i < bytes.size(); ++i) m.set_byte(ctx().area_segment, uint16_t(address + i), bytes[i]);
}

void PostingSortPhase::write_chains_to_files(const PostingSort& sort, const common::LedgerIndex& index,
                                             const common::SectionStarts& starts,
                                             std::vector<uint8_t>& journal) {
  // Every detail that joined a chain gets its links written, the last one
  // of a chain 0, so that no link of an earlier posting is left to follow.
  // Only the two link words change: the rest of the record stays byte for
  // byte, and a record whose links are already right is not written.
  namespace jo = common::journal_offset;
  const int records_used = int(journal.size() / common::journal_record_length);
  ChangedRuns journal_runs(rt(), common::slot::sequential, common::journal_record_length);
  journal_runs.records = journal;
  for (int r = 1; r <= records_used; ++r) {
    const std::array<bool, 2>& joined = sort.joined()[size_t(r)];
    if (!joined[account_chain] && !joined[subsidiary_chain]) continue;
    const auto bytes = std::span(journal).subspan(size_t(r - 1) * common::journal_record_length,
                                                  common::journal_record_length);
    bool links_changed = false;
    for (const auto& [kind, at] : {std::pair{account_chain, jo::account_chain_link},
                                   std::pair{subsidiary_chain, jo::subsidiary_chain_link}}) {
      const int16_t link = sort.links()[size_t(r)][kind];
      if (!joined[kind] || word_at(bytes, at) == link) continue;
      common::put_word(bytes, at, link);
      links_changed = true;
    }
    if (links_changed) journal_runs.add(r);
  }
  journal_runs.put();
  write_chain_ends(sort, index, starts);
}

void PostingSortPhase::write_chain_ends(const PostingSort& sort, const common::LedgerIndex& index,
                                        const common::SectionStarts& starts) {
  // A ledger record is written only when its chain head or tail changes,
  // and then only those two words change: the rest stays byte for byte.
  // The records the chains reach are read a piece at a time, in order.
  namespace lo = common::ledger_offset;
  int ledger_records = 0;
  for (int p = starts[0]; p < starts[chained_sections_end]; ++p) {
    if (p < 1 || size_t(p) >= index.entries.size() || index.entries[size_t(p)].record < 1)
      common::damaged_file();
    ledger_records = std::max(ledger_records, int(index.entries[size_t(p)].record));
  }
  // Every record belongs to one entry of the index at most.
  std::vector<int16_t> position_of_record(size_t(ledger_records) + 1, 0);
  for (int p = starts[0]; p < starts[chained_sections_end]; ++p)
    position_of_record[size_t(index.entries[size_t(p)].record)] = int16_t(p);
  constexpr int piece_records = 512;
  std::vector<uint8_t> piece(size_t(std::min(ledger_records, piece_records)) * common::ledger_record_length);
  ChangedRuns runs(rt(), common::slot::ledger, common::ledger_record_length);
  for (int from = 1; from <= ledger_records; from += piece_records) {
    const int count = std::min(piece_records, ledger_records - from + 1);
    runs.records = std::span(piece).first(size_t(count) * common::ledger_record_length);
    runs.first_record = from;
    rt().get_records(common::slot::ledger, from, runs.records);
    for (int record = from; record < from + count; ++record) {
      const int p = position_of_record[size_t(record)];
      if (p == 0) continue;
      const auto bytes = runs.records.subspan(size_t(record - from) * common::ledger_record_length,
                                              common::ledger_record_length);
      const int16_t first = sort.first()[size_t(p)], last = sort.last()[size_t(p)];
      if (word_at(bytes, lo::aux_1) == first && word_at(bytes, lo::aux_2) == last) continue;
      common::put_word(bytes, lo::aux_1, first);
      common::put_word(bytes, lo::aux_2, last);
      runs.add(record);
    }
    runs.put();
  }
}

void PostingSortPhase::ChangedRuns::add(int record) {
  // Records that did not change between two that did are written with
  // them when together they take less than a sector: the sector is
  // written either way, and one write takes the place of many.
  if (first_ != 0 && size_t(record - last_ - 1) * length_ < sector_bytes) {
    last_ = record;
    return;
  }
  put();
  first_ = last_ = record;
}

void PostingSortPhase::ChangedRuns::put() {
  if (first_ == 0) return;
  rt_.put_records(
      file_, first_,
      records.subspan(size_t(first_ - first_record) * length_, size_t(last_ - first_ + 1) * length_));
  first_ = 0;
}

}  // namespace posting
