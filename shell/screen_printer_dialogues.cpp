// The parts both configuration screens share, and the screen configuration.
#include "shell/screen_printer_dialogues.h"

#include <array>
#include <string>

#include "common/field_editor.h"
#include "common/screen.h"
#include "launcher/services.h"
#include "shell/menu_screen_parts.h"
#include "shell/module_menu.h"
#include "shell/screen_printer_config.h"

namespace shell {

namespace {

namespace field_exit = common::field_exit;

constexpr int write_protected = 70;
// highest_colour() turns this range into a limit of 7; any other value gives 15.
constexpr int colour_range_narrow = 1;
// Must agree with colour_ok in the configuration file's code, or a colour accepted here would make
// the saved group read as missing.
constexpr int excluded_colour = 8;
constexpr char full_block = '\xDB';

std::string bare_number(int n) { return std::to_string(n); }

// ---------------------------------------------------------------------------
// The screen configuration

// The four colour fields in screen order: the heading, the normal text
// (labelled "Background"), the field colour ("Foreground") and the inverse,
// with their places in ScreenSettings::colours.
struct ColourLine {
  std::string_view label;
  // Index 3, the background colour, has no line here, so the screen never edits it; it keeps its
  // current or retrieved value.
  size_t colour_index;
};
constexpr std::array<ColourLine, 4> colour_lines{{
    {"Heading    ", 1},
    {"Background ", 0},
    {"Foreground ", 2},
    {"Inverse    ", 4},
}};
constexpr size_t background_index = 3;
// The four colour fields take rows 13 to 16, one for each entry of colour_lines.
constexpr int first_colour_row = 13;
constexpr int mode_row = 18;
constexpr int ok_row = 21;
// Fields 0 to 3 are the colours and 4 is the mode; edit() uses -1 for the OK question.
constexpr int mode_field = int(colour_lines.size());  // the field after the colours

// Runs one pass of the screen dialogue: ask whether to retrieve, fill working_, then edit until
// the values are confirmed or the user backs out of the first field. Edits touch only working_;
// the running session changes through apply_screen_settings, after a retrieval or after
// confirmation.
class ScreenConfiguration {
 public:
  explicit ScreenConfiguration(ModuleMenu& menu)
      : menu_(menu), s_(menu.screen()), highest_(highest_colour(menu)) {}

  ConfigOutcome run() {
    const RetrieveAnswer answer = ask_retrieve(menu_, "screen");
    if (answer == RetrieveAnswer::back) return ConfigOutcome::back_to_destination;
    // The current settings are the starting point for a No and also when the disk holds no usable
    // group, so editing always begins with filled values.
    working_ = current_screen_settings(menu_);
    if (answer == RetrieveAnswer::yes) {
      const std::optional<ScreenSettings> saved =
          read_screen_group(menu_.rt(), menu_.ctx().program_prefix, highest_);
      if (saved) {
        // Taken at once, before the values are shown.
        apply_screen_settings(menu_, *saved);
        working_ = *saved;
      } else {
        s_.show_error_message("No Configuration on Disk");
      }
    }
    return edit();
  }

 private:
  // Read from the context on each call, because applying a retrieved configuration can change the
  // screen width before draw() runs.
  int centre() { return menu_.ctx().centre_column; }

