// The files of an End-of-Period or End-of-Year roll beside the company's
// own, and the repair of a roll that was stopped half-way.
//
// A roll writes its copies under "I!" + code, then swaps them in by
// renames, the old files lying under "I#" + code until the swap is
// through. The status file is the first to leave and the last to come back,
// so a company whose status file is missing while its old copy lies aside
// is one whose swap did not finish. Such a company cannot be opened at all
// (every program reads its status file first), so the repair runs wherever
// a company is started: the module menu and the queue runner, as well as
// the roll itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace common {

// The names of one roll, each a prefix to which the extensions are added.
struct PeriodEndNames {
  std::string company;  // data drive + "I-" + code: the company's own files
  std::string rolled;   // data drive + "I!" + code: the rolled copies, until swapped in
  std::string backup;   // data drive + "I#" + code: the old files during the swap
};
PeriodEndNames period_end_names(std::string_view data_drive, std::string_view code);

// The company files a roll replaces, in the order they are moved aside: the
// status file first. The daily invoice file has no rolled copy: it goes.
inline constexpr std::string_view replaced_extensions[] = {".S", ".L", ".INV", ".M", ".J", ".VO"};
// The rolled copies in the order they are moved in: the status file last,
// which completes the roll.
inline constexpr std::string_view rolled_extensions[] = {".J", ".M", ".INV", ".L", ".S"};

// Puts right what an earlier roll left: a swap that did not finish is
// undone (the old files come back, the status file last, so that a repair
// stopped in its turn is taken up again by the next one), then every
// backup and rolled copy is removed.
void settle_period_end_files(plat::Runtime& rt, const PeriodEndNames& names);

// The same for the company of a session, where a failure (a drive not
// ready, a write-protected disk) is left for the program that opens the
// company to report. True when a stopped roll was undone.
bool repair_stopped_roll(plat::Runtime& rt, std::string_view data_drive, std::string_view code);

}  // namespace common
