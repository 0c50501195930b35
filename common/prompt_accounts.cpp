// Reading and writing the prompt account file.
#include "common/prompt_accounts.h"

#include "common/record_access.h"
#include "platform/numbers.h"

namespace common {

PromptAccounts read_prompt_accounts_file(plat::Runtime& rt, std::string_view prefix) {
  PromptAccounts p;
  rt.open(slot::sequential, company_file(prefix, ".P"), plat::FileMode::input);
  // Any run-time error raised while reading closes slot 1 before it goes on, so the caller's trap
  // can open the slot again.
  reading_text_file(rt, slot::sequential, [&] {
    for (int16_t& a : p.accounts) a = plat::to_int16(rt.input_number(slot::sequential));
    rt.close(slot::sequential);
  });
  return p;
}

void write_prompt_accounts_file(plat::Runtime& rt, std::string_view prefix, const PromptAccounts& p) {
  rt.open(slot::sequential, company_file(prefix, ".P"), plat::FileMode::output);
  // Every 16-bit whole number fits a single exactly, so the reader gets back the same value.
  for (int16_t a : p.accounts) rt.write_single(slot::sequential, float(a));
  rt.close(slot::sequential);
}

}  // namespace common
