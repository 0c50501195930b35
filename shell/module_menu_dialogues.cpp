// The module menu's dialogues: each hook hands over to the dialogue that
// carries it out (change_system.h, company_dialogue.h, print_destination.h,
// run_queue_checks.h, date_rule.h).
#include "shell/module_menu_dialogues.h"

#include "shell/change_system.h"
#include "shell/company_dialogue.h"
#include "shell/date_rule.h"
#include "shell/module_menu.h"
#include "shell/print_destination.h"
#include "shell/run_queue_checks.h"

namespace shell {

MenuRedraw change_or_exit_system(ModuleMenu& menu) { return change_or_exit_dialogue(menu); }

MenuRedraw enter_company_and_dates(ModuleMenu& menu) { return company_and_dates_dialogue(menu); }

MenuRedraw change_menu_by_disk(ModuleMenu& menu) { return change_menu_by_disk_dialogue(menu); }

MenuRedraw choose_print_destination(ModuleMenu& menu) { return print_destination_dialogue(menu); }

RunQueueCheck run_queue_checks(ModuleMenu& menu) { return check_run_queue(menu); }

bool password_accepted(ModuleMenu& menu) { return password_gate(menu); }

std::optional<std::string> valid_date(ModuleMenu& menu, std::string_view typed) {
  return checked_session_date(menu.rt(), typed);
}

}  // namespace shell