  void draw() {
    draw_menu_title_rows(menu_);
    s_.colour_normal();
    print_centred_with_inverse(menu_, 2, "", " Screen Configuration ");
    s_.print_at(5, centre() - 12, "Screen Intensity/Colors");
    for (int colour = 1; colour <= highest_; ++colour) {
      if (colour == excluded_colour) continue;
      const bool first_row = colour < excluded_colour;
      const int row = first_row ? 7 : 10;
      // Samples stand three columns apart in two rows. With the centre at 40, colours 1 and 9
      // start at column 29 and colours 7 and 15 at column 47. When highest_ is 7, the loop ends
      // before the second row.
      const int column = centre() - 11 + 3 * (first_row ? colour - 1 : colour - excluded_colour - 1);
      s_.colour_normal();
      s_.print_at(row, column, bare_number(colour));
      s_.set_colour(colour, menu_.ctx().background_colour);
      s_.print_at(row + 1, column, std::string{' ', full_block, ' '});
    }
    s_.colour_normal();
    for (size_t i = 0; i < colour_lines.size(); ++i) {
      // The label must come first, since the text printed after it has no position of its own and
      // continues at the cursor. Label and text take 11 and 16 columns from centre - 15, which
      // ends one column short of the value at centre + 13.
      draw_colour_label(i);
      s_.colour_normal();
      s_.print("Intensity/Color:");
      show_colour_value(i);
    }
    s_.colour_normal();
    // The prompt is 25 characters long, so it ends just before the mode value at centre + 12.
    s_.print_at(mode_row, centre() + 12 - 25, " Mode (1=Color, 2=B/W) : ");
    show_mode_value();
  }

  // The label in the colour it names, as the working values have it.
  void draw_colour_label(size_t i) {
    const auto& c = working_.colours;
    const int background = c[background_index];
    const ColourLine& line = colour_lines[i];
    // The inverse entry is a background colour, so its label is shown with the two colours
    // exchanged.
    if (line.colour_index == 4) {
      s_.set_colour(background, c[4]);
    } else {
      s_.set_colour(c[line.colour_index], background);
    }
    s_.print_at(first_colour_row + int(i), centre() - 15, line.label);
    s_.colour_normal();
  }

  // The two blanks wipe what is left of a longer entry: after a refused "123", a kept 7 is printed
  // as "7  ".
  void show_colour_value(size_t i) {
    s_.colour_field();
    s_.print_at(first_colour_row + int(i), centre() + 13,
                bare_number(working_.colours[colour_lines[i].colour_index]) + "  ");
    s_.colour_normal();
  }

  void show_mode_value() {
    s_.colour_field();
    s_.print_at(mode_row, centre() + 12, bare_number(working_.display_mode));
    s_.colour_normal();
  }

  // The colour fields, the mode and the OK question; to_menu once the values
  // were confirmed (and saved or not).
  ConfigOutcome edit() {
    draw();
    // Starting at the question lets the user accept the shown values with a single Enter. Going
    // back from there leads to the mode, then up through the colours, and from the heading out of
    // the dialogue.
    int field = -1;  // -1: the OK question
    for (;;) {
      if (field < 0) {
        // Both answers leave the switch by `continue` or `return`; field -1 must not reach the
        // edit calls below, where it would become a huge index.
        switch (ok_question()) {
          case Ok::yes:
            // Saving comes before applying, so backing out of the save question returns to the OK
            // question with the session unchanged.
            if (!ask_save(menu_, centre() - 13,
                          [&] { save_screen_group(menu_.rt(), menu_.ctx().program_prefix, working_); })) {
              s_.locate_clear_to_bottom(23, 0);
              continue;
            }
            // Reached also when the user declined to save: the values then hold for the running
            // session only.
            apply_screen_settings(menu_, working_);
            return ConfigOutcome::to_menu;
          case Ok::no:
            // Removes the question while the fields are edited; ok_question prints it again.
            s_.locate_clear_line(ok_row, 0);
            field = mode_field;
            continue;
        }
      }
      const int exit = field == mode_field ? edit_mode() : edit_colour(size_t(field));
      if (exit == field_exit::back) {
        if (field == 0) return ConfigOutcome::back_to_destination;
        --field;
      } else if (exit == field_exit::accepted || exit == field_exit::empty_enter) {
        field = field == mode_field ? -1 : field + 1;
      }
    }
  }

