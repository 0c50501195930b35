// C00INIT, the start-up program: the first program the launcher runs. It
// fills the system block from the launcher area, the drive configuration and
// the saved screen configuration, shows the start-up screen with the maker's
// logo and hands over to the master menu. Called by the master menu for a
// change of the drive configuration, it runs the drive-configuration
// dialogue instead and hands straight back to the master menu.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/field_editor.h"
#include "common/module_program.h"
#include "launcher/launcher_area.h"
#include "shell/drive_config.h"

namespace shell {

// The start-up program's own version, shown on the start-up screen.
inline constexpr std::string_view startup_version = "C.13";
inline constexpr std::string_view startup_version_date = "02/13/86";

// The fourteen rows of the start-up screen, 34 characters each: the maker's
// name in block letters (lower-half blocks, code 220), the company line and
// the version line.
std::array<std::string, 14> logo_rows();

// Screen settings when none are saved or the display is monochrome: 80
// columns (40 on video modes 0 and 1), colours by video mode.
struct StartupScreen {
  std::array<int, 5> colours{};
  int width = 80;
  int video_mode = 3;
};
StartupScreen default_startup_screen(int video_mode);

class StartupProgram : public common::ModuleProgram {
 public:
  StartupProgram() : ModuleProgram("C00INIT") {}

 protected:
  void main() override;

 private:
  launcher::LauncherArea area();
  // Reads the video mode again while it is not a text mode.
  int text_video_mode(int mode);
  // Reads a whole number typed at the keyboard after `prompt`, as the
  // run-time's numeric input does; anything else asks again.
  int input_number(std::string_view prompt);
  StartupScreen screen_settings(int video_mode);
  void draw_logo(const StartupScreen& s);
  void fill_system_block(const DriveConfig& config, const StartupScreen& s);
  void use_screen_values(const StartupScreen& s);

  std::string prefix_;
  char program_drive_ = 'A';
  std::optional<common::FieldEditor> editor_;
};

}  // namespace shell
