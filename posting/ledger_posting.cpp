// C03GLP: ledger posting and the I/C General Ledger.
#include "posting/ledger_posting.h"

#include <cmath>

#include "common/amount.h"
#include "common/company_code.h"
#include "common/company_config.h"
#include "common/date_text.h"
#include "common/decoded_files.h"
#include "common/field_editor.h"
#include "common/ledger_file.h"
#include "common/record_access.h"
#include "common/record_bytes.h"
#include "common/report_engine.h"
#include "launcher/shared_memory.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "posting/posting_screen.h"

namespace posting {
namespace {

namespace cell = common::status_cell;
namespace jo = common::journal_offset;
using common::JournalKind;
using common::Report;
using common::ReportLine;

constexpr int report_width = 72;
constexpr int name_column = 7;
constexpr int forward_end_column = 47;
constexpr int amount_end_column = 60;
constexpr int balance_end_column = 72;
constexpr int code_column = 31;
constexpr int rules_column = 36;
constexpr int page_number_end_column = 70;
constexpr int lowest_posted_number = 999;  // below: the class records
constexpr char text_line_separator = '\x14';

constexpr std::string_view single_rules = "  ---------    ---------    --------";
constexpr std::string_view double_rules = "  =========    =========    ========";

std::string fit(double cents) { return common::format_amount_fit("", cents); }

std::string_view trimmed(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view first_text_line(std::string_view text) {
  return text.substr(0, text.find(text_line_separator));
}

}  // namespace

std::string_view summary_line_text(SummaryKind kind) {
  switch (kind) {
    case SummaryKind::checks:
      return "      Checks For Month";
    case SummaryKind::receipts:
      return "      Receipts For Month";
    case SummaryKind::sales:
      return "      Sales Summary";
    case SummaryKind::purchases:
      return "      Mdse. Purch. Summary";
    case SummaryKind::cash_summary:
      return "      Monthly CS Summary";
    case SummaryKind::net_income:
      return "      Period Net Income (CR) or Loss (DR)";
    case SummaryKind::income_transfer:
      break;
  }
  return "      Period Net Income (DR) or Loss (CR)";
}

ReportLine summary_line(const SummaryEntry& summary) {
  ReportLine l;
  l.place_at_column(1, summary_line_text(summary.kind));
  if (int(summary.kind) <= int(SummaryKind::cash_summary))
    l.place_at_column(code_column, common::journal_kind_code(int(summary.kind)));
  return l;
}

ReportLine posted_line(const common::JournalEntryBuffer& entry) {
  std::string text;
  append_posted_line(entry, text);
  ReportLine l;
  l.assign(text);
  return l;
}

void append_posted_line(const common::JournalEntryBuffer& entry, std::string& out) {
  // Each part placed as ReportLine::place_at_column() places it, on the
  // line that starts at `start`.
  const size_t start = out.size();
  const auto place = [&](int column, std::string_view text) {
    out.resize(start + size_t(column - 1), ' ');
    out += text;
  };
  const std::string_view reference = trimmed(entry.reference);
  switch (entry.kind) {
    case JournalKind::checks:
      place(name_column, first_text_line(entry.text));
      place(30, " CD #");
      place(35, reference);
      break;
    case JournalKind::cash_receipts:
      place(name_column, first_text_line(entry.text));
      place(30, " CR");
      place(34, common::mmddyy_of(entry.date));
      break;
    case JournalKind::invoice_register:
      place(name_column, "Invoice #");
      place(17, reference);
      place(code_column, "IR");
      break;
    case JournalKind::merchandise_purchased:
      if (!reference.empty()) {
        place(name_column, "Invoice #");
        place(17, reference);
      } else {
        place(name_column, common::mmddyy_of(entry.date));
      }
      place(code_column, "MP");
      break;
    case JournalKind::kind_5:
    case JournalKind::general_journal:
      place(name_column, "JE # ");
      place(12, reference);
      place(code_column, common::journal_kind_code(int(entry.kind)));
      break;
  }
}

void LedgerPosting::main() {
  const launcher::SessionBlock s = session();
  const std::string code = s.company_code();
  prefix_ = common::company_prefix(ctx().data_drive, code);
  as_of_date_ = s.as_of_date();
  draw_screen("(" + ctx().data_drive.substr(0, 1) + ") " + code);
  common::FieldEditor keys(screen());
  keys.set_function_keys(common::key_kind::operators);
  keys.draw_key_legend(common::key_kind::operators);
  common::ReportEngine engine(screen(), keys);
  // The ledger keeps the engine's own margin and pages by its own rule
  // against the page length (see the break_* helpers), not by the body
  // limit of the report programs.
  Report report(engine, {.heading = [this](Report& r) { page_heading(r); },
                         .width = report_width,
                         .margin = common::MarginRule::engine,
                         .automatic_page_breaks = false});
  report.start();

  common::CompanyConfig config;
  common::read_configuration_file(rt(), prefix_, config);
  company_name_ = config.company_name;
  status_ = common::read_status_file(rt(), prefix_);
  area_ = read_work_area(status_);
  summary_used_.assign(area_.summaries.size(), false);
  common::open_ledger_file(rt(), prefix_);
  index_ = common::load_ledger_index(rt(), prefix_, status_.section_start);
  if (common::open_journal_file(rt(), prefix_) != 0) common::damaged_file();
  records_used_ = common::checked_journal_counters(rt(), status_).records_used;
  // The journal does not change while the ledger is posted: it is read in
  // one pass, and every entry and detail is taken from there.
  const std::string journal_file = common::company_file(prefix_, ".J");
  journal_ = common::read_journal_records_as_kept(rt(), journal_file, records_used_);
  kept_ = common::find_decoded<PostedEntries>(rt(), journal_file, *journal_);

  // The posting is one document: the rewritten ledger records and the
  // status file that marks the journal posted are written together, or,
  // when a failure stops the posting, not at all. A report the operator
  // ended keeps what it rewrote (the next posting recomputes every account)
  // and the lines it sent to the report file.
  plat::WriteGroup document(rt());
  const bool posted = report.page_break() && post_accounts(report) && print_totals(report);
  report.finish();
  rt().close(common::slot::sequential);
  rt().close(common::slot::ledger);
  if (posted) {
    // Only a posting that went through marks the journal as posted.
    status_.cell(cell::last_posting_date) = common::journal_date(as_of_date_);
    status_.cell(cell::journal_state) = 2;
    common::write_status_file(rt(), prefix_, status_);
  }
  document.commit();
  chain_to_program("QRN");
}

void LedgerPosting::draw_screen(const std::string& company_label) {
  show_posting_heading(screen(), "I/C - Posting General Ledger: " + company_label, as_of_date_);
}

PostingWorkArea LedgerPosting::read_work_area(const common::StatusFile& status) {
  // The work area is the last block, made by the sort phase just before.
  launcher::SharedMemory memory(shared_area(rt(), ctx()));
  if (memory.block_count() != posting_block_number) common::damaged_file();
  const uint16_t address = memory.block_address(posting_block_number);
  const uint16_t end = memory.block_address(posting_block_number - 1);
  if (end < address) common::damaged_file();
  std::vector<uint8_t> bytes(size_t(end - address));
  const plat::Memory& m = rt().memory();
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = m.byte(ctx().area_segment, uint16_t(address + i));
  return decode_work_area(bytes, status.section_start[chained_sections_end],
                          int(std::lround(status.cell(cell::journal_records_used))));
}

bool LedgerPosting::post_accounts(Report& report) {
  total_forward_ = total_current_ = total_balance_ = 0;
  for (int i = 1; i < status_.section_start[common::ledger_section::customers]; ++i)
    if (!post_account(report, i)) return false;
  return true;
}

bool LedgerPosting::post_account(Report& report, int position) {
  if (report.engine().check_operator_keys()) return false;
  const common::LedgerRecord account = common::read_ledger_record(rt(), index_, position);
  if (common::ledger_key(account.number) != index_.entries[size_t(position)].key) common::damaged_file();
  if (account.number != std::floor(account.number) || account.number < lowest_posted_number) return true;
  const int number = int(account.number);
  // The account's line, its blank line before and its first posted line
  // stay on one page.
  if (!break_page_when(report, report.engine().line_count() + 1 >= page_length(report))) return false;
  total_forward_ += account.balance_forward;
  double period = 0;
  bool printed = false;
  const auto post = [&](std::string_view line, double amount) {
    if (report.engine().check_operator_keys()) return false;
    period += amount;
    total_current_ += amount;
    if (!printed && !print_account_line(report, account, false)) return false;
    printed = true;
    if (!break_page_when(report, past_page_end(report))) return false;
    out_.assign(line);
    common::AmountFitChars amount_text;
    out_.place_right_aligned(amount_end_column, common::format_amount_fit(amount_text, amount));
    return report.line(out_);
  };

  // The account chain: from the head word, or from the record's first
  // link when the chains are in the company files. Every step must land on
  // a detail of this account, and the chain cannot be longer than the
  // journal: a broken link stops the posting instead of posting wrong lines.
  int r = area_.mode == LinkMode::company_files ? account.aux_1 : area_.heads.at(size_t(position));
  for (int steps = 0; r != 0; ++steps) {
    if (r < 1 || r > records_used_ || steps >= records_used_) common::damaged_file();
    // The detail, then its entry (read the first time one of its lines is
    // posted).
    const auto bytes = common::journal_record(*journal_, r);
    const int line = uint8_t(bytes[jo::line_marker] - common::journal_detail_marker_base);
    if (common::word_at(bytes, jo::account_number) != number) common::damaged_file();
    const int head = r - 1 - line;
    if (head < 1) common::damaged_file();
    const PostedEntry entry = posted_entry(head);
    if (line >= entry.lines) common::damaged_file();
    if (!post(entry.folio, common::amount_at(bytes, jo::amount))) return false;
    r = area_.mode == LinkMode::company_files ? common::word_at(bytes, jo::account_chain_link)
                                              : area_.links.at(size_t(r))[account_chain];
  }
  for (size_t k = 0; k < area_.summaries.size(); ++k) {
    const SummaryEntry& summary = area_.summaries[k];
    if (summary_used_[k] || summary.account != number) continue;
    summary_used_[k] = true;
    if (!post(summary_line(summary).text(), summary.amount)) return false;
  }

  if (printed) {
    // The new balance goes by the rule of a posted line: printed past the
    // page end it would stand alone at the top of a page that the next
    // break throws out.
    if (!break_page_when(report, past_page_end(report))) return false;
    ReportLine l;
    l.place_right_aligned(balance_end_column, fit(account.balance_forward + period));
    if (!report.line(l)) return false;
  } else if (account.balance_forward != 0) {
    if (!print_account_line(report, account, true)) return false;
  }
  common::LedgerRecord posted = account;
  posted.period_amount = plat::nearest(period);
  posted.balance_forward = plat::nearest(account.balance_forward);
  if (posted.period_amount == 0) posted.period_amount = 0;  // never a negative zero
  if (posted.balance_forward == 0) posted.balance_forward = 0;
  common::write_ledger_record(rt(), index_, position, posted);
  total_balance_ += posted.period_amount + posted.balance_forward;
  return true;
}

LedgerPosting::PostedEntry LedgerPosting::posted_entry(int head) {
  if (kept_) {
    const int32_t place = kept_->place_of(head);
    if (place >= 0) return {kept_->lines(place), kept_->folio(place)};
  }
  if (!read_) read_.emplace(records_used_);
  int32_t place = read_->place_of(head);
  if (place < 0) {
    common::read_journal_entry(*journal_, head, entry_);
    place = read_->add(entry_, head);
  }
  return {read_->lines(place), read_->folio(place)};
}

bool LedgerPosting::print_account_line(Report& report, const common::LedgerRecord& account,
                                       bool with_balance) {
  if (!report.blank()) return false;
  ReportLine l;
  l.place_at_column(1, common::plain_number_text(account.number));
  l.place_at_column(name_column, account.name);
  l.place_right_aligned(forward_end_column, fit(account.balance_forward));
  if (with_balance) l.place_right_aligned(balance_end_column, fit(account.balance_forward));
  return report.line(l);
}

bool LedgerPosting::print_totals(Report& report) {
  if (!break_page_when(report, report.engine().line_count() + 3 >= page_length(report))) return false;
  ReportLine l;
  l.place_at_column(rules_column, single_rules);
  if (!report.line(l)) return false;
  l.clear();
  l.place_at_column(1, "      Totals");
  l.place_right_aligned(forward_end_column, fit(total_forward_).substr(2));
  l.place_right_aligned(amount_end_column, fit(total_current_).substr(2));
  l.place_right_aligned(balance_end_column, fit(total_balance_).substr(2));
  if (!report.line(l)) return false;
  l.clear();
  l.place_at_column(rules_column, double_rules);
  return report.line(l);
}

int LedgerPosting::page_length(Report& report) { return report.engine().body_limit(); }

bool LedgerPosting::past_page_end(Report& report) {
  return report.engine().line_count() > page_length(report);
}

bool LedgerPosting::break_page_when(Report& report, bool due) {
  if (!due) return !report.stopped();
  return report.page_break();
}

void LedgerPosting::page_heading(Report& report) {
  report.centred(company_name_);
  report.centred(company_name_.size() % 2 == 0 ? "I/C - General Ledger" : "I/C - General  Ledger");
  report.blank();
  ReportLine l;
  l.place_at_column(1, "As Of " + as_of_date_);
  l.place_right_aligned(page_number_end_column, "Page " + std::to_string(report.page_number()));
  report.line(l);
  report.blank();
  report.line("Acct                                   Balance      Current");
  report.line(" No   Account Name          Folio      Forward      Period       Balance");
  report.line(std::string(report_width, '-'));
  report.blank();
}

}  // namespace posting
