// The screen the posting steps start on.
#pragma once

#include <optional>
#include <string_view>

#include "common/screen.h"

namespace posting {

// Drawn in the normal colour on a cleared screen: the system title centred on
// row 0, `title` centred on row 1, "'As-Of' Date: " and the date on row 2
// when a date is given (even an empty one), and the screen id.
void show_posting_heading(common::Screen& s, std::string_view title,
                          std::optional<std::string_view> as_of_date = std::nullopt);

}  // namespace posting
