// Leaving the module and changing program disks: menu choice 3 (the master
// menu when its program is on the program drive, else the Change/Exit
// screen: exit to DOS, the drive configuration, another system), menu
// choice 5 on a diskette system (the other menu's program disk), and the
// presence of the external programs that commands 59 (C99TAB, the external
// ledgers) and 91 (the sibling package KIVO) run.
#pragma once

#include "shell/module_menu_dialogues.h"

namespace shell {

class ModuleMenu;

// Choice 3. Hands over to the master menu, the start-up program or ends the
// session (never returning then); otherwise back to the menu.
MenuRedraw change_or_exit_dialogue(ModuleMenu& menu);

// Choice 5 when the program drive is removable.
MenuRedraw change_menu_by_disk_dialogue(ModuleMenu& menu);

// The presence test of Run Queue for 59 and 91. For 91 a found package is
// handed over to at once. True only for 59 found (the menu then chains to
// C99TAB on the drive set with set_external_ledger_prefix); otherwise the
// pending queue has been emptied, and for 91 not found on a diskette system
// choice 3 has been offered.
bool external_program_ready(ModuleMenu& menu, int command);

}  // namespace shell
