/*
 * Adds the four report programs to the program table, each under its name with a function that
 * makes a fresh object of its class at each call.
 */
#include "reports/programs.h"

#include <memory>

#include "reports/financial_statements.h"
#include "reports/inventory_listings.h"
#include "reports/journal_reports.h"
#include "reports/sales_analysis.h"

namespace reports {

void register_programs(plat::ProgramTable& table) {
  table.add("C03JRP", [] { return std::make_unique<JournalReports>(); });
  table.add("C03FST", [] { return std::make_unique<FinancialStatements>(); });
  table.add("C03STK", [] { return std::make_unique<InventoryListings>(); });
  table.add("C03ANL", [] { return std::make_unique<SalesAnalysis>(); });
}

}  // namespace reports
