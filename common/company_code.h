// The company code: six characters naming a company's files on the data
// drive, the first a letter "A".."Z", every other a letter, a digit or "-".
// "XXXXXX" stands for no company chosen and is never a valid code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

inline constexpr int company_code_length = 6;
inline constexpr std::string_view no_company_code = "XXXXXX";

// True for a code that keeps the rule (already in capitals).
bool company_code_valid(std::string_view code);
// The typed code in capitals (every character above code 96 lowered by 32),
// or none when it breaks the rule.
std::optional<std::string> checked_company_code(std::string_view typed);
// Data drive ("B:") + "I-" + code: the prefix of every company file name.
std::string company_prefix(std::string_view data_drive, std::string_view code);

}  // namespace common
