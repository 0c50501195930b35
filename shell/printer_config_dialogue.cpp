// The printer configuration: ten items shown and edited in the order and on
// the rows the launcher's layout table gives, each stored in the session
// block as soon as it is accepted.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/field_editor.h"
#include "common/parse_number.h"
#include "common/screen.h"
#include "launcher/launcher_area.h"
#include "shell/menu_screen_parts.h"
#include "shell/module_menu.h"
#include "shell/screen_printer_config.h"
#include "shell/screen_printer_dialogues.h"

namespace shell {

namespace {

namespace field_exit = common::field_exit;
namespace sf = launcher::session_field;

constexpr int label_column = 12;
// edit opens its field in the column where draw_item prints the value, so both use this constant.
// A label of 21 characters from column 12 ends in column 32, which leaves one blank.
constexpr int value_column = 34;
constexpr int codes_column = 36;  // behind "Control Characters... : "
constexpr int id_line_column = 21;
// ok_question clears from this row to the bottom, so items and their rows of choices have to end
// on the row above, last_item_row.
constexpr int ok_row = 23;
constexpr int narrow_width = 40;
constexpr int last_item_row = 22;

// The numbers are those found in the launcher's layout table, so they cannot be renumbered here
// alone. The range check in read_layout also relies on printer_type being the lowest and id_line
// the highest.
enum Item : int {
  printer_type = 1,
  lines_per_page = 2,
  left_margin = 3,
  advance_char = 4,
  top_of_form = 5,
  control_characters = 6,
  line_end = 7,
  baud_rate = 8,
  upper_case = 9,
  id_line = 10,
};

// The rates that take accepts. The largest fills the four digits of the input field and fits the
// 16 bits in which the session keeps it.
constexpr std::array<int, 10> baud_rates = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600};

// One step of the dialogue. The place in layout_ decides when the item is edited, the row only
// where it is shown.
struct Position {
  int item = 0;
  int row = 0;
};

std::string number_text(int n) { return std::to_string(n); }

// Keeps no settings of its own: draw_item reads them from the session block and take writes them
// there. An accepted value therefore stays in force for the session even if the user then backs
// out or declines to save; save is what hands the settings on for storage.
class PrinterConfiguration {
 public:
  explicit PrinterConfiguration(ModuleMenu& menu)
      : menu_(menu), s_(menu.screen()), narrow_(menu.ctx().screen_width <= narrow_width) {
    read_layout();
  }

  // Moves through the items by index. Going forward from the last one leads to the OK question,
  // and backing out of the first leaves the dialogue. With ten items, Enter at index 9 gives 10,
  // which is not below the size, so position becomes -1.
  ConfigOutcome run() {
    const RetrieveAnswer answer = ask_retrieve(menu_, "printer");
    if (answer == RetrieveAnswer::back) return ConfigOutcome::back_to_destination;
    if (answer == RetrieveAnswer::yes) {
      const std::optional<PrinterSettings> saved = read_printer_group(menu_.rt(), menu_.ctx().program_prefix);
      if (saved) {
        store(*saved);
      } else {
        // Not an end to the dialogue: it goes on with the values the session already holds.
        s_.show_error_message("No Configuration on Disk");
      }
    }
    draw();
    int position = -1;  // -1: the OK question
    for (;;) {
      if (position < 0) {
        if (ok_question()) {
          // When ask_save returns false, position is still -1 and the OK question comes again.
          if (ask_save(menu_, menu_.ctx().centre_column - 13, [&] { save(); })) return ConfigOutcome::to_menu;
          continue;
        }
        position = int(layout_.size()) - 1;
        // Only an empty layout gets here with -1. There is nothing to edit then, and indexing the
        // vector would be out of bounds.
        if (position < 0) return ConfigOutcome::back_to_destination;
      }
      // A refused value comes back as 0 and leaves position alone, so the same item is edited
      // again.
      const int exit = edit(layout_[size_t(position)]);
      if (exit == field_exit::back) {
        if (position == 0) return ConfigOutcome::back_to_destination;
        --position;
      } else if (exit == field_exit::accepted || exit == field_exit::empty_enter ||
                 exit == field_exit::lone_blank) {
        position = position + 1 < int(layout_.size()) ? position + 1 : -1;
      }
    }
  }

