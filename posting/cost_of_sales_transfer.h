// C03PLD: the cost-of-sales transfer, first step of command 31 "Post Ledger".
//
// The entry programs add the cost of every sale to the department sums of
// the cost accumulator file instead of writing a journal line per sale.
// This program turns the ten sums into one general-journal entry that
// credits the inventory account with the total and debits each
// department's cost-of-sales account, records it in the status file and
// only then clears the sums, so that a failure anywhere before leaves the
// same transfer for the next posting. It always goes on with the sort phase
// (C03SEQ).
#pragma once

#include <optional>
#include <string>

#include "common/company_config.h"
#include "common/cost_files.h"
#include "common/journal_file.h"
#include "common/module_program.h"

namespace posting {

inline constexpr std::string_view cost_of_sales_text = "Inventory To Cost Of Sales Transfer";

// The transfer entry for these department sums (cents, department 1 first),
// numbered `entry_number`, dated `date` (YYMMDD): the inventory credit of
// the total first (left out when it is 0), then each department with an
// account and a non-zero sum; a department without an account is charged
// to department 1's account. Nothing (nullopt) when the inventory account
// is not set, when every sum is 0, or when a non-zero sum has no account to
// go to (department 1 has none either): the sums then wait for a later
// posting.
std::optional<common::JournalEntryBuffer> cost_of_sales_entry(const common::CompanyConfig& config,
                                                              const common::DepartmentCosts& costs,
                                                              float date, int entry_number);

class CostOfSalesTransfer : public common::ModuleProgram {
 public:
  CostOfSalesTransfer() : ModuleProgram("C03PLD") {}

 protected:
  void main() override;

 private:
  void draw_screen(const std::string& drive_label);
  void transfer(const std::string& prefix, const std::string& as_of_date);
  // Shows the message, ends the queue and returns to the queue runner with
  // nothing written.
  [[noreturn]] void stop_posting(std::string_view message);
  // Whether the journal's last entry is this transfer under the previous
  // number: a posting that wrote it and stopped before the sums were
  // cleared.
  bool already_on_record(const common::JournalEntryBuffer& entry, const common::JournalCounters& counters);
  void clear_sums(const std::string& prefix);
};

}  // namespace posting
