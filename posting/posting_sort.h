// C03SEQ: the sort phase of command 31 "Post Ledger".
//
// Reads every journal entry of the period once and prepares the posting:
// the posting summaries (one amount per account and summary kind for the
// accounts posted as monthly totals) and the posting chains (for every
// ledger account, customer and vendor, its journal detail records in
// journal order). Both go to C03GLP in block 5 of the shared memory, the
// PostingWorkArea; when the chains do not fit there they are written into
// the journal details and the ledger records instead, and the work area
// says so. No amount of any file changes here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/company_config.h"
#include "common/journal_file.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/prompt_accounts.h"
#include "common/status_file.h"

namespace posting {

inline constexpr int posting_block_number = 5;
// Index sections the chains cover: G/L accounts, customers, vendors and the
// (empty) fourth section; positions 1 .. section_start(4) - 1.
inline constexpr int chained_sections_end = 4;

enum class SummaryKind : uint8_t {
  checks = 1,          // CD offset
  receipts = 2,        // CR offset
  sales = 3,           // IR
  purchases = 4,       // MP
  cash_summary = 5,    // CS, never built here
  net_income = 7,      // to the capital account
  income_transfer = 8  // against the income transfer account
};

struct SummaryEntry {
  int16_t account = 0;
  SummaryKind kind = SummaryKind::sales;
  double amount = 0;  // cents, debit positive
  bool operator==(const SummaryEntry&) const = default;
};

// The table in its fixed order: the sales group, the purchase group, then
// the seven fixed entries.
struct SummaryTable {
  std::vector<SummaryEntry> entries;
  int sales_count = 0;
  int purchase_count = 0;

  enum Fixed { checks, receipts, payable, receivable, cash_sales, capital, transfer };
  SummaryEntry& fixed(Fixed f) { return entries.at(size_t(sales_count + purchase_count + int(f))); }
  // The sales or purchase group entry of `account`, or nullptr.
  SummaryEntry* sales_entry(int account);
  SummaryEntry* purchase_entry(int account);
};
SummaryTable build_summary_table(const common::CompanyConfig& config, const common::PromptAccounts& prompts);

// The first of `accounts` that the general-ledger section of the index does
// not hold (0, "not set", is passed over); nullopt when every one is there.
// A posting amount on such an account would have nowhere to go.
std::optional<int> missing_ledger_account(const std::vector<int>& accounts, const common::LedgerIndex& index,
                                          const common::SectionStarts& starts);
// The set accounts of the summary table.
std::vector<int> summary_accounts(const SummaryTable& table);
// "Account 3200 Not Found".
std::string account_not_found(int account);

// ---- the work area in block 5 ----
enum class LinkMode : uint8_t { work_area = 0, company_files = 1 };
namespace work_area_offset {
inline constexpr size_t link_mode = 0;
inline constexpr size_t summary_count = 1;
inline constexpr size_t summary_table = 2;
}  // namespace work_area_offset
inline constexpr size_t summary_entry_size = 11;
// A chain link: next detail of the same account, next of the same customer
// or vendor.
enum ChainKind { account_chain = 0, subsidiary_chain = 1 };

// Bytes of the work area: 2 + 11n, and in work-area mode 2 per head word
// (positions 1 .. P - 1) and 4 per journal record 1 .. R.
int32_t work_area_size(int summary_count, int head_positions, int records, LinkMode mode);

// What the sort phase hands over.
struct PostingWorkArea {
  LinkMode mode = LinkMode::work_area;
  std::vector<SummaryEntry> summaries;
  // Work-area mode only: heads[p] for positions 0 .. P - 1 (0 unused), and
  // links[r] for records 0 .. R (0 unused).
  std::vector<int16_t> heads;
  std::vector<std::array<int16_t, 2>> links;
  bool operator==(const PostingWorkArea&) const = default;
};
std::vector<uint8_t> encode_work_area(const PostingWorkArea& area);
// Reads a work area whose chains cover `positions` index positions (P) and
// `records` journal records; a mode, count or size that does not agree is
// damaged_file_error.
PostingWorkArea decode_work_area(std::span<const uint8_t> bytes, int positions, int records);

// The sort itself, over entries read back to back from record 1.
class PostingSort {
 public:
  PostingSort(const common::CompanyConfig& config, const common::PromptAccounts& prompts,
              const common::LedgerIndex& index, const common::SectionStarts& starts, int records_used);
  // Sorts the entry whose head is record `head_record`. A line of an
  // unknown kind, an account, customer or vendor the ledger index does not
  // hold, or a customer or vendor on a line that cannot carry one stops
  // the posting as a damaged journal (damaged_file_error).
  void add_entry(const common::JournalEntryBuffer& entry, int head_record);

