// The prompt account file ".P": 20 whole numbers, the sales account of
// departments 1..10 and up to 10 merchandise-purchased prompt accounts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/runtime.h"

namespace common {

struct PromptAccounts {
  std::array<int16_t, 20> accounts{};

  // Department d = 1..10.
  int16_t& department_sales_account(int d) { return accounts.at(size_t(d - 1)); }
  int16_t department_sales_account(int d) const { return accounts.at(size_t(d - 1)); }
  // Prompt i = 1..10.
  int16_t& purchase_prompt_account(int i) { return accounts.at(size_t(9 + i)); }
  int16_t purchase_prompt_account(int i) const { return accounts.at(size_t(9 + i)); }
};

// Reads prefix + ".P" in slot 1; a missing file is 53 to the caller's trap,
// a file that ends early or a number beyond 16 bits damaged_file_error.
PromptAccounts read_prompt_accounts_file(plat::Runtime& rt, std::string_view prefix);
void write_prompt_accounts_file(plat::Runtime& rt, std::string_view prefix, const PromptAccounts& p);

}  // namespace common
