#include "reports/programs.h"

#include <memory>

#include "reports/journal_reports.h"

namespace reports {

void register_programs(plat::ProgramTable& table) {
  table.add("C03JRP", [] { return std::make_unique<JournalReports>(); });
}

}  // namespace reports