  SummaryTable& summaries() { return summaries_; }
  // Positions 0 .. P - 1: first and last detail record of each chain.
  const std::vector<int16_t>& first() const { return first_; }
  const std::vector<int16_t>& last() const { return last_; }
  // Records 0 .. R: the two links, and whether the record joined each chain.
  const std::vector<std::array<int16_t, 2>>& links() const { return links_; }
  const std::vector<std::array<bool, 2>>& joined() const { return joined_; }
  int positions() const { return int(first_.size()); }
  // Called with "Journal Record 12: Account 1234 Not Found" (or Customer,
  // Vendor) before a line whose account, customer or vendor the index does
  // not hold stops the posting.
  void set_complaint(std::function<void(const std::string&)> complain) { complain_ = std::move(complain); }

 private:
  int position_of(int section, int number, int record) const;
  void link(int record, int position, ChainKind kind);

  const common::LedgerIndex& index_;
  const common::SectionStarts& starts_;
  SummaryTable summaries_;
  int sales_tax_ = 0;
  int receivable_ = 0;
  int payable_ = 0;
  std::vector<int16_t> first_, last_;
  std::vector<std::array<int16_t, 2>> links_;
  std::vector<std::array<bool, 2>> joined_;
  // The positions of the accounts, customers and vendors, each table made
  // when its section is first looked in: the index does not change during
  // the sort.
  mutable std::array<std::optional<common::SectionPositions>, 3> sections_;
  std::function<void(const std::string&)> complain_;
};

class PostingSortPhase : public common::ModuleProgram {
 public:
  PostingSortPhase() : ModuleProgram("C03SEQ") {}

 protected:
  void main() override;

 private:
  void draw_screen(const std::string& drive_label, const std::string& as_of_date);
  void show_on_message_row(const std::string& text);
  // Block 5 of `size` bytes at its address.
  uint16_t allocate_work_area(int32_t size);
  void write_block(uint16_t address, std::span<const uint8_t> bytes);
  // Writes the chains into the journal details and the ledger records.
  // `journal` holds its records 1 .. R as read before the sort; they take
  // the links.
  void write_chains_to_files(const PostingSort& sort, const common::LedgerIndex& index,
                             const common::SectionStarts& starts, std::vector<uint8_t>& journal);
  // The heads and tails of the chains into the ledger records.
  void write_chain_ends(const PostingSort& sort, const common::LedgerIndex& index,
                        const common::SectionStarts& starts);
  // The changed records of an open file, given one by one in ascending
  // order, put in runs: `records` holds the file's records from
  // `first_record` on.
  class ChangedRuns {
   public:
    ChangedRuns(plat::Runtime& rt, int file, int record_length)
        : rt_(rt), file_(file), length_(size_t(record_length)) {}
    void add(int record);
    // Puts the run not yet put.
    void put();
    std::span<uint8_t> records;
    int first_record = 1;

   private:
    plat::Runtime& rt_;
    int file_;
    size_t length_;
    int first_ = 0, last_ = 0;  // the run not yet put; 0 none
  };
};

}  // namespace posting
