/*
 * Enters four program names in the caller's table, each with a factory that returns a newly made
 * program object, owned by whoever calls it, on every call.
 */
#include "maintenance/programs.h"

#include <memory>

#include "maintenance/convert_data_disk.h"
#include "maintenance/create_company.h"
#include "maintenance/edit_accounts.h"
#include "maintenance/recover_space.h"

namespace maintenance {

void register_programs(plat::ProgramTable& table) {
  table.add("C03CMP", [] { return std::make_unique<CompanyMaintenance>(); });
  table.add("C03UPG", [] { return std::make_unique<ConvertDataDisk>(); });
  table.add("C03RCL", [] { return std::make_unique<RecoverSpace>(); });
  table.add("C03EDA", [] { return std::make_unique<EditAccounts>(); });
}

}  // namespace maintenance