  enum class Ok { yes, no };
  // Going back counts as No, which opens the fields for editing, and an empty Enter takes the
  // offered "Y". Other exits ask again.
  Ok ok_question() {
    for (;;) {
      s_.colour_normal();
      s_.print_at(ok_row, centre() - 7, "OK? (Y/N) ");
      const int exit = menu_.editor().show_and_edit_field(
          common::Field{ok_row, centre() + 3, common::FieldType::yes_no, 1, "Y"});
      if (exit == field_exit::back) return Ok::no;
      if (exit == field_exit::empty_enter) return Ok::yes;
      if (exit == field_exit::accepted) return menu_.editor().field_text() == "Y" ? Ok::yes : Ok::no;
    }
  }

  // Exit of the field; a refused value gives 0, so the field is asked again.
  int edit_colour(size_t i) {
    const int row = first_colour_row + int(i);
    // A reference into working_, so the assignment below stores the new colour, while a refused
    // value leaves the old one for show_colour_value to restore.
    int& colour = working_.colours[colour_lines[i].colour_index];
    const int exit = menu_.editor().show_and_edit_field(
        common::Field{row, centre() + 13, common::FieldType::digits, 3, bare_number(colour)});
    if (exit != field_exit::accepted) return exit;
    const int value = int(menu_.editor().field_value());
    if (!colour_allowed(value, highest_)) {
      s_.show_error_message("Invalid Intensity/Color");
      show_colour_value(i);
      return 0;
    }
    colour = value;
    show_colour_value(i);
    // Only this label needs repainting: the fields cannot change the background that the other
    // labels share.
    draw_colour_label(i);
    return exit;
  }

  int edit_mode() {
    const int exit = menu_.editor().show_and_edit_field(common::Field{
        mode_row, centre() + 12, common::FieldType::digits, 1, bare_number(working_.display_mode)});
    if (exit != field_exit::accepted) return exit;
    // Only the stored mode changes here; apply_screen_settings does not read display_mode, so the
    // display keeps its present kind.
    const int mode = int(menu_.editor().field_value());
    if (mode != 1 && mode != 2) {
      s_.show_error_message("Invalid Screen Mode");
      show_mode_value();
      return 0;
    }
    working_.display_mode = mode;
    show_mode_value();
    return exit;
  }

