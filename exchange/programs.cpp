#include "exchange/programs.h"

#include <memory>

#include "exchange/external_ledgers.h"
#include "exchange/worksheet_export.h"

namespace exchange {

void register_programs(plat::ProgramTable& table) {
  table.add("C99TAB", [] { return std::make_unique<ExternalLedgers>(); });
  table.add("C99GRID", [] { return std::make_unique<WorksheetExport>(); });
}

}  // namespace exchange
