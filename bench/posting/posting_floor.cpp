// The floor of Post Ledger + Trial Balance: the least a program has to do
// to print what the posting and the trial balance print from the same
// company. It maps the company files it needs (status, configuration,
// prompt accounts, ledger index, ledger, journal) instead of copying them,
// decodes every journal entry once with the system's own decoders, sorts
// the lines by account with the posting's own sort and keeps each entry's
// folio as the posting does, lays out the I/C General Ledger and the trial
// balance page by page as the report file gets them, writes the printout
// through one 64 KiB buffer and flushes it once. It changes no company file
// and runs no emulated machine: what the posting costs beyond this is the
// price of the machine, the files kept whole and the screen.
//
//   posting_floor DRIVE_FOLDER PREFIX MM/DD/YY OUT
//
// DRIVE_FOLDER holds the company files PREFIX.S, .CNF, .P, .X, .L, .J;
// MM/DD/YY is the as-of date of the posting; OUT receives the printout.
// The print settings are those a new machine gives the report file: 66
// lines a page, 6 of them the foot, left margin 0, lines ending in CR LF,
// no form feeds. With INVCTL_NO_DISK_FLUSH=1 the flush is left out, as
// invctl leaves out its own.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/amount.h"
#include "common/company_config.h"
#include "common/journal_file.h"
#include "common/ledger_file.h"
#include "common/ledger_index.h"
#include "common/memory_image.h"
#include "common/prompt_accounts.h"
#include "common/record_bytes.h"
#include "common/report_line.h"
#include "common/status_file.h"
#include "platform/numbers.h"
#include "posting/ledger_posting.h"
#include "posting/posted_entries.h"
#include "posting/posting_sort.h"
#include "reports/financial_statements.h"
#include "reports/inventory_listings.h"

namespace {

using common::ReportLine;

constexpr int lines_per_page = 66;
constexpr int page_foot_lines = 6;
// The I/C General Ledger breaks its pages at the engine's body limit: the
// foot of each page stays free.
constexpr int ledger_page_length = lines_per_page - page_foot_lines;
constexpr int session_left_margin = 0;
constexpr std::string_view line_end = "\r\n";
// The report engine's line count at the start of a report: the first page
// break fills what it takes for a page.
constexpr int first_line_count = 73;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "posting_floor: %s\n", what.c_str());
  std::exit(1);
}

// A company file mapped into memory, read-only, for as long as it lives.
class MappedFile {
 public:
  explicit MappedFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) fail("cannot open " + name);
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail("cannot read " + name);
    size_ = size_t(st.st_size);
    if (size_ > 0) {
      void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) fail("cannot map " + name);
      data_ = static_cast<const uint8_t*>(p);
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The lines of a text file written one item a line (CR LF).
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return out;
}

double number_of(std::string_view line) { return std::strtod(std::string(line).c_str(), nullptr); }

// What the posting and the trial balance read of the company.
struct Company {
  explicit Company(const std::string& prefix) : ledger(prefix + ".L"), journal_file(prefix + ".J") {}
  common::CompanyConfig config;
  common::PromptAccounts prompts;
  common::SectionStarts starts{};
  int records_used = 0;
  int entry_count = 0;
  common::LedgerIndex index;
  MappedFile ledger;
  MappedFile journal_file;
  std::span<const uint8_t> journal;  // its records 1 .. records_used
  common::LedgerRecord record(int r) const {
    return common::decode_ledger_record(
        ledger.bytes().subspan(size_t(r - 1) * common::ledger_record_length, common::ledger_record_length));
  }
};

