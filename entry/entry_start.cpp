#include "entry/entry_start.h"

#include <algorithm>

#include "common/context.h"

namespace entry {

common::IndexBlockRef item_index_block(plat::Runtime& rt, const common::SharedContext& ctx,
                                       const launcher::SessionBlock& session) {
  if (ctx.block_count < 4) return {};
  const auto block_address = [&](int k) {
    return uint16_t(common::peek_word(rt, ctx, uint16_t(ctx.directory_address - 2 * k)));
  };
  const uint16_t address = block_address(4);
  const int32_t room = int32_t(block_address(3)) - int32_t(address);
  const int32_t wanted = common::index_entry_size * (session.index_capacity() + 1);
  return common::IndexBlockRef{ctx.area_segment, address, std::max(0, std::min(room, wanted))};
}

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
