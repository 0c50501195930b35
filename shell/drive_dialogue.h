// The drive-configuration dialogue of the start-up program: the user names
// the number of drives, each drive's letter and whether it is removable or a
// fixed disk, and confirms; the drive table of the system block and the
// drive configuration file are then written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/context.h"
#include "common/field_editor.h"
#include "common/screen.h"
#include "platform/runtime.h"
#include "shell/drive_config.h"

namespace shell {

inline constexpr int max_dialogue_drives = 12;
inline constexpr char unchosen_letter = '?';

// One position of the dialogue's list.
struct DriveSlot {
  char letter = unchosen_letter;
  uint8_t type = drive_code_none;  // 0 not chosen, 1 removable, 2 fixed
  bool operator==(const DriveSlot&) const = default;
};

// The configured drives in alphabetical order, the program drive moved to
// the first position (it changes places with the first entry) when listed.
std::vector<DriveSlot> drive_list(const std::array<uint8_t, 26>& codes, char program_drive);

// What the dialogue proposes when no drive is configured: on machine type
// 253 the program drive alone, removable; on 254 A removable and C fixed;
// otherwise the program drive (removable for A and B, fixed from C on) and
// one diskette drive, B beside A, else A.
std::array<uint8_t, 26> proposed_drive_codes(uint8_t machine_type, char program_drive);

// The name of a type as the dialogue shows it.
std::string drive_type_name(uint8_t type);

class DriveDialogue {
 public:
  DriveDialogue(plat::Runtime& rt, common::SharedContext& ctx, common::Screen& screen,
                common::FieldEditor& editor, std::string program_prefix, char program_drive);

  // Runs the dialogue on `config` (the file as read) until the user confirms
  // and the file is written; the system block's drive count, drive table and
  // program drive type then hold the new configuration.
  void run(DriveConfig& config, uint8_t machine_type);

 private:
  enum class Step { search, type, letter, count, confirm, done };

  void draw_screen(const std::string& identification);
  void draw_count();
  void draw_list();
  void draw_letter(int i);
  void draw_type(int i);
  int prompt_row() const { return int(slots_.size()) + 12; }
  void show_prompt(std::string_view text);

  Step search();
  Step edit_type(int i);
  Step edit_letter(int i);
  Step edit_count();
  Step confirm(DriveConfig& config);
  bool save(DriveConfig& config);

  plat::Runtime& rt_;
  common::SharedContext& ctx_;
  common::Screen& screen_;
  common::FieldEditor& editor_;
  std::string prefix_;
  char program_drive_;
  std::vector<DriveSlot> slots_;
  int position_ = 0;  // 0-based position being edited
};

}  // namespace shell
