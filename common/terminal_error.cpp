#include "common/terminal_error.h"

#include <string>

#include "common/chain.h"
#include "launcher/launcher_area.h"
#include "launcher/session_block.h"
#include "platform/numbers.h"

namespace common {

namespace {

constexpr int message_first_row = 19;
constexpr std::string_view enter_key = "\r";
// The first queued entry's command byte.
constexpr int first_queued_command = launcher::session_field::queued_commands + 1;
// The launcher clears this byte of its area before every program it starts.
constexpr int restart_mark_byte = launcher::area::cleared_before_run;

}  // namespace

std::string terminal_error_text(const plat::RuntimeError& error, float program_number) {
  return "Terminal error " + plat::number_text_double(error.code) + " at line " +
         plat::number_text_double(error.line) + " of program " + plat::number_text_single(program_number);
}

void show_terminal_error(plat::Runtime& rt, SharedContext& ctx, Screen& screen,
                         const plat::RuntimeError& error) {
  screen.colour_normal();
  screen.beep();
  screen.locate(message_first_row, 0);
  screen.print_line(terminal_error_text(error, ctx.program_number));
  if (error.code == plat::err::permission_denied)
    screen.print_line("Data " + ctx.media_word + " Write Protected");
  screen.show_press_enter();
  while (rt.wait_key() != enter_key) {
  }
}

void end_command_queue(plat::Runtime& rt, const SharedContext& ctx) {
  if (!ctx.has_session) return;
  set_session_byte(rt, ctx, first_queued_command, 0);
}

bool restart_marked(const plat::Runtime& rt, const SharedContext& ctx) {
  return peek_byte(rt, ctx, uint16_t(ctx.area_offset + restart_mark_byte)) != 0;
}

void mark_restart(plat::Runtime& rt, const SharedContext& ctx) {
  poke_byte(rt, ctx, uint16_t(ctx.area_offset + restart_mark_byte), 1);
}

void clear_restart_mark(plat::Runtime& rt, const SharedContext& ctx) {
  poke_byte(rt, ctx, uint16_t(ctx.area_offset + restart_mark_byte), 0);
}

void terminal_error_handler(plat::Runtime& rt, SharedContext& ctx, Screen& screen,
                            const plat::RuntimeError& error) {
  const ErrorTrapVariant variant = ctx.program.error_trap;
  if (variant == ErrorTrapVariant::platform_report) {
    rt.set_trapping(false);
    return;
  }
  if (variant == ErrorTrapVariant::disk_full_message && error.code == plat::err::disk_full)
    screen.show_error_message("Disk Capacity Exceeded");
  else
    show_terminal_error(rt, ctx, screen, error);

  // Step 6: the session asks for the platform's own report.
  if (error_trap_off(rt, ctx) != 0) {
    rt.set_trapping(false);
    return;
  }
  // Step 7: the handler is the trap again.
  rt.set_trapping(true);
  if (variant == ErrorTrapVariant::always_start_over) rt.restart();
  if (restarts_after_error(ctx.program)) {
    if (!restart_marked(rt, ctx)) {
      mark_restart(rt, ctx);
      rt.restart();
    }
    // Failed again before its queue shift: starting over would only loop.
  } else {
    end_command_queue(rt, ctx);
    (void)rt.trap([&] { chain_to_program(rt, ctx, screen, "QRN"); });
    // The queue runner cannot be started: nothing is left to return to.
  }
  hand_over_to_launcher(rt, ctx, 0, "", "", 0);
}

}  // namespace common
