// The date rule of the module menu's date fields (as-of date, today's date,
// and today's date before the schedules' sub-menu).
//
// A typed date is tidied first: every "-" becomes "/", and when the text
// has three parts each part of one character gets a leading "0"; six
// characters without slashes get them after the month and the day. What
// comes out must be eight characters "MM/DD/YY" that the machine's clock
// takes as its date (years 80 to 99 are 19xx, 00 to 79 are 20xx). The clock
// is tried and set back at once, so nothing of it changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace shell {

// The placeholder of a date that was never set.
inline constexpr std::string_view unset_date = "MM/DD/YY";

// The tidied text, before the clock is asked; none when it cannot become a
// date (the placeholder, or a length other than 8 after tidying).
std::optional<std::string> tidied_date_text(std::string_view typed);

// The date as "MM/DD/YY", or none when `typed` is no valid date.
std::optional<std::string> checked_session_date(plat::Runtime& rt, std::string_view typed);

}  // namespace shell
