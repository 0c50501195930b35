#include "entry/entry_start.h"

namespace entry {

void show_entry_heading(common::Screen& s, const common::SharedContext& ctx, const std::string& heading) {
  s.clear_screen();
  s.colour_heading();
  s.locate(0, 0);
  s.print_centred(ctx.system_title);
  s.print_centred(heading);
  s.colour_normal();
  s.show_one_moment(ctx.message_row);
}

}  // namespace entry
