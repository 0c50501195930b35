/*
 * Clears the screen and prints the heading from the top down, taking system title and centre
 * column from the shared context.
 */
#include "posting/posting_screen.h"

#include <string>

namespace posting {

void show_posting_heading(common::Screen& s, std::string_view title,
                          std::optional<std::string_view> as_of_date) {
  const common::SharedContext& ctx = s.ctx();
  s.colour_normal();
  s.clear_screen();
  s.locate(0, 0);
  s.print_centred(ctx.system_title);
  s.locate(1, 0);
  s.print_centred(title);
  // With centre column 40 the 14-character label starts in column 28 and the date in 42.
  if (as_of_date) s.print_at(2, ctx.centre_column - 12, "'As-Of' Date: " + std::string(*as_of_date));
  s.show_screen_id();
}

}  // namespace posting
