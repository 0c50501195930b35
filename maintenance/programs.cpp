#include "maintenance/programs.h"

#include <memory>

#include "maintenance/create_company.h"

namespace maintenance {

void register_programs(plat::ProgramTable& table) {
  table.add("C03CMP", [] { return std::make_unique<CompanyMaintenance>(); });
}

}  // namespace maintenance