 private:
  // Returned by value, yet what is set through one such object is read through another: it is a
  // handle on the session's data, not a copy of it.
  launcher::SessionBlock session() { return menu_.session(); }

  // The pairs (item, row) the launcher keeps at bytes 91 to 110 of its area.
  // A pair of item 0 is skipped, and so is one that names no item or a row
  // outside the screen's body.
  void read_layout() {
    const common::SharedContext& c = menu_.ctx();
    for (int i = 0; i < launcher::area::printer_item_count; ++i) {
      // Each pair takes two bytes, the item first and the row behind it: pair 3 has its item at
      // offset 6 of the table and its row at offset 7.
      const uint16_t at = uint16_t(c.area_offset + launcher::area::printer_item_layout + 2 * i);
      const int item = common::peek_byte(menu_.rt(), c, at);
      const int row = common::peek_byte(menu_.rt(), c, uint16_t(at + 1));
      // Rows 3 to 22 pass. Repeated items are not filtered, so an item listed twice is drawn and
      // edited twice.
      if (item < printer_type || item > id_line || row < 3 || row > last_item_row) continue;
      layout_.push_back(Position{item, row});
    }
  }

  void store(const PrinterSettings& p) {
    const launcher::SessionBlock sb = session();
    sb.set_printer_id_line(p.id_line);
    sb.set_printer_option(uint8_t(p.printer_option));
    sb.set_line_end_mode(uint8_t(p.line_end_mode));
    sb.set_form_feed_flag(uint8_t(p.form_feed_flag));
    sb.set_advance_blank_flag(uint8_t(p.advance_blank_flag));
    sb.set_lines_per_page(uint8_t(p.lines_per_page));
    sb.set_left_margin(uint8_t(p.left_margin));
    sb.set_baud_rate(uint16_t(p.baud_rate));
    sb.set_print_upper_case(uint8_t(p.print_upper_case));
    sb.set_byte(sf::printer_setup_code_count, uint8_t(p.setup_code_count));
    // Copies the unused slots too; the count written above tells how many of them are in use.
    for (int i = 0; i < printer_setup_code_slots; ++i)
      sb.set_byte(sf::printer_setup_codes + i, uint8_t(p.setup_codes[size_t(i)]));
    // Taken through the helper so that loading a saved configuration also turns the reports to its
    // printer.
    set_printer_kind(p.printer_kind);
    menu_.values().printer_id_line = p.id_line;
  }

  // The printer chosen is also where the reports go.
  void set_printer_kind(int kind) {
    // Kind and destination are each written to the session block and to the menu values, four
    // writes that belong together. The print confirmation reads the menu value, and settings reads
    // the session's.
    session().set_printer_kind(uint8_t(kind));
    session().set_print_destination(uint8_t(kind));
    menu_.values().printer_kind = kind;
    menu_.values().print_destination = kind;
  }

  // The reverse of store, gathered afresh from the session on each call, so it includes the edits
  // accepted so far.
  PrinterSettings settings() {
    const launcher::SessionBlock sb = session();
    PrinterSettings p;
    p.id_line = sb.printer_id_line();
    p.printer_option = sb.printer_option();
    p.line_end_mode = sb.line_end_mode();
    p.form_feed_flag = sb.form_feed_flag();
    p.advance_blank_flag = sb.advance_blank_flag();
    p.printer_kind = sb.printer_kind();
    p.lines_per_page = sb.lines_per_page();
    p.left_margin = sb.left_margin();
    p.baud_rate = sb.baud_rate();
    p.print_upper_case = sb.print_upper_case();
    // A byte can hold up to 255; the cap keeps loops that run to this count within the slots.
    p.setup_code_count = std::min<int>(sb.byte(sf::printer_setup_code_count), printer_setup_code_slots);
    for (int i = 0; i < printer_setup_code_slots; ++i)
      p.setup_codes[size_t(i)] = sb.byte(sf::printer_setup_codes + i);
    return p;
  }

