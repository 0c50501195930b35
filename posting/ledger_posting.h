// C03GLP: ledger posting and the I/C General Ledger, last step of command
// 31 "Post Ledger".
//
// Walks the general-ledger accounts in index order; for each it adds up the
// period's journal lines (following the account chain the sort phase built)
// and the posting summaries of the account, prints them on the I/C General
// Ledger and rewrites the account's record with the recomputed period
// amount. Every posting recomputes every account from the whole journal of
// the period, so a posting that did not finish is put right by posting
// again; only a posting that went through marks the journal as posted.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/decoded_files.h"
#include "common/journal_file.h"
#include "common/ledger_index.h"
#include "common/module_program.h"
#include "common/report.h"
#include "common/status_file.h"
#include "posting/posted_entries.h"
#include "posting/posting_sort.h"

namespace posting {

// The summary line text of each kind.
std::string_view summary_line_text(SummaryKind kind);

// The print line of one posted journal line (without its amount): the
// entry's kind, reference, date and text decide the folio.
common::ReportLine posted_line(const common::JournalEntryBuffer& entry);
// The same text appended to `out` (its columns count from where it starts).
void append_posted_line(const common::JournalEntryBuffer& entry, std::string& out);
common::ReportLine summary_line(const SummaryEntry& summary);

class LedgerPosting : public common::ModuleProgram {
 public:
  LedgerPosting() : ModuleProgram("C03GLP") {}

 protected:
  void main() override;

 private:
  void draw_screen(const std::string& company_label);
  PostingWorkArea read_work_area(const common::StatusFile& status);
  // Posts every account; false when the operator ended the report.
  bool post_accounts(common::Report& report);
  bool post_account(common::Report& report, int position);
  bool print_account_line(common::Report& report, const common::LedgerRecord& account, bool with_balance);
  bool print_totals(common::Report& report);
  void page_heading(common::Report& report);
  // The page rule of the ledger: the page length is the report engine's
  // page limit, the session's lines per page less the lines kept free at
  // the foot of the page, as for every report of the module; an account
  // starts on a new page when its line count + 1 reaches it, a posted line
  // when the count has passed it, the totals when the count + 3 reaches it.
  // False once the operator ended the report.
  static int page_length(common::Report& report);
  static bool past_page_end(common::Report& report);
  static bool break_page_when(common::Report& report, bool due);
  // What the posting needs of the entry whose head is record `head`: its
  // line count and its folio, as the sort phase kept them for this very
  // journal, else read from the journal the first time one of its lines is
  // posted and kept for the entry's other lines.
  struct PostedEntry {
    int32_t lines = 0;
    std::string_view folio;
  };
  PostedEntry posted_entry(int head);

  std::string prefix_;
  std::string as_of_date_;
  std::string company_name_;
  common::StatusFile status_;
  common::LedgerIndex index_;
  PostingWorkArea area_;
  std::vector<bool> summary_used_;
  std::shared_ptr<const PostedEntries> kept_;  // the sort phase's, null when none for this journal
  std::optional<PostedEntries> read_;          // those read here
  common::KeptBytes journal_;                  // its records 1 .. records_used_, back to back
  common::JournalEntryBuffer entry_;           // the entry read last, its room used again
  common::ReportLine out_;                     // the posted line as it is printed
  int records_used_ = 0;
  double total_forward_ = 0;
  double total_current_ = 0;
  double total_balance_ = 0;
};

}  // namespace posting
