#include "posting/programs.h"

#include <memory>

#include "posting/period_end.h"

namespace posting {

void register_programs(plat::ProgramTable& table) {
  table.add("C03PCL", [] { return std::make_unique<PeriodEnd>(); });
}

}  // namespace posting
