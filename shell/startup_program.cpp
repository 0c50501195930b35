/*
 * Brings a session from the launcher's data to a running screen. main checks the launcher's
 * signature, derives the program drive and the file prefix from the launcher area, and reads the
 * drive configuration with that prefix. A drive setup request leads into the drive dialogue;
 * otherwise the system block is reset and refilled, while one StartupScreen value passes from
 * screen_settings to the shared context, the logo and the block. Both ways end by clearing the
 * request and handing over to C99GATE.EXE. program_drive_ and prefix_ have to be set before the
 * steps that use them.
 */
#include "shell/startup_program.h"

#include <cmath>

#include "launcher/services.h"
#include "launcher/system_block.h"
#include "platform/numbers.h"
#include "shell/drive_dialogue.h"
#include "shell/screen_printer_config.h"

namespace shell {

namespace {

constexpr char lower_half_block = char(220);
constexpr int logo_first_row = 7;
constexpr int logo_column = 22;
// The 34 characters of a row would run past a 40-column screen from column 22; from column 2 they
// end at column 35.
constexpr int logo_column_narrow = 2;
constexpr int logo_foreground = 15;
constexpr int logo_background = 1;
// The maker's three letters, eight rows of 34 columns; '#' marks a block.
// clang-format off
constexpr std::array<std::string_view, 8> maker_letters = {
    "##########  ##########  ######### ",
    "       ##   ##          ##      ##",
    "      ##    ##          ##      ##",
    "     ##     #######     ######### ",
    "    ##      ##          ##      ##",
    "   ##       ##          ##      ##",
    "  ##        ##          ##      ##",
    "##########  ##########  ######### ",
};
// clang-format on

bool graphics_mode(int mode) { return mode > 7 || (mode >= 4 && mode <= 6); }

}  // namespace

std::array<std::string, 14> logo_rows() {
  std::array<std::string, 14> rows;
  for (size_t r = 0; r < maker_letters.size(); ++r) {
    rows[r] = std::string(maker_letters[r]);
    for (char& c : rows[r]) c = c == '#' ? lower_half_block : ' ';
  }
  const std::string blank(34, ' ');
  rows[8] = blank;
  rows[9] = blank;
  rows[10] = "           Systems, Inc.          ";
  rows[11] = blank;
  rows[12] = blank;
  // Comes to the 34 characters of the other rows: 19 for the label, 4 for the version, 2 blanks, 8
  // for the date and 1 blank. A longer version or date needs fewer blanks here.
  rows[13] =
      " Start-up Version  " + std::string(startup_version) + "  " + std::string(startup_version_date) + " ";
  return rows;
}

// The colours stand in the order normal, heading, field, background, inverse. Modes 1 and 3 get
// the coloured set; others, such as 0, 2 and 7, get only 7 and 15 on 0.
StartupScreen default_startup_screen(int video_mode) {
  StartupScreen s;
  s.video_mode = video_mode;
  s.width = video_mode == 0 || video_mode == 1 ? 40 : 80;
  if (video_mode == 1 || video_mode == 3)
    s.colours = {1, 2, 14, 0, 15};
  else
    s.colours = {7, 7, 15, 0, 15};
  return s;
}

launcher::LauncherArea StartupProgram::area() { return shared_area(rt(), ctx()); }

void StartupProgram::main() {
  const launcher::LauncherArea a = area();
  // This program fills the system block, so the Enter-key name, the
  // compiled flag and the last row come from the launcher area.
  ctx().enter_key_name = a.enter_key_name();
  ctx().compiled_mode = a.compiled_flag() == 1;
  ctx().message_row = a.screen_rows() - 1;
  common::FieldEditorOptions options;
  options.fixed_function_keys = true;
  options.legend = false;
  editor_.emplace(screen(), options);
  editor_->set_function_keys(common::key_kind::none);

  screen().cursor_off();
  if (a.second_signature() != "ZEB") rt().end(0);
  // The start drive counts from 0, so 2 gives C.
  program_drive_ = char('A' + a.start_drive());
  prefix_ = std::string{program_drive_, ':', a.file_initial()};
  DriveConfig config = read_drive_config(rt(), prefix_);

  const launcher::SystemBlock block = system_block();
  if (block.drive_setup_request() == 1) {
    DriveDialogue dialogue(rt(), ctx(), screen(), *editor_, prefix_, program_drive_);
    dialogue.run(config, a.machine_type());
  } else {
    // Has to come before the drive count, the drive types and fill_system_block, whose values it
    // would wipe.
    for (int n = 1; n < launcher::system_field::size; ++n) block.set_byte(n, 0);
    block.set_drive_count(uint8_t(config.configured_count()));
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      block.set_drive_type(letter, launcher::DriveType(config.code(letter)));
    const int mode = text_video_mode(a.start_video_mode());
    const StartupScreen s = screen_settings(mode);
    use_screen_values(s);
    draw_logo(s);
    fill_system_block(config, s);
  }
  // Cleared after either branch, so that one request is served once and does not lead into the
  // dialogue again.
  block.set_drive_setup_request(0);
  hand_over_to_launcher(2, "C99GATE.EXE", " ", 0);
}

// Lets 0 to 3 and 7 through and asks again for 4 to 6 and above 7. A typed number meets the same
// test, so 9 typed in place of 6 is refused too.
int StartupProgram::text_video_mode(int mode) {
  while (graphics_mode(mode)) {
    rt().print_line();
    rt().print("bad ct=" + plat::number_text_single(float(mode)));
    rt().print_line();
    mode = input_number("enter ct ");
  }
  return mode;
}

int StartupProgram::input_number(std::string_view prompt) {
  for (;;) {
    rt().print(prompt);
    std::string typed;
    for (;;) {
      const std::string key = rt().wait_key();
      if (key.size() != 1) continue;  // function and cursor keys
      const char c = key[0];
      if (c == '\r') break;
      if (c == '\b') {
        if (!typed.empty()) {
          typed.pop_back();
          // Steps back, overwrites the character with a blank and steps back again.
          rt().print("\b \b");
        }
        continue;
      }
      // Without the cast, codes above 127 would be negative where char is signed and be dropped
      // here as control codes.
      if (uint8_t(c) < 32) continue;
      typed.push_back(c);
      rt().print(std::string(1, c));
    }
    rt().print_line();
    // A whole number of a byte, blanks around it allowed.
    const auto first = typed.find_first_not_of(' ');
    const auto last = typed.find_last_not_of(' ');
    const std::string number = first == std::string::npos ? "" : typed.substr(first, last - first + 1);
    // Three digits at most keep std::stoi within its range; "0007" is refused for its length, and
    // a blank line for having no digits.
    bool digits = !number.empty() && number.size() <= 3;
    for (char c : number) digits = digits && c >= '0' && c <= '9';
    if (digits && std::stoi(number) <= 255) return std::stoi(number);
    rt().print_line("?Redo from start");
  }
}

// Mode 7 takes its defaults without looking at the saved group. On other modes a saved group wins
// over the mode passed in, which then counts only when nothing is saved.
StartupScreen StartupProgram::screen_settings(int video_mode) {
  if (video_mode == 7) return default_startup_screen(7);
  const int highest = area().initial_colour_range() == 1 ? 7 : 15;
  const std::optional<ScreenSettings> saved = read_screen_group(rt(), prefix_, highest);
  if (!saved) return default_startup_screen(video_mode);
  StartupScreen s;
  s.colours = saved->colours;
  s.width = saved->width;
  // Width 40 gives 1 and width 80 gives 3, one lower for display mode 2: a saved 80-column black
  // and white screen becomes mode 2.
  s.video_mode = (s.width == 40 ? 1 : 3) - (saved->display_mode == 2 ? 1 : 0);
  int16_t mode = int16_t(s.video_mode);
  call_service(launcher::service::set_video_mode, {&mode});
  rt().close_all();
  return s;
}

void StartupProgram::use_screen_values(const StartupScreen& s) {
  common::SharedContext& c = ctx();
  c.normal_colour = s.colours[0];
  c.heading_colour = s.colours[1];
  c.field_colour = s.colours[2];
  c.background_colour = s.colours[3];
  c.inverse_colour = s.colours[4];
  c.current_foreground = c.normal_colour;
  c.screen_width = s.width;
  c.centre_column = s.width / 2;
  c.video_mode = s.video_mode;
}

void StartupProgram::draw_logo(const StartupScreen& s) {
  rt().set_widths(s.width, 255);
  screen().cursor_off();
  call_service(launcher::service::clear_screen);
  screen().set_colour(logo_foreground, logo_background);
  const int column = s.width == 40 ? logo_column_narrow : logo_column;
  const auto rows = logo_rows();
  for (int i = 0; i < int(rows.size()); ++i) screen().print_at(logo_first_row + i, column, rows[size_t(i)]);
  screen().colour_normal();
}

void StartupProgram::fill_system_block(const DriveConfig& config, const StartupScreen& s) {
  const launcher::LauncherArea a = area();
  const launcher::SystemBlock b = system_block();
  b.set_program_drive_letter(program_drive_);
  const auto [major, minor] = a.dos_version();
  b.set_dos_version(major, minor);
  uint8_t type = config.code(program_drive_);
  if (type != drive_code_removable && type != drive_code_fixed) {
    // A configuration without the program drive: a diskette for A and B, a
    // fixed disk from C on; the drive count stays the file's.
    type = program_drive_ == 'A' || program_drive_ == 'B' ? drive_code_removable : drive_code_fixed;
    // main has already entered the drive types from the configuration; this replaces the program
    // drive's entry alone.
    b.set_drive_type(program_drive_, launcher::DriveType(type));
  }
  b.set_program_drive_type(type);
  b.set_normal_colour(uint8_t(s.colours[0]));
  b.set_heading_colour(uint8_t(s.colours[1]));
  b.set_field_colour(uint8_t(s.colours[2]));
  b.set_background_colour(uint8_t(s.colours[3]));
  b.set_inverse_colour(uint8_t(s.colours[4]));
  b.set_screen_width(uint8_t(s.width));
  b.set_video_mode(uint8_t(s.video_mode));
  b.set_file_initial(a.file_initial());
  b.set_machine_type(a.machine_type());
  b.set_last_row(uint8_t(a.screen_rows() - 1));
  b.set_fkey_lead_code(a.fkey_lead_code());
  b.set_fkey_base_code(a.fkey_base_code());
  // Bytes 61 to 72: the Enter-key name with its length, byte for byte.
  for (int i = 0; i <= launcher::area::enter_key_name_width; ++i)
    b.set_byte(launcher::system_field::enter_key_name_length + i,
               a.byte(launcher::area::enter_key_name_length + i));
  b.set_colour_range(a.initial_colour_range());
  b.set_session_ready(a.initial_session_ready());
}

}  // namespace shell
