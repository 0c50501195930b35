/*
 * Fills the program table with four posting programs, pairing each code with a factory that makes
 * a new object per call, so no object state passes between runs.
 */
#include "posting/programs.h"

#include <memory>

#include "posting/cost_of_sales_transfer.h"
#include "posting/ledger_posting.h"
#include "posting/period_end.h"
#include "posting/posting_sort.h"

namespace posting {

void register_programs(plat::ProgramTable& table) {
  table.add("C03PCL", [] { return std::make_unique<PeriodEnd>(); });
  table.add("C03PLD", [] { return std::make_unique<CostOfSalesTransfer>(); });
  table.add("C03SEQ", [] { return std::make_unique<PostingSortPhase>(); });
  table.add("C03GLP", [] { return std::make_unique<LedgerPosting>(); });
}

}  // namespace posting
