// Where the module's reports go: menu choice 6 (the screen, the printer the
// configuration names, or the report file on the data disk, each leading on
// into its configuration screen), the hidden access code of choice 6 that
// switches the session's error trapping, and the confirmation Run Queue
// asks for before a queue with a printing command runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/module_menu_dialogues.h"

namespace shell {

class ModuleMenu;

// Menu choice 6.
MenuRedraw print_destination_dialogue(ModuleMenu& menu);

// The access code is a setting of the installation, kept on the program
// drive in prefix + "03ACODE.ZEB" (its first line). Without the file no text
// switches the error trapping.
inline constexpr std::string_view access_code_file_name = "03ACODE.ZEB";
// The code an installation is shipped with.
inline constexpr std::string_view shipped_access_code = "57,61,80";
std::optional<std::string> read_access_code(ModuleMenu& menu);

// The print confirmation of Run Queue. With the report file as destination,
// an existing report file is kept and appended to, or erased on "GO".
enum class PrintConfirmation { go_on, back_to_menu };
PrintConfirmation confirm_print_destination(ModuleMenu& menu);

}  // namespace shell