  void save() {
    save_printer_group(menu_.rt(), menu_.ctx().program_prefix, settings(), current_screen_settings(menu_));
  }

  // ---- the screen ----

  void draw() {
    s_.locate_clear_to_bottom(2, 0);
    s_.colour_normal();
    print_centred_with_inverse(menu_, 2, "", " Printer  Configuration ");
    for (const Position& p : layout_) draw_item(p, true);
  }

  // Leaves the normal colour behind, so the explanation printed after a value needs no colour
  // change.
  void value_text(std::string_view text) {
    s_.colour_field();
    s_.print(text);
    s_.colour_normal();
  }
  void none_text() {
    s_.colour_inverse();
    s_.print(" None ");
    s_.colour_normal();
  }

  // The item's label and value; with `whole` also the rows of choices below.
  void draw_item(const Position& p, bool whole) {
    // The first drawing passes `whole` as true. After an edit only the item's own row is redrawn,
    // as the choices below it do not change.
    const launcher::SessionBlock sb = session();
    const std::string wide_only = narrow_ ? "" : " Interface";
    const int row = p.row;
    s_.colour_normal();
    // Blanks the row from the value's column on, so that neither a longer old value nor the typed
    // input shows behind the new one, and leaves the cursor where the value is to be printed.
    const auto label = [&](std::string_view text, int column = value_column) {
      s_.print_at(row, label_column, text);
      s_.locate(row, column);
      s_.clear_line();
    };
    // Drops a choice that would fall below the last item row, where the OK question is asked: a
    // printer type on row 22 shows its first choice only.
    const auto below = [&](int offset, int column, std::string_view text) {
      if (whole && row + offset <= last_item_row) s_.print_at(row + offset, column, text);
    };
    switch (p.item) {
      case printer_type:
        label("Printer Type.........");
        // The stored kind is one above the option number: kinds 2 and 3 appear as 1 and 2, and
        // take adds the 1 back.
        value_text(number_text(sb.printer_kind() - 1));
        s_.print(": 1 = Parallel" + wide_only);
        below(1, label_column, "                          2 = RS232" + wide_only);
        break;
      case lines_per_page:
        label("Lines per Page.......");
        value_text(number_text(sb.lines_per_page()));
        break;
      case left_margin:
        label("Left Margin..........");
        value_text(number_text(sb.left_margin()));
        break;
      case advance_char:
        label("Line Advance Char.... ");
        // The flag counts from 0 and the options from 1, so a stored 0 is shown as 1. Top-of-form
        // and the CR / LF option work the same way, and take subtracts the 1 again.
        value_text(number_text(sb.advance_blank_flag() + 1));
        s_.print(" : 1 = Null");
        below(1, label_column, "                          2 = Space");
        break;
      case top_of_form:
        label("Printer Top-of-Form.. ");
        value_text(number_text(sb.form_feed_flag() + 1));
        s_.print(std::string(" : 1 = Count") + (narrow_ ? "" : " Lines"));
        below(1, 38, narrow_ ? "2 = FF's" : "2 = Form Feeds");
        break;
      case control_characters: {
        label("Control Characters... : ", codes_column);
        // Read through settings rather than from the raw bytes, because the count is capped there.
        const PrinterSettings now = settings();
        if (now.setup_code_count == 0) {
          none_text();
          break;
        }
        std::string codes;
        // Two codes, 27 and 15, become "27,15", the form in which take_control_characters reads
        // them.
        for (int i = 0; i < now.setup_code_count; ++i)
          codes += (i > 0 ? "," : "") + number_text(now.setup_codes[size_t(i)]);
        value_text(codes);
        break;
      }
      case line_end:
        label("CR / LF Option ......");
        value_text(number_text(sb.line_end_mode() + 1));
        s_.print(": 1 = CR Only");
        below(
            1, label_column,
            narrow_ ? "                          2 = CR + LF" : "                          2 = CR, then LF");
        below(2, label_column,
              narrow_ ? "                          3 = LF + CR "
                      : "                          3 = LF, then CR ");
        break;
      case baud_rate:
        label("Baud Rate............");
        value_text(number_text(sb.baud_rate()) + "   ");
        break;
      case upper_case:
        label("Convert to Uppercase? ");
        value_text(sb.print_upper_case() != 0 ? "Y" : "N");
        s_.print(" : (Y/N)");
        break;
      case id_line:
        label("ID Line: ", id_line_column);
        draw_id_line(row);
        break;
      default:
        break;
    }
  }

