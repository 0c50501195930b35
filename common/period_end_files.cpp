/*
 * Brings a company's files back to a settled state after a period-end roll, whether its file swap
 * finished or stopped halfway. The state is judged from the status files alone: a stopped swap is
 * undone from the backup names, and then leftover backup and rolled files are deleted in either
 * case.
 */
#include "common/period_end_files.h"

#include <iterator>

#include "common/record_access.h"

namespace common {
namespace {

bool file_exists(plat::Runtime& rt, const std::string& name) { return !rt.find(name).empty(); }

void remove_if_there(plat::Runtime& rt, const std::string& name) {
  if (file_exists(rt, name)) rt.kill(name);
}

// The company's own ".S" missing while the backup's exists means the swap stopped; if both are
// missing, nothing is restored.
bool swap_stopped(plat::Runtime& rt, const PeriodEndNames& names) {
  return !file_exists(rt, company_file(names.company, ".S")) &&
         file_exists(rt, company_file(names.backup, ".S"));
}

}  // namespace

PeriodEndNames period_end_names(std::string_view data_drive, std::string_view code) {
  const std::string drive(data_drive);
  const std::string c(code);
  return PeriodEndNames{drive + "I-" + c, drive + "I!" + c, drive + "I#" + c};
}

void settle_period_end_files(plat::Runtime& rt, const PeriodEndNames& names) {
  if (swap_stopped(rt, names)) {
    // Every file moved aside comes back, replacing any rolled copy already
    // moved in; the status file last, as it marks the swap unfinished.
    for (auto ext = std::rbegin(replaced_extensions); ext != std::rend(replaced_extensions); ++ext) {
      const std::string old_file = company_file(names.backup, *ext);
      // No backup under this extension means there is nothing to bring back, so the company's own
      // file must stay. This also lets an interrupted restore be run again.
      if (!file_exists(rt, old_file)) continue;
      const std::string own = company_file(names.company, *ext);
      remove_if_there(rt, own);
      rt.rename(old_file, own);
    }
  }
  for (std::string_view ext : replaced_extensions) remove_if_there(rt, company_file(names.backup, ext));
  for (std::string_view ext : rolled_extensions) remove_if_there(rt, company_file(names.rolled, ext));
}

bool repair_stopped_roll(plat::Runtime& rt, std::string_view data_drive, std::string_view code) {
  if (data_drive.empty() || code.empty()) return false;
  const PeriodEndNames names = period_end_names(data_drive, code);
  bool stopped = false;
  // Errors end here instead of reaching the caller. `stopped` is set before settling starts, so
  // true means a stopped swap was found.
  rt.trap([&] {
    stopped = swap_stopped(rt, names);
    if (stopped) settle_period_end_files(rt, names);
  });
  return stopped;
}

}  // namespace common
