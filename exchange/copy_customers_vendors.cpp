// Option 7 of Edit Accounts: the customers and vendors of A/R, A/P and G/A
// brought into the I/C ledger.
#include "common/screen.h"
#include "exchange/transfers.h"

namespace exchange {

void Transfers::copy_customers_vendors() {
  const int sources = bits_ & 44;
  if (sources == 0) {
    screen().show_error_message("Not Configured To Copy");
    return;
  }
}

}  // namespace exchange