void read_company(const std::string& prefix, Company& c) {
  const MappedFile status_file(prefix + ".S");
  const std::vector<std::string_view> status = lines_of(status_file.text());
  if (status.empty()) fail("no status file");
  const size_t cells = size_t(number_of(status[0]));
  if (status.size() < cells + 9) fail("status file cut short");
  c.records_used = int(number_of(status[size_t(common::status_cell::journal_records_used)]));
  c.entry_count = int(number_of(status[size_t(common::status_cell::journal_entry_count)]));
  for (size_t s = 0; s < c.starts.size(); ++s) c.starts[s] = int16_t(number_of(status[cells + 1 + s]));

  const MappedFile config_file(prefix + ".CNF");
  const std::vector<std::string_view> config = lines_of(config_file.text());
  if (config.size() < size_t(1 + common::config_number::count)) fail("configuration cut short");
  common::split_config_line1(config[0], c.config);
  for (size_t i = 0; i < c.config.numbers.size(); ++i) c.config.numbers[i] = float(number_of(config[1 + i]));

  const MappedFile prompts_file(prefix + ".P");
  const std::vector<std::string_view> prompts = lines_of(prompts_file.text());
  if (prompts.size() < c.prompts.accounts.size()) fail("prompt accounts cut short");
  for (size_t i = 0; i < c.prompts.accounts.size(); ++i)
    c.prompts.accounts[i] = int16_t(number_of(prompts[i]));

  const MappedFile image(prefix + ".X");
  const size_t entries = size_t(c.starts[common::ledger_section::end]);
  if (image.bytes().size() < size_t(common::image_header::size) + 4 * entries) fail("ledger index cut short");
  const auto index_bytes = image.bytes().subspan(common::image_header::size);
  for (size_t e = 0; e < entries; ++e)
    c.index.entries.push_back({common::word_at(index_bytes, 4 * e), common::word_at(index_bytes, 4 * e + 2)});

  const size_t journal_bytes = size_t(c.records_used) * common::journal_record_length;
  if (c.journal_file.bytes().size() < journal_bytes) fail("journal cut short");
  c.journal = c.journal_file.bytes().first(journal_bytes);
}

// The report file as the report engine fills it: lines behind the left
// margin, blank lines, pages filled with blank lines, page headings.
class Printout {
 public:
  // Written to `fd` through one buffer of this size.
  static constexpr size_t buffer_bytes = 64 * 1024;
  explicit Printout(int fd) : fd_(fd) { out_.reserve(buffer_bytes); }
  // Writes what the buffer holds.
  void write_out() {
    if (::write(fd_, out_.data(), out_.size()) != ssize_t(out_.size())) fail("cannot write the printout");
    out_.clear();
  }

  // A report starts: its margin and its page heading.
  void start(int margin, std::function<void(Printout&)> heading) {
    margin_ = margin;
    heading_ = std::move(heading);
    count_ = first_line_count;
    page_ = 0;
  }
  void line(std::string_view text) {
    ++count_;
    if (out_.size() + size_t(margin_) + text.size() + line_end.size() > buffer_bytes) write_out();
    out_.append(size_t(margin_), ' ');
    out_ += text;
    out_ += line_end;
  }
  void line(const ReportLine& l) { line(l.text()); }
  void centred(std::string_view text) {
    ReportLine l;
    l.place_centred(72, text);
    line(l);
  }
  void blank() {
    ++count_;
    if (out_.size() + line_end.size() > buffer_bytes) write_out();
    out_ += line_end;
  }
  // Fills the page so that the next line is the first of a page.
  void new_page() {
    if (count_ > lines_per_page) count_ -= lines_per_page;
    if (count_ == 1) return;
    while (count_ < lines_per_page + 1) blank();
    count_ = 1;
  }
  void page_break() {
    new_page();
    ++page_;
    heading_(*this);
  }
  int count() const { return count_; }
  int page() const { return page_; }

 private:
  int fd_;
  std::string out_;
  std::function<void(Printout&)> heading_;
  int margin_ = 0;
  int count_ = first_line_count;
  int page_ = 0;
};

std::string fit(double cents) { return common::format_amount_fit("", cents); }

// The I/C General Ledger of the posting; leaves each G/L account's posted
// period amount in `period_by_record`.
class GeneralLedger {
 public:
  GeneralLedger(const Company& c, std::string_view as_of, Printout& p) : c_(c), as_of_(as_of), p_(p) {}

  void print(std::vector<double>& period_by_record);

