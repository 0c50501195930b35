/*
 * Lets the user edit a list of drive slots on the screen, then stores it in the configuration, the
 * system block and the file. run() fills slots_ from the stored codes, or from a proposal when
 * there are none, and loops over steps that each return the next one. position_ names the slot for
 * the type and letter steps, so a step sets it before leading to either. The confirmation is
 * reached only through search(), once no slot lacks a letter or type.
 */
#include "shell/drive_dialogue.h"

#include <algorithm>

#include "launcher/system_block.h"
#include "platform/numbers.h"

namespace shell {

namespace {

constexpr uint8_t machine_single_drive = 253;
constexpr uint8_t machine_diskette_and_fixed = 254;

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

}  // namespace

std::vector<DriveSlot> drive_list(const std::array<uint8_t, 26>& codes, char program_drive) {
  // Entries beyond max_dialogue_drives are left out; since the codes are read from A on, those are
  // the highest letters.
  std::vector<DriveSlot> list;
  for (int i = 0; i < 26 && int(list.size()) < max_dialogue_drives; ++i)
    if (codes[size_t(i)] != drive_code_none) list.push_back({char('A' + i), codes[size_t(i)]});
  const auto at =
      std::find_if(list.begin(), list.end(), [&](const DriveSlot& s) { return s.letter == program_drive; });
  // An exchange, not a shift: A, C, D with program drive D becomes D, C, A. A program drive
  // without a code leaves the list alphabetical.
  if (at != list.end()) std::iter_swap(list.begin(), at);
  return list;
}

std::array<uint8_t, 26> proposed_drive_codes(uint8_t machine_type, char program_drive) {
  std::array<uint8_t, 26> codes{};
  const auto set = [&codes](char letter, uint8_t code) { codes[size_t(letter - 'A')] = code; };
  if (machine_type == machine_diskette_and_fixed) {
    set('A', drive_code_removable);
    set('C', drive_code_fixed);
    return codes;
  }
  // A program drive that is no letter counts as A. In the general case program drive D gives D
  // fixed and A removable, and program drive A gives A and B, both removable.
  const char p = upper(program_drive) >= 'A' && upper(program_drive) <= 'Z' ? upper(program_drive) : 'A';
  set(p, p >= 'C' ? drive_code_fixed : drive_code_removable);
  if (machine_type == machine_single_drive) {
    // Starts again from an empty table because p may just have been entered as fixed: with program
    // drive C the result is C removable and nothing else.
    codes = {};
    set(p, drive_code_removable);
    return codes;
  }
  set(p == 'A' ? 'B' : 'A', drive_code_removable);
  return codes;
}

// The first character doubles as the answer in the edit field (R, F or ?), and the trailing blanks
// make a name long enough to cover the 14 characters of the '?' text it replaces.
std::string drive_type_name(uint8_t type) {
  switch (type) {
    case drive_code_removable:
      return "Removable      ";
    case drive_code_fixed:
      return "Fixed           ";
    default:
      return "? ('R' or 'F')";
  }
}

DriveDialogue::DriveDialogue(plat::Runtime& rt, common::SharedContext& ctx, common::Screen& screen,
                             common::FieldEditor& editor, std::string program_prefix, char program_drive)
    : rt_(rt),
      ctx_(ctx),
      screen_(screen),
      editor_(editor),
      prefix_(std::move(program_prefix)),
      program_drive_(program_drive) {}

void DriveDialogue::run(DriveConfig& config, uint8_t machine_type) {
  const auto codes = config.configured_count() == 0 ? proposed_drive_codes(machine_type, program_drive_)
                                                    : config.drive_codes;
  slots_ = drive_list(codes, program_drive_);
  draw_screen(config.identification_line);
  // Beginning with the search takes a complete list straight to the confirmation.
  Step step = Step::search;
  while (step != Step::done) {
    switch (step) {
      case Step::search:
        step = search();
        break;
      case Step::type:
        step = edit_type(position_);
        break;
      case Step::letter:
        step = edit_letter(position_);
        break;
      case Step::count:
        step = edit_count();
        break;
      case Step::confirm:
        step = confirm(config);
        break;
      case Step::done:
        break;
    }
  }
}

// ---- drawing ----

void DriveDialogue::draw_screen(const std::string& identification) {
  const int centre = ctx_.centre_column;
  screen_.clear_screen();
  screen_.colour_heading();
  screen_.locate(0, 0);
  screen_.print_centred(identification);
  screen_.colour_inverse();
  screen_.print_at(1, centre - 12, " Drive  Configuration ");
  screen_.colour_normal();
  screen_.print_at(5, centre - 15, "Specify the number and types");
  screen_.print_at(6, centre - 15, "of disk  drives you  want to");
  screen_.print_at(7, centre - 15, "use with your ZEB System.");
  draw_count();
  draw_list();
}

void DriveDialogue::draw_count() {
  screen_.colour_normal();
  screen_.locate_clear_line(9, ctx_.centre_column - 15);
  screen_.print("Number of Drives: ");
  screen_.colour_field();
  screen_.print(plat::number_text_single(float(slots_.size())));
  screen_.colour_normal();
}

void DriveDialogue::draw_list() {
  screen_.locate_clear_lines(10, 0, 14);
  for (int i = 0; i < int(slots_.size()); ++i) {
    screen_.colour_normal();
    screen_.print_at(11 + i, ctx_.centre_column - 15, "Drive  ");
    draw_letter(i);
    draw_type(i);
  }
  screen_.colour_normal();
}

void DriveDialogue::draw_letter(int i) {
  const DriveSlot& slot = slots_[size_t(i)];
  if (slot.letter == program_drive_)
    screen_.colour_normal();
  else
    screen_.colour_field();
  screen_.print_at(11 + i, ctx_.centre_column - 8, std::string(1, slot.letter));
  screen_.colour_normal();
  screen_.print("    ");
}

void DriveDialogue::draw_type(int i) {
  const std::string name = drive_type_name(slots_[size_t(i)].type);
  screen_.colour_field();
  screen_.print_at(11 + i, ctx_.centre_column - 3, name.substr(0, 1));
  screen_.colour_normal();
  screen_.print(name.substr(1));
}

void DriveDialogue::show_prompt(std::string_view text) {
  screen_.colour_normal();
  screen_.locate_clear_line(prompt_row(), 0);
  screen_.print_at(prompt_row(), ctx_.centre_column - 18, text);
}

// ---- the steps ----

DriveDialogue::Step DriveDialogue::search() {
  for (int i = 0; i < int(slots_.size()); ++i) {
    const DriveSlot& slot = slots_[size_t(i)];
    if (slot.type == drive_code_none || slot.letter == unchosen_letter) {
      position_ = i;
      // A slot added by a larger count lacks both letter and type; the letter is asked for first,
      // and edit_letter() then leads on to the type.
      return slot.letter == unchosen_letter ? Step::letter : Step::type;
    }
  }
  return Step::confirm;
}

DriveDialogue::Step DriveDialogue::edit_type(int i) {
  DriveSlot& slot = slots_[size_t(i)];
  for (;;) {
    show_prompt("Enter 'R' (Removable) or 'F' (Fixed)");
    common::Field field;
    field.row = 11 + i;
    field.column = ctx_.centre_column - 3;
    field.length = 1;
    field.default_text = drive_type_name(slot.type).substr(0, 1);
    const int exit = editor_.input_text_field(field);
    // Going back redraws the stored type over whatever was typed. For slot 0 the letter step
    // passes straight on to the number of drives.
    if (exit == common::field_exit::back) {
      draw_type(i);
      position_ = i;
      return Step::letter;
    }
    bool taken = false;
    // Enter alone keeps the present type, but only when there is one; on a new slot it brings the
    // message.
    if (exit == common::field_exit::empty_enter && slot.type != drive_code_none) {
      taken = true;
    } else if (exit == common::field_exit::accepted) {
      const std::string answer = common::upper_case_answer(editor_.field_text());
      if (answer == "R") slot.type = drive_code_removable;
      if (answer == "F") slot.type = drive_code_fixed;
      taken = answer == "R" || answer == "F";
    }
    if (!taken) {
      screen_.show_error_message("Please Enter 'R' or 'F'");
      continue;
    }
    draw_type(i);
    // Works forward through the slots, letter then type. After the last one, search() looks for
    // gaps that are left before the confirmation can come.
    if (i + 1 < int(slots_.size())) {
      position_ = i + 1;
      return Step::letter;
    }
    return Step::search;
  }
}

DriveDialogue::Step DriveDialogue::edit_letter(int i) {
  // The first position is never edited here: its letter goes with the
  // number of drives.
  if (i == 0) return Step::count;
  DriveSlot& slot = slots_[size_t(i)];
  for (;;) {
    show_prompt("   Enter Drive Letter ");
    common::Field field;
    field.row = 11 + i;
    field.column = ctx_.centre_column - 8;
    field.length = 1;
    field.default_text = std::string(1, slot.letter);
    const int exit = editor_.input_text_field(field);
    if (exit == common::field_exit::back) {
      draw_letter(i);
      position_ = i - 1;
      return Step::type;
    }
    // Keeping the letter needs no check for duplicates, since the chosen letters in the list
    // already differ from each other.
    if (exit == common::field_exit::empty_enter && slot.letter != unchosen_letter) break;
    const std::string answer = exit == common::field_exit::accepted
                                   ? common::upper_case_answer(editor_.field_text())
                                   : std::string();
    // An answer that is not exactly one character becomes the null character, which fails the
    // range test below, as do the exits that gave no answer.
    const char letter = answer.size() == 1 ? answer[0] : '\0';
    if (letter < 'A' || letter > 'Z') {
      screen_.show_error_message("Please Enter a Letter");
      continue;
    }
    bool held = false;
    for (int k = 0; k < int(slots_.size()); ++k)
      if (k != i && slots_[size_t(k)].letter == letter) held = true;
    if (held) {
      screen_.show_error_message("Cannot Enter Same Drive Twice");
      continue;
    }
    slot.letter = letter;
    break;
  }
  draw_letter(i);
  position_ = i;
  return Step::type;
}

DriveDialogue::Step DriveDialogue::edit_count() {
  for (;;) {
    show_prompt("   Enter Number of Disk(ette) Drives");
    common::Field field;
    field.row = 9;
    field.column = ctx_.centre_column + 4;
    field.length = 2;
    field.default_text = std::to_string(slots_.size());
    const int exit = editor_.input_digits_field(field);
    if (exit == common::field_exit::empty_enter) {
      position_ = 0;
      return Step::type;
    }
    if (exit == common::field_exit::back) {
      draw_count();
      draw_list();
      return Step::search;
    }
    const double n = editor_.field_value();
    // The range is tested before the conversion to size_t below; confirm() relies on at least one
    // slot when it goes back to the last one.
    if (exit != common::field_exit::accepted || n < 1 || n > max_dialogue_drives) {
      screen_.show_error_message("Invalid Number of Drives");
      continue;
    }
    // Keeps the slots in front and cuts or adds at the end. Going from 2 to 4 adds slots 2 and 3
    // with '?' and no type, so the search goes to the letter of slot 2.
    slots_.resize(size_t(n));
    draw_count();
    draw_list();
    return Step::search;
  }
}

DriveDialogue::Step DriveDialogue::confirm(DriveConfig& config) {
  const int centre = ctx_.centre_column;
  for (;;) {
    screen_.colour_normal();
    screen_.locate_clear_line(prompt_row(), 0);
    screen_.print_at(prompt_row(), centre - 15, "Drive Configuration OK? (Y/N)  ");
    common::Field field;
    field.row = prompt_row();
    field.column = centre + 15;
    field.default_text = "Y";
    const int exit = editor_.input_yes_no_field(field);
    const std::string answer = editor_.field_text();
    // Refusing or going back leads to the last slot's type, from where going back step by step
    // reaches the earlier fields.
    if (exit == common::field_exit::back || (exit == common::field_exit::accepted && answer == "N")) {
      position_ = int(slots_.size()) - 1;
      return Step::type;
    }
    if ((exit == common::field_exit::accepted || exit == common::field_exit::empty_enter) && answer == "Y") {
      // A save that fails on a write-protected disk asks again, so the user can change the disk
      // and answer once more.
      if (save(config)) return Step::done;
    }
  }
}

bool DriveDialogue::save(DriveConfig& config) {
  screen_.show_one_moment(ctx_.message_row);
  // Emptied first so that drives taken out of the list do not survive from the configuration as
  // read.
  config.drive_codes = {};
  for (const DriveSlot& slot : slots_) config.set_code(slot.letter, slot.type);
  const launcher::SystemBlock block = common::system_block(rt_, ctx_);
  block.set_drive_count(uint8_t(config.configured_count()));
  // All 26 letters are copied, zeros included, which clears old entries from the block's table.
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    block.set_drive_type(letter, launcher::DriveType(config.code(letter)));

  const int error = rt_.trap([&] { write_drive_config(rt_, prefix_, config); });
  rt_.trap([&] { rt_.close_all(); });
  if (error == plat::err::permission_denied) {
    screen_.show_error_message("Start-up " + ctx_.media_word + " Write Protected");
    return false;
  }
  if (error != 0) throw plat::RuntimeError(rt_.last_error());

  // The program drive's type from the new table; a table that leaves the
  // program drive out keeps the rule of the start: diskette for A and B,
  // fixed disk from C on.
  uint8_t type = config.code(program_drive_);
  if (type == drive_code_none) {
    type = program_drive_ == 'A' || program_drive_ == 'B' ? drive_code_removable : drive_code_fixed;
    // Entered after the write and in the block alone: the file and the drive count stay without
    // the program drive.
    block.set_drive_type(program_drive_, launcher::DriveType(type));
  }
  block.set_program_drive_type(type);
  return true;
}

}  // namespace shell
