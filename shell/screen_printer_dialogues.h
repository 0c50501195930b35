// The screen and printer configuration screens that menu choice 6 leads
// into. Both can first load the settings saved on the program disk
// (C99CPCNF.ZEB) and end by offering to save theirs there, leaving the
// file's other group as it was. Printer settings take effect in the session
// block as each one is edited; screen settings once they are confirmed.
#pragma once

#include <functional>
#include <string>

namespace shell {

class ModuleMenu;
struct ScreenSettings;

// Where the dialogue leaves the user.
enum class ConfigOutcome { back_to_destination, to_menu };

ConfigOutcome screen_configuration_dialogue(ModuleMenu& menu);
ConfigOutcome printer_configuration_dialogue(ModuleMenu& menu);

// ---- shared by both screens ----

// "Retrieve <what> configuration" / "from program disk (Y/N) ? " on rows 12
// and 13 with the proposal "N".
enum class RetrieveAnswer { yes, no, back };
RetrieveAnswer ask_retrieve(ModuleMenu& menu, const std::string& what);

// The save question on rows 23 and 24 from `column`; on "Y" `save` runs
// under a local trap and a failure is reported and asked again. False when
// the user stepped back to the OK question.
bool ask_save(ModuleMenu& menu, int column, const std::function<void()>& save);

// The screen values in use, as the file's screen group holds them: the
// context's five colours, its width, and the display mode its video mode
// gives (2, black and white, for modes 0 and 2).
ScreenSettings current_screen_settings(ModuleMenu& menu);

// Makes `settings` the screen of the session: the video mode (3 for 80
// columns, 1 for 40, one lower while the display is black and white), the
// system block's screen bytes and the session's copies, the launcher's
// video-mode service, and the program's own context.
void apply_screen_settings(ModuleMenu& menu, const ScreenSettings& settings);

// The highest colour number the screen configuration offers: 7 when the
// system block's colour range is 1, else 15.
int highest_colour(ModuleMenu& menu);
// A colour the configuration accepts: 1 to the highest, never 8.
bool colour_allowed(int colour, int highest);

}  // namespace shell
