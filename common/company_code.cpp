// The company code rule.
#include "common/company_code.h"

namespace common {

bool company_code_valid(std::string_view code) {
  // The exact length is checked first, so code[0] exists below even when the text is empty.
  if (code.size() != size_t(company_code_length) || code == no_company_code) return false;
  if (code[0] < 'A' || code[0] > 'Z') return false;
  for (char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

std::optional<std::string> checked_company_code(std::string_view typed) {
  std::string code(typed);
  // The unsigned view lets codes above 127 count as above 96. "a" (97) becomes "A" (65); "{" (123)
  // becomes "[" (91), which the rule then refuses.
  for (char& c : code)
    if (static_cast<unsigned char>(c) > 96) c = char(static_cast<unsigned char>(c) - 32);
  if (!company_code_valid(code)) return std::nullopt;
  return code;
}

std::string company_prefix(std::string_view data_drive, std::string_view code) {
  std::string p(data_drive);
  p += "I-";
  p += code;
  return p;
}

}  // namespace common
