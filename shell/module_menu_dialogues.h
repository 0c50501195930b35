// The module menu's dialogues beyond the command queue: menu choice 3
// (change or exit the system), choice 4 (data drive, company code, password
// and dates), choice 5 on a diskette system (the other menu's program disk),
// choice 6 (print destination, screen and printer configuration) and the
// checks Run Queue makes before it writes the queue.
//
// The menu calls these at the places named below and acts on what they
// return; each works on the menu through ModuleMenu's public part (queue,
// working values, editor, drawing). module_menu_dialogues.cpp holds their
// bodies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

class ModuleMenu;

// What the menu shows after a dialogue.
enum class MenuRedraw {
  none,    // back to the command prompt as it stands
  panel,   // the panel rows and the queue line again
  screen,  // the whole main screen again
};

// Choice 3: may hand over to the master menu, the start-up program or end
// the session (never returning); otherwise back to the menu.
MenuRedraw change_or_exit_system(ModuleMenu& menu);
// Choice 4: the five fields of the panel.
MenuRedraw enter_company_and_dates(ModuleMenu& menu);
// Choice 5 when the program drive is removable (a fixed disk only switches
// between the two menus, in the menu itself).
MenuRedraw change_menu_by_disk(ModuleMenu& menu);
// Choice 6.
MenuRedraw choose_print_destination(ModuleMenu& menu);

// Step 2 of Run Queue: the data disk, the company data, the dates, the
// presence of the external program of 59 and 91, the print confirmation,
// the company configuration and the numbers the commands need. A refusal
// has shown its message and says how the menu goes on; it may also have
// emptied or replaced the pending queue. Command 91, once found, is handed
// over here and never comes back.
struct RunQueueCheck {
  bool go_on = true;
  MenuRedraw redraw = MenuRedraw::screen;
};
RunQueueCheck run_queue_checks(ModuleMenu& menu);

// Step 7 of Run Queue, after the queue was written: the company's password
// against the entered one. False when refused (the message was shown).
bool password_accepted(ModuleMenu& menu);

// The date rule of the date fields (also the today's-date prompt of the
// schedules' sub-menu): the date as "MM/DD/YY", or none when the text is no
// valid date.
std::optional<std::string> valid_date(ModuleMenu& menu, std::string_view typed);

}  // namespace shell
