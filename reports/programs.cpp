#include "reports/programs.h"

#include <memory>

#include "reports/inventory_listings.h"
#include "reports/journal_reports.h"

namespace reports {

void register_programs(plat::ProgramTable& table) {
  table.add("C03JRP", [] { return std::make_unique<JournalReports>(); });
  table.add("C03STK", [] { return std::make_unique<InventoryListings>(); });
}

}  // namespace reports