  // Shorter than 59 characters (29 at 40 columns) on its own row; a longer
  // one centred on the row below (at 40 columns its first 28 characters,
  // then the rest on the row below after a blank).
  void draw_id_line(int row) {
    const std::string text = session().printer_id_line();
    // A long text also uses the row below, so that row is cleared first; otherwise the rest of an
    // old long text would stay under a new short one.
    if (row + 1 <= last_item_row) s_.locate_clear_line(row + 1, 0);
    if (text.empty()) {
      s_.locate(row, id_line_column);
      none_text();
      return;
    }
    // On the wide screen up to 58 characters stay beside the label, filling columns 21 to 78.
    const size_t short_limit = narrow_ ? 29 : 59;
    if (text.size() < short_limit) {
      s_.locate(row, id_line_column);
      value_text(text);
      return;
    }
    // The row below would be that of the OK question, so a long text is not shown here; the stored
    // line is unchanged.
    if (row + 1 > last_item_row) return;
    if (narrow_) {
      s_.locate(row, id_line_column);
      value_text(text.substr(0, 28));
      s_.locate(row + 1, 0);
      value_text(" " + text.substr(28));
    } else {
      s_.locate(row + 1, centred_column(menu_, text.size()));
      value_text(text);
    }
  }

  // Backing out and answering N both give false, which run takes as the wish to edit, starting
  // from the last item. Exits not handled here repeat the question.
  bool ok_question() {
    for (;;) {
      s_.colour_normal();
      s_.locate_clear_to_bottom(ok_row, 0);
      s_.print_at(ok_row, label_column, "OK? (Y/N) ");
      // The question is 10 characters long, so the answer field follows it directly, in column 22.
      const int exit = menu_.editor().show_and_edit_field(
          common::Field{ok_row, label_column + 10, common::FieldType::yes_no, 1, "Y"});
      if (exit == field_exit::back) return false;
      if (exit == field_exit::empty_enter) return true;
      if (exit == field_exit::accepted) return menu_.editor().field_text() == "Y";
    }
  }

  // ---- editing ----

  // The field of one item; 0 when the value was refused (asked again).
  int edit(const Position& p) {
    // One digit in the value column suits the items chosen by option number; the switch names only
    // those that differ.
    common::FieldType type = common::FieldType::digits;
    int length = 1;
    int column = value_column;
    switch (p.item) {
      case lines_per_page:
        length = 3;
        break;
      case left_margin:
        length = 2;
        break;
      case control_characters:
        type = common::FieldType::text;
        // On the wide screen five codes of three digits and their four commas need 19 characters,
        // which fits.
        length = narrow_ ? 16 : 20;
        column = codes_column;
        break;
      case baud_rate:
        length = 4;
        break;
      case upper_case:
        type = common::FieldType::yes_no;
        break;
      case id_line:
        type = common::FieldType::text;
        length = narrow_ ? 66 : 70;
        column = id_line_column;
        break;
      default:
        break;
    }
    s_.locate(p.row, column);
    s_.colour_field();
    const int exit = menu_.editor().edit_field(common::Field{p.row, column, type, length, ""});
    s_.colour_normal();
    int result = exit;
    // A lone blank is a value only in a text field, where it stands for "none". In a digit or Y/N
    // field it falls to the branch below and the item is asked again.
    if (exit == field_exit::accepted || (exit == field_exit::lone_blank && type == common::FieldType::text)) {
      const std::string refusal = take(p.item, menu_.editor().field_text(), menu_.editor().field_value());
      if (!refusal.empty()) {
        s_.show_error_message(refusal);
        result = 0;
      }
    } else if (exit != field_exit::empty_enter && exit != field_exit::back) {
      result = 0;  // F1: asked again
    }
    // Done on every path, because the input field has overwritten the value: after a refusal or
    // Enter alone the stored value reappears, after a change the new one.
    draw_item(p, false);
    return result;
  }