  ModuleMenu& menu_;
  common::Screen& s_;
  int highest_ = 15;
  // Holds all seven values, including the background and the width, which no field edits but which
  // are saved with the rest.
  ScreenSettings working_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Shared by both screens

RetrieveAnswer ask_retrieve(ModuleMenu& menu, const std::string& what) {
  // Shared by both configuration screens, with `what` naming the configuration in the prompt. An
  // empty Enter takes the offered "N"; exits other than back, empty Enter and accepted draw the
  // question again.
  common::Screen& s = menu.screen();
  for (;;) {
    s.colour_normal();
    s.locate_clear_lines(12, 0, 1);
    print_centred_at(menu, 12, "Retrieve " + what + " configuration");
    const std::string question = "from program disk (Y/N) ? ";
    const int column = centred_column(menu, question.size());
    s.print_at(13, column, question);
    const int exit = menu.editor().show_and_edit_field(
        common::Field{13, column + int(question.size()), common::FieldType::yes_no, 1, "N"});
    if (exit == field_exit::back) return RetrieveAnswer::back;
    if (exit == field_exit::empty_enter) return RetrieveAnswer::no;
    if (exit == field_exit::accepted)
      return menu.editor().field_text() == "Y" ? RetrieveAnswer::yes : RetrieveAnswer::no;
  }
}

// True means that the caller may go on, whether the file was written or the user declined; only
// backing out gives false. A failed save shows its message and asks again, so the user can retry
// or answer N to continue without a file.
bool ask_save(ModuleMenu& menu, int column, const std::function<void()>& save) {
  common::Screen& s = menu.screen();
  for (;;) {
    s.colour_normal();
    s.locate_clear_to_bottom(23, 0);
    s.print_at(23, column, "Save  configuration  on");
    const std::string question = "program disk? (Y/N) ";
    s.print_at(24, column, question);
    const int exit = menu.editor().show_and_edit_field(
        common::Field{24, column + int(question.size()), common::FieldType::yes_no, 1, "N"});
    if (exit == field_exit::back) return false;
    if (exit == field_exit::empty_enter) return true;
    if (exit != field_exit::accepted) continue;
    if (menu.editor().field_text() != "Y") return true;
    s.show_one_moment(menu.ctx().message_row);
    // The save functions throw on a write error; the trap turns that into a code, so the dialogue
    // survives it and can choose the message.
    const int error = menu.rt().trap(save);
    if (error == 0) return true;
    s.show_error_message(error == write_protected ? "Program Disk Write Protected"
                                                  : "Configuration Not Saved");
  }
}

ScreenSettings current_screen_settings(ModuleMenu& menu) {
  const common::SharedContext& c = menu.ctx();
  ScreenSettings s;
  // The order is that of ScreenSettings::colours, and apply_screen_settings takes the values apart
  // by the same indexes.
  s.colours = {c.normal_colour, c.heading_colour, c.field_colour, c.background_colour, c.inverse_colour};
  s.width = c.screen_width;
  // Video modes 0 and 2 are the black-and-white text modes of 40 and 80 columns, 1 and 3 their
  // colour counterparts. Mode 3 thus gives display mode 1.
  s.display_mode = c.video_mode == 0 || c.video_mode == 2 ? 2 : 1;
  return s;
}

// Brings the system block, the session's copies, the display and the shared context to the same
// settings. The values are narrowed to bytes, so they must have passed the checks of the reader or
// the editor first.
void apply_screen_settings(ModuleMenu& menu, const ScreenSettings& settings) {
  common::SharedContext& c = menu.ctx();
  int video_mode = settings.width == 40 ? 1 : 3;
  // The running session stays black and white on a black-and-white display;
  // the saved mode takes effect at the next start.
  if (c.video_mode == 0 || c.video_mode == 2) --video_mode;

  const launcher::SystemBlock b = menu.system_block();
  b.set_normal_colour(uint8_t(settings.colours[0]));
  b.set_heading_colour(uint8_t(settings.colours[1]));
  b.set_field_colour(uint8_t(settings.colours[2]));
  b.set_background_colour(uint8_t(settings.colours[3]));
  b.set_inverse_colour(uint8_t(settings.colours[4]));
  b.set_screen_width(uint8_t(settings.width));
  b.set_video_mode(uint8_t(video_mode));
  const launcher::SessionBlock session = menu.session();
  session.set_screen_width_copy(uint8_t(settings.width));
  for (int i = 0; i < 5; ++i) session.set_colour_copy(i, uint8_t(settings.colours[size_t(i)]));
  session.set_video_mode_copy(uint8_t(video_mode));

  // The service receives a pointer, so the mode needs a 16-bit variable that lives through the
  // call.
  int16_t mode = int16_t(video_mode);
  menu.call_service(launcher::service::set_video_mode, {&mode});

  c.normal_colour = settings.colours[0];
  c.heading_colour = settings.colours[1];
  c.field_colour = settings.colours[2];
  c.background_colour = settings.colours[3];
  c.inverse_colour = settings.colours[4];
  c.current_foreground = c.normal_colour;
  c.screen_width = settings.width;
  // Gives 20 for 40 columns and 40 for 80; the dialogues place their text relative to it, so it
  // must follow the width.
  c.centre_column = settings.width / 2;
  c.video_mode = video_mode;
}

// The limit serves the colour samples, the check of entered colours and the reading of a saved
// group, so a file holding brighter colours is refused on a narrow-range system.
int highest_colour(ModuleMenu& menu) {
  return menu.system_block().colour_range() == colour_range_narrow ? 7 : 15;
}

// Zero is refused too. The background, which may be 0, does not pass through this check.
bool colour_allowed(int colour, int highest) {
  return colour >= 1 && colour <= highest && colour != excluded_colour;
}

// The object lives for this one call, so edits that were not confirmed vanish with it.
ConfigOutcome screen_configuration_dialogue(ModuleMenu& menu) { return ScreenConfiguration(menu).run(); }

}  // namespace shell
