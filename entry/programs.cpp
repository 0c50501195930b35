/*
 * Fills the program table with a factory for each entry program under the name it is started by;
 * the program object is built when its factory is called, not at registration.
 */
#include "entry/programs.h"

#include <memory>

#include "entry/forms.h"
#include "entry/invoice_entry.h"
#include "entry/journal_entry.h"
#include "entry/merchandise_received.h"
#include "entry/purchase_order_entry.h"

namespace entry {

void register_programs(plat::ProgramTable& table) {
  table.add("C03JNL", [] { return std::make_unique<JournalEntry>(); });
  table.add("C03FRM", [] { return std::make_unique<FormsProgram>(); });
  table.add("C03POE", [] { return std::make_unique<PurchaseOrderEntry>(); });
  table.add("C03RCV", [] { return std::make_unique<MerchandiseReceived>(); });
  table.add("C03SLE", [] { return std::make_unique<InvoiceEntry>(); });
}

}  // namespace entry