 private:
  void heading(Printout& p);
  void account_line(const common::LedgerRecord& account, bool with_balance);
  void posted(std::string_view text, double amount);
  void sort_journal();

  const Company& c_;
  std::string as_of_;
  Printout& p_;
  std::optional<posting::PostingSort> sort_;
  std::optional<posting::PostedEntries> entries_;  // each entry's folio
  ReportLine line_;                                // the posted line, its room used again
};

void GeneralLedger::heading(Printout& p) {
  const std::string& name = c_.config.company_name;
  p.centred(name);
  p.centred(name.size() % 2 == 0 ? "I/C - General Ledger" : "I/C - General  Ledger");
  p.blank();
  ReportLine l;
  l.place_at_column(1, "As Of " + as_of_);
  l.place_right_aligned(70, "Page " + std::to_string(p.page()));
  p.line(l);
  p.blank();
  p.line("Acct                                   Balance      Current");
  p.line(" No   Account Name          Folio      Forward      Period       Balance");
  p.line(std::string(72, '-'));
  p.blank();
}

void GeneralLedger::sort_journal() {
  sort_.emplace(c_.config, c_.prompts, c_.index, c_.starts, c_.records_used);
  entries_.emplace(c_.records_used, c_.entry_count);
  common::JournalEntryBuffer entry;
  int head = 1;
  for (int e = 0; e < c_.entry_count; ++e) {
    int next = 0;
    common::read_journal_entry(c_.journal, head, entry, &next);
    sort_->add_entry(entry, head);
    entries_->add(entry, head);
    head = next;
  }
}

void GeneralLedger::account_line(const common::LedgerRecord& account, bool with_balance) {
  p_.blank();
  ReportLine l;
  l.place_at_column(1, common::plain_number_text(account.number));
  l.place_at_column(7, account.name);
  l.place_right_aligned(47, fit(account.balance_forward));
  if (with_balance) l.place_right_aligned(72, fit(account.balance_forward));
  p_.line(l);
}

void GeneralLedger::posted(std::string_view text, double amount) {
  if (p_.count() > ledger_page_length) p_.page_break();
  line_.assign(text);
  common::AmountFitChars chars;
  line_.place_right_aligned(60, common::format_amount_fit(chars, amount));
  p_.line(line_);
}

void GeneralLedger::print(std::vector<double>& period_by_record) {
  sort_journal();
  p_.start(session_left_margin < 6 ? 1 : session_left_margin - 4, [this](Printout& p) { heading(p); });
  p_.page_break();
  const std::vector<posting::SummaryEntry>& summaries = sort_->summaries().entries;
  std::vector<bool> used(summaries.size(), false);
  double total_forward = 0, total_current = 0, total_balance = 0;
  for (int position = 1; position < c_.starts[common::ledger_section::customers]; ++position) {
    const int record = c_.index.entries[size_t(position)].record;
    const common::LedgerRecord account = c_.record(record);
    if (account.number != std::floor(account.number) || account.number < 999) continue;
    if (p_.count() + 1 >= ledger_page_length) p_.page_break();
    total_forward += account.balance_forward;
    double period = 0;
    bool printed = false;
    const auto post = [&](std::string_view text, double amount) {
      period += amount;
      total_current += amount;
      if (!printed) account_line(account, false);
      printed = true;
      posted(text, amount);
    };
    // A detail's entry begins its line number + 1 records before it.
    for (int r = sort_->first()[size_t(position)]; r != 0;
         r = sort_->links()[size_t(r)][posting::account_chain]) {
      const auto detail = common::journal_record(c_.journal, r);
      const int head =
          r - 1 - (detail[common::journal_offset::line_marker] - common::journal_detail_marker_base);
      post(entries_->folio(entries_->place_of(head)),
           common::amount_at(detail, common::journal_offset::amount));
    }
    for (size_t k = 0; k < summaries.size(); ++k) {
      if (used[k] || summaries[k].account != int(account.number)) continue;
      used[k] = true;
      post(posting::summary_line(summaries[k]).text(), summaries[k].amount);
    }
    if (printed) {
      if (p_.count() > ledger_page_length) p_.page_break();
      ReportLine l;
      l.place_right_aligned(72, fit(account.balance_forward + period));
      p_.line(l);
    } else if (account.balance_forward != 0) {
      account_line(account, true);
    }
    const double posted_period = plat::nearest(period) + 0.0;
    period_by_record[size_t(record)] = posted_period;
    total_balance += posted_period + plat::nearest(account.balance_forward);
  }
  if (p_.count() + 3 >= ledger_page_length) p_.page_break();
  ReportLine l;
  l.place_at_column(36, "  ---------    ---------    --------");
  p_.line(l);
  l.clear();
  l.place_at_column(1, "      Totals");
  l.place_right_aligned(47, fit(total_forward).substr(2));
  l.place_right_aligned(60, fit(total_current).substr(2));
  l.place_right_aligned(72, fit(total_balance).substr(2));
  p_.line(l);
  l.clear();
  l.place_at_column(36, "  =========    =========    ========");
  p_.line(l);
  p_.new_page();
}