  // Checks and stores one accepted value; the refusal, or "".
  std::string take(int item, const std::string& text, double value) {
    const launcher::SessionBlock sb = session();
    // Any fraction is cut off before the checks. The checks come before the casts: the limits
    // below fit a byte, so an accepted number is stored unchanged.
    const int n = int(value);
    const auto within = [&](int low, int high) { return n >= low && n <= high; };
    switch (item) {
      case printer_type:
        if (!within(1, 2)) return "Invalid Option";
        set_printer_kind(n + 1);
        return "";
      case lines_per_page:
        if (!within(11, 199)) return "Invalid Option";
        sb.set_lines_per_page(uint8_t(n));
        return "";
      case left_margin:
        if (!within(0, 40)) return "Invalid Option";
        sb.set_left_margin(uint8_t(n));
        return "";
      case advance_char:
        if (!within(1, 2)) return "Invalid Option";
        sb.set_advance_blank_flag(uint8_t(n - 1));
        return "";
      case top_of_form:
        if (!within(1, 2)) return "Invalid Option";
        sb.set_form_feed_flag(uint8_t(n - 1));
        return "";
      case line_end:
        if (!within(1, 3)) return "Invalid Option";
        sb.set_line_end_mode(uint8_t(n - 1));
        return "";
      case baud_rate:
        if (std::find(baud_rates.begin(), baud_rates.end(), n) == baud_rates.end())
          return "Invalid Baud Rate";
        sb.set_baud_rate(uint16_t(n));
        return "";
      case upper_case:
        sb.set_print_upper_case(text == "Y" ? 1 : 0);
        return "";
      case control_characters:
        return take_control_characters(text);
      case id_line: {
        const std::string line = text == " " ? "" : text;
        // As in store, the session block and the menu values get the same line, so the two stay
        // alike.
        sb.set_printer_id_line(line);
        menu_.values().printer_id_line = line;
        return "";
      }
      default:
        return "";
    }
  }

  std::string take_control_characters(const std::string& text) {
    // Codes are collected here and written only when all have passed, so a refusal at the third
    // leaves the stored ones untouched.
    std::vector<int> codes;
    // A lone blank or NONE skips the parsing, so a count of 0 is stored and the item is shown as
    // None.
    if (text != " " && common::upper_case_answer(text) != "NONE") {
      // At most five codes; anything behind the fifth is ignored.
      size_t start = 0;
      while (int(codes.size()) < printer_setup_code_slots) {
        const size_t comma = text.find(',', start);
        // For "27,15" the first comma is at 2, giving "27"; the next search starts at 3 and finds
        // none, so the length is huge and substr stops at the end, giving "15". Fractions round
        // down: 27.9 is taken as 27, while -0.5 becomes -1 and is refused.
        const double code = std::floor(common::parse_number(text.substr(start, comma - start)));
        if (code < 0 || code > 255) return "Invalid Control Character";
        codes.push_back(int(code));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    const launcher::SessionBlock sb = session();
    sb.set_byte(sf::printer_setup_code_count, uint8_t(codes.size()));
    // Writes only the slots in use. Older codes may remain behind them, but the count hides them
    // from draw_item.
    for (size_t i = 0; i < codes.size(); ++i)
      sb.set_byte(sf::printer_setup_codes + int(i), uint8_t(codes[i]));
    return "";
  }

  ModuleMenu& menu_;
  common::Screen& s_;
  bool narrow_ = false;
  // Filled once by the constructor and not changed afterwards, so the positions used in run stay
  // valid.
  std::vector<Position> layout_;
};

}  // namespace

// The object lives for this one call; its changes outlast it in the session block and the menu
// values.
ConfigOutcome printer_configuration_dialogue(ModuleMenu& menu) { return PrinterConfiguration(menu).run(); }

}  // namespace shell
