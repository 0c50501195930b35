// Menu choice 4: the data drive, the company code, the password and the two
// dates of the session, edited in place on the menu's panel. Each field is
// checked as it is left; a refused value stays in its field with its
// message. The password's characters are echoed as "X" and kept only in
// their stored form.
#pragma once

#include <string_view>

#include "shell/module_menu_dialogues.h"

namespace shell {

class ModuleMenu;

// Runs the five fields from the data drive on; back at the command prompt
// the panel is drawn again.
MenuRedraw company_and_dates_dialogue(ModuleMenu& menu);

// The stored form of the entered password after `typed` was entered over
// `entered`: position p (1..typed length) takes the stored form of the
// typed character in capitals; later positions keep what they held.
std::string password_after_typing(std::string_view entered, std::string_view typed);

}  // namespace shell
