// The checks the module menu makes on Run Queue before it hands the queue
// to the queue runner, in their order:
//
//   1. the data disk takes a write (a scratch file "XYZ" made and erased),
//      for the commands that write to it;
//   2. the company's configuration file is there;
//   3. the company's data is of the current version (else the conversion
//      screen, which can queue Convert Data Disk alone);
//   4. the as-of date is set when a command needs it;
//   5. the external program of 59 or 91 is present, and the print
//      destination is confirmed when a printing command waits;
//   6. the company configuration is complete;
//   7. the customer, vendor and item numbers the commands need exist;
//
// and, as the last step of Run Queue, the password gate. Create Company
// (71) skips them all and the sibling package (91) the data-disk and company
// steps. A refusal returns to the menu with its message; a refused queue
// that holds a command that runs alone is emptied, so that the prompt can
// take other commands at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/module_menu_dialogues.h"

namespace common {
struct CompanyConfig;
class StatusFile;
}  // namespace common

namespace shell {

class ModuleMenu;

// Steps 1 to 7; for a queue of 59, which the menu starts without writing it,
// also the password gate.
RunQueueCheck check_run_queue(ModuleMenu& menu);

// The password gate: true when the company has no password or the entered
// one is its password, and for a queue that starts with 71 or 99 (a new
// company, and old data, have none to ask). A refusal shows "Invalid
// Password".
bool password_gate(ModuleMenu& menu);

// ---- the rules, for the checks and their tests ----

// Commands that write to the data disk: 11 to 14, 31 to 33, 41, 72, 74.
bool writes_to_data_disk(int command);
// Commands that need the as-of date: below 71, except 41 and 51.
bool needs_as_of_date(int command);
// The printing commands: 11 to 13, 21 to 26, 31 to 38, 61 to 63, 73.
bool is_printing_command(int command);

// Configuration numbers that must not be 0: 0 to 4, 6, 8, 9, 11 and, for
// every department, its cost-of-sales, shrink and overage accounts.
bool configuration_complete(const common::CompanyConfig& config);
// Line 1 without its separator, or an item index capacity other than 8000.
bool older_version_data(const common::CompanyConfig& config, const common::StatusFile& status);

// The commands of a queue that cannot run because the items, customers or
// vendors they need are missing: each as its listing line, entry text +
// " - " + "Enter " or "Print " + what it works on ("13 - Enter Invoice
// Register").
std::vector<std::string> inconsistent_commands(const std::vector<std::string>& entry_texts,
                                               const common::StatusFile& status);

}  // namespace shell
