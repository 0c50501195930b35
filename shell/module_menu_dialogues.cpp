// The module menu's dialogues in their plainest form: every choice returns
// to the menu and Run Queue goes straight on, apart from the presence of
// the external programs of 59 and 91, without which neither can start.
#include "shell/module_menu_dialogues.h"

#include <cctype>

#include "shell/module_menu.h"

namespace shell {

namespace {

bool program_file_opens(ModuleMenu& menu, const std::string& file) {
  plat::Runtime& rt = menu.rt();
  return rt.trap([&] {
           rt.open(1, file, plat::FileMode::input);
           rt.close(1);
         }) == 0;
}

}  // namespace

MenuRedraw change_or_exit_system(ModuleMenu& menu) {
  (void)menu;
  return MenuRedraw::none;
}

MenuRedraw enter_company_and_dates(ModuleMenu& menu) {
  (void)menu;
  return MenuRedraw::none;
}

MenuRedraw change_menu_by_disk(ModuleMenu& menu) {
  (void)menu;
  return MenuRedraw::none;
}

MenuRedraw choose_print_destination(ModuleMenu& menu) {
  (void)menu;
  return MenuRedraw::none;
}

RunQueueCheck run_queue_checks(ModuleMenu& menu) {
  const int first = command_number_of(menu.queue().entries().front().text);
  const std::string drive = menu.ctx().program_prefix.substr(0, 2);
  if (first == 59 && !program_file_opens(menu, drive + "C99TAB.EXE")) {
    menu.queue().erase();
    return RunQueueCheck{false, MenuRedraw::screen};
  }
  if (first == 91 && !program_file_opens(menu, drive + "KIVO.EXE")) {
    menu.show_notice("KIVO Not Available On Program Drive");
    menu.queue().erase();
    return RunQueueCheck{false, MenuRedraw::screen};
  }
  return RunQueueCheck{};
}

bool password_accepted(ModuleMenu& menu) {
  (void)menu;
  return true;
}

std::optional<std::string> valid_date(ModuleMenu& menu, std::string_view typed) {
  (void)menu;
  // "MM/DD/YY" with a month 1..12 and a day 1..31.
  if (typed.size() != 8 || typed[2] != '/' || typed[5] != '/') return std::nullopt;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (!std::isdigit(static_cast<unsigned char>(typed[i]))) return std::nullopt;
  const int month = (typed[0] - '0') * 10 + (typed[1] - '0');
  const int day = (typed[3] - '0') * 10 + (typed[4] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return std::string(typed);
}

}  // namespace shell
