#include "common/chain.h"

#include <algorithm>
#include <string>

#include "launcher/launcher_area.h"
#include "launcher/system_block.h"

namespace common {

static_assert(hand_over_file_name_max == launcher::area::file_name_width - 1);
static_assert(hand_over_tail_max == launcher::area::command_tail_width - 1);
static_assert(next_program_name_width == launcher::system_field::next_program_name_width);

namespace {

void write_next_program_name(plat::Runtime& rt, const SharedContext& ctx, std::string_view name) {
  namespace sys = launcher::system_field;
  const int length = std::min<int>(int(name.size()), next_program_name_width);
  set_system_byte(rt, ctx, sys::next_program_name_length, length);
  for (int i = 0; i < length; ++i)
    set_system_byte(rt, ctx, sys::next_program_name + i, uint8_t(name[size_t(i)]));
}

std::string read_next_program_name(const plat::Runtime& rt, const SharedContext& ctx) {
  namespace sys = launcher::system_field;
  const int length = std::min(system_byte(rt, ctx, sys::next_program_name_length), next_program_name_width);
  std::string name;
  for (int i = 0; i < length; ++i) name.push_back(char(system_byte(rt, ctx, sys::next_program_name + i)));
  return name;
}

// Writes the text and a 0 byte behind it into a field of the launcher area,
// cut so that the 0 byte stays inside the field.
void poke_zero_terminated(plat::Runtime& rt, const SharedContext& ctx, int field, int max_length,
                          std::string_view text) {
  const int length = std::min<int>(int(text.size()), max_length);
  for (int i = 0; i < length; ++i)
    poke_byte(rt, ctx, uint16_t(ctx.area_offset + field + i), uint8_t(text[size_t(i)]));
  poke_byte(rt, ctx, uint16_t(ctx.area_offset + field + length), 0);
}

}  // namespace

void chain_to_program(plat::Runtime& rt, SharedContext& ctx, Screen& screen, std::string_view code) {
  chain_to_name(rt, ctx, screen, ctx.system_number + std::string(code));
}

void chain_to_name(plat::Runtime& rt, SharedContext& ctx, Screen& screen, std::string_view name) {
  screen.show_one_moment(ctx.message_row);
  write_next_program_name(rt, ctx, ctx.program_prefix + std::string(name));
  // Nothing of this program may survive the transfer but the shared memory
  // and the disks: every file is closed here, and the name is taken back
  // from the system block as the next start-up will find it.
  rt.close_all();
  read_shared_context(rt, ctx);
  const std::string first = read_next_program_name(rt, ctx);
  (void)rt.trap([&] { rt.chain(first); });
  // The first form failed: once more with the second, under the default trap.
  read_shared_context(rt, ctx);
  const std::string second = read_next_program_name(rt, ctx);
  rt.chain_second_form(second);
}

void hand_over_to_launcher(plat::Runtime& rt, const SharedContext& ctx, int flag, std::string_view file_name,
                           std::string_view tail, double size, double word_2, double word_3) {
  namespace area = launcher::area;
  const auto at = [&ctx](int n) { return uint16_t(ctx.area_offset + n); };
  poke_byte(rt, ctx, at(area::run_flag), flag);
  poke_zero_terminated(rt, ctx, area::file_name, hand_over_file_name_max, file_name);
  poke_zero_terminated(rt, ctx, area::command_tail, hand_over_tail_max, tail);
  poke_word(rt, ctx, at(area::requested_size), size);
  poke_word(rt, ctx, at(area::hand_over_word_2), word_2);
  poke_word(rt, ctx, at(area::hand_over_word_3), word_3);
  rt.end(0);
}

}  // namespace common
