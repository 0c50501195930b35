/*
 * Builds a new table on each call by passing it through the six program groups in turn, and hands
 * it to the caller by value.
 */
#include "app/program_table.h"

#include "entry/programs.h"
#include "exchange/programs.h"
#include "maintenance/programs.h"
#include "posting/programs.h"
#include "reports/programs.h"
#include "shell/programs.h"

namespace app {

plat::ProgramTable make_program_table() {
  plat::ProgramTable table;
  shell::register_programs(table);
  maintenance::register_programs(table);
  entry::register_programs(table);
  posting::register_programs(table);
  reports::register_programs(table);
  exchange::register_programs(table);
  return table;
}

}  // namespace app