// The trial balance after the posting, with the report programs' automatic
// page breaks.
void print_trial_balance(const Company& c, std::string_view as_of,
                         const std::vector<double>& period_by_record, Printout& p) {
  constexpr int body_limit = lines_per_page - page_foot_lines;
  const std::string period_text = reports::period_date_text(common::journal_date(as_of));
  p.start(session_left_margin, [&](Printout& h) {
    h.centred(c.config.company_name);
    h.centred("Trial Balance");
    h.centred(period_text);
    ReportLine l;
    l.place_right_aligned(65, "Page" + reports::numeric_text(h.page()));
    h.line(l);
    h.line("     ------------------------------------------------------------");
  });
  const auto room = [&](int n) {
    if (p.count() + n > body_limit) p.page_break();
  };
  double total = 0;
  std::string caption;
  int group_lines = 0;
  for (int position = 6; position < c.starts[common::ledger_section::customers]; ++position) {
    const common::LedgerIndexEntry entry = c.index.entries[size_t(position)];
    const common::LedgerRecord r = c.record(entry.record);
    if (entry.key % 2 != 0) {
      caption = r.name;
      group_lines = 0;
      continue;
    }
    ReportLine l;
    if (group_lines++ == 0) {
      room(3);
      room(1);
      p.blank();
      l.place_at_column(6, caption);
      room(1);
      p.line(l);
      l.clear();
    }
    const double balance = period_by_record[size_t(entry.record)] + plat::nearest(r.balance_forward);
    l.place_at_column(9, reports::numeric_text(r.number));
    l.place_at_column(15, r.name);
    l.place_right_aligned(66, common::format_amount(balance, common::largest_amount_cents, 15));
    room(1);
    p.line(l);
    total += balance;
  }
  room(3);
  ReportLine l;
  l.place_at_column(56, "----------");
  p.line(l);
  l.clear();
  l.place_at_column(6, "Total");
  l.place_right_aligned(66, common::format_amount(total, common::largest_amount_cents, 15));
  room(1);
  p.line(l);
  l.clear();
  l.place_at_column(56, "==========");
  room(1);
  p.line(l);
  p.new_page();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) fail("usage: posting_floor DRIVE_FOLDER PREFIX MM/DD/YY OUT");
  Company company(std::string(argv[1]) + "/" + argv[2]);
  read_company(std::string(argv[1]) + "/" + argv[2], company);
  const std::string_view as_of = argv[3];
  const int fd = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(std::string("cannot create ") + argv[4]);
  Printout printout(fd);
  std::vector<double> period_by_record(company.ledger.bytes().size() / common::ledger_record_length + 1, 0);
  GeneralLedger(company, as_of, printout).print(period_by_record);
  print_trial_balance(company, as_of, period_by_record, printout);
  printout.write_out();
  const char* no_flush = std::getenv("INVCTL_NO_DISK_FLUSH");
  if ((no_flush == nullptr || std::string_view(no_flush) != "1") && ::fsync(fd) != 0) fail("cannot flush");
  ::close(fd);
  return 0;
}
