/*
 * Binds three program names to factories in the table passed in; each factory call makes a new
 * object that its caller then owns.
 */
#include "exchange/programs.h"

#include <memory>

#include "exchange/external_ledgers.h"
#include "exchange/transfers.h"
#include "exchange/worksheet_export.h"

namespace exchange {

void register_programs(plat::ProgramTable& table) {
  table.add("C99TAB", [] { return std::make_unique<ExternalLedgers>(); });
  table.add("C99GRID", [] { return std::make_unique<WorksheetExport>(); });
  table.add("C03TRN", [] { return std::make_unique<Transfers>(); });
}

}  // namespace exchange
