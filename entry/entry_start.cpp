/*
 * Helpers for starting an entry program: they read company, date and print target from the
 * session, put up the heading, build the field editor and locate the item index. They keep no
 * state of their own; the caller owns the editor, and the blocks are reached through the shared
 * context's area segment.
 */
#include "entry/entry_start.h"

#include <algorithm>

#include "common/context.h"
#include "common/field_keys.h"
#include "common/hand_in_block.h"
#include "common/low_balance_block.h"

namespace entry {

namespace {
constexpr uint8_t destination_screen = 0;
}  // namespace

EntryCompany entry_company(const common::SharedContext& ctx, const launcher::SessionBlock& session) {
  const std::string code = session.company_code();
  return {ctx.data_drive + "I-" + code, "(" + ctx.data_drive.substr(0, 1) + ") " + code};
}

// Takes the digits at 0, 3 and 6 and skips the separators unchecked: "03/15/24" gives "03", "15",
// "24". Only the length is tested.
bool session_date_fields(const launcher::SessionBlock& session, std::array<std::string, 3>& fields) {
  const std::string today = session.today_date();
  if (today.size() != 8) return false;
  fields = {today.substr(0, 2), today.substr(3, 2), today.substr(6, 2)};
  return true;
}

bool prints_to_screen(const launcher::SessionBlock& session) {
  return session.print_destination() == destination_screen;
}

void start_order_program(plat::Runtime& rt, const common::SharedContext& ctx, common::Screen& s,
                         std::optional<common::FieldEditor>& editor, int key_kind) {
  common::FieldEditorOptions options;
  options.blank_all_types = true;
  options.kinds = common::order_entry_key_kinds();
  editor.emplace(s, options);
  editor->set_function_keys(key_kind);
  common::allocate_hand_in_block(rt, ctx);
  common::allocate_low_balance_block(rt, ctx);
}

common::IndexBlockRef item_index_block(plat::Runtime& rt, const common::SharedContext& ctx,
                                       const launcher::SessionBlock& session) {
  if (ctx.block_count < 4) return {};
  // The directory runs downward, one word per block: with directory address 1000, block 3's word
  // is at 994 and block 4's at 992.
  const auto block_address = [&](int k) {
    return uint16_t(common::peek_word(rt, ctx, uint16_t(ctx.directory_address - 2 * k)));
  };
  const uint16_t address = block_address(4);
  const int32_t room = int32_t(block_address(3)) - int32_t(address);
  const int32_t wanted = common::index_entry_size * (session.index_capacity() + 1);
  // A block 3 lying below block 4 makes the room negative; the clamp turns that into an empty
  // block.
  return common::IndexBlockRef{ctx.area_segment, address, std::max(0, std::min(room, wanted))};
}

void show_entry_heading(common::Screen& s, const common::SharedContext& ctx, const std::string& heading) {
  s.show_heading(heading, std::nullopt);
  s.show_one_moment(ctx.message_row);
}

}  // namespace entry
