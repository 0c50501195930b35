// C03FRM's header dialogue and the printing of a document's copies, with
// the alignment test and the packing list.
#include <algorithm>
#include <functional>
#include <optional>

#include "entry/forms.h"
#include "platform/year_window.h"

namespace entry {

namespace {
constexpr int value_column = 36;
// The purchase order's delivery date and the number of copies on every form start in this column.
constexpr int date_column = 48;

// A delivery date as MM/DD/YY or six digits, any two-digit year; the
// MM/DD/YY text, or none.
std::optional<std::string> checked_date(const std::string& t) {
  // Both accepted shapes are first reduced to six digits MMDDYY, so one set of checks serves them:
  // "03/15/84" and "031584" both become "031584" and come back as "03/15/84". Any other length,
  // the empty text included, gives none.
  std::string digits;
  if (t.size() == 8 && t[2] == '/' && t[5] == '/') {
    digits = t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2);
  } else if (t.size() == 6) {
    digits = t;
  } else {
    return std::nullopt;
  }
  // This check has to come before std::stoi, which throws on text such as "ab" and would accept a
  // sign or a leading blank.
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  const int mm = std::stoi(digits.substr(0, 2));
  const int dd = std::stoi(digits.substr(2, 2));
  const int yy = std::stoi(digits.substr(4, 2));
  if (!plat::valid_date(yy, mm, dd)) return std::nullopt;
  return digits.substr(0, 2) + "/" + digits.substr(2, 2) + "/" + digits.substr(4, 2);
}

}  // namespace

// Edits one text field and turns the editor's exit code into a step of the dialogue: 3 goes back,
// 4 gives next_document, 5 sets the F2 mark and ends the program. On these exits `value` keeps its
// old text. Any other exit stores the field's text without trailing blanks, so a field of blanks
// becomes the empty string.
FormsProgram::Flow FormsProgram::edit_text(int row, int column, int length, std::string& value) {
  const int exit = editor_->input_text_field({row, column, common::FieldType::text, length, value});
  if (exit == 4) return Flow::next_document;
  if (exit == 5) {
    last_key_f2_ = true;
    return Flow::end_program;
  }
  if (exit == 3) return Flow::back;
  std::string t = editor_->field_text();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  value = t;
  return Flow::go_on;
}

FormsProgram::Flow FormsProgram::edit_delivery_date() {
  for (;;) {
    const int exit =
        editor_->input_text_field({16, date_column, common::FieldType::text, 8, doc_.delivery_date});
    if (exit == 4) return Flow::next_document;
    if (exit == 5) {
      last_key_f2_ = true;
      return Flow::end_program;
    }
    if (exit == 3) return Flow::back;
    // Exit 2 stands for the word NONE, whatever the field holds; other exits that get this far are
    // judged by the text in the field.
    std::string t = exit == 2 ? std::string("NONE") : editor_->field_text();
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t == "NONE" || t == "ASAP") {
      doc_.delivery_date = t;
    } else if (const auto d = checked_date(t)) {
      doc_.delivery_date = *d;
    } else {
      // doc_.delivery_date is still unchanged here, so the next round offers the last accepted
      // value again, not the rejected text.
      screen().show_error_message("Invalid Date");
      continue;
    }
    // Shows the value as stored, so a typed "031584" turns into "03/15/84". Blanks fill it to 8
    // columns: "ASAP" gets four, which wipe the rest of a longer date. The min keeps the unsigned
    // subtraction from wrapping below zero.
    screen().print_at(
        16, date_column,
        doc_.delivery_date + std::string(8 - std::min<size_t>(8, doc_.delivery_date.size()), ' '));
    return Flow::go_on;
  }
}

FormsProgram::Flow FormsProgram::edit_copies() {
  // Row 22 must agree with show_header_values, which prints the number of copies there for forms
  // other than the purchase order.
  const int row = doc_.type == FormType::purchase_order ? 18 : 22;
  for (;;) {
    const int exit = editor_->input_digits_field(
        {row, date_column, common::FieldType::digits, 2, std::to_string(copies_)});
    if (exit == 4) return Flow::next_document;
    if (exit == 5) {
      last_key_f2_ = true;
      return Flow::end_program;
    }
    if (exit == 3) return Flow::back;
    // Exit 2 keeps the present number, which then passes the same range check as a typed one.
    const double n = exit == 2 ? copies_ : editor_->field_value();
    if (n < 1 || n > 10) {
      screen().show_error_message("1 To 10 Copies, Please");
      continue;
    }
    copies_ = int(n);
    // print_copies counts by doc_.copies, while this field and print_document start from copies_,
    // so both are set together.
    doc_.copies = copies_;
    return Flow::go_on;
  }
}

FormsProgram::Flow FormsProgram::header_dialogue() {
  editor_->set_function_keys(common::key_kind::end_flush);
  editor_->draw_key_legend(common::key_kind::end_flush);
  // The names and addresses come from the ledger and the address file.
  if (command_ == 11 || command_ == 13) read_header_names();
  // The names must be in doc_ by now, because the screen shows doc_ as it stands.
  show_header_values();
  size_t terms_step = 0;
  const std::vector<std::function<Flow()>> steps = header_steps(terms_step);
  return walk_header_steps(steps, terms_step);
}

void FormsProgram::read_header_names() {
  int address = 0;
  if (doc_.type == FormType::purchase_order) {
    doc_.name = ledger_name(common::ledger_section::vendors, doc_.account_number, &address);
  } else {
    // Account 0 is a cash sale with no ledger entry to look up, so `address` is still 0 when
    // read_address is called.
    doc_.name = doc_.account_number == 0
                    ? "Cash"
                    : ledger_name(common::ledger_section::customers, doc_.account_number, &address);
  }
  read_address(address, doc_.ship_to);
  // One address serves as ship-to and sold-to at first; the steps of the dialogue can then make
  // them differ.
  doc_.sold_to = doc_.ship_to;
  doc_.ship_to_name = doc_.sold_to_name = doc_.name;
}

void FormsProgram::show_header_values() {
  const bool po = doc_.type == FormType::purchase_order;
  show_header_screen();
  common::Screen& s = screen();
  if (!po) {
    s.print_at(10, value_column, doc_.ship_to_name);
    s.print_at(15, value_column, doc_.sold_to_name);
    for (size_t i = 0; i < 3; ++i) {
      s.print_at(11 + int(i), value_column, doc_.ship_to[i]);
      s.print_at(16 + int(i), value_column, doc_.sold_to[i]);
    }
  }
  s.print_at(po ? 16 : 22, date_column, po ? doc_.delivery_date : std::to_string(copies_));
}

// The steps of the dialogue, in order; backspace goes one back. The copies
// are the last step; `terms_step` is where a cash invoice's "N" to the
// address question goes.
std::vector<std::function<FormsProgram::Flow()>> FormsProgram::header_steps(size_t& terms_step) {
  // The lambdas run later, from walk_header_steps, so they hold `i` by value; a reference to the
  // loop variable would dangle by then. `terms_step` is a plain output and is not captured.
  std::vector<std::function<Flow()>> steps;
  if (doc_.type == FormType::purchase_order) {
    for (size_t i = 0; i < 3; ++i)
      steps.emplace_back([this, i] { return edit_text(12 + int(i), value_column, 30, doc_.ship_to[i]); });
    steps.emplace_back([this] { return edit_delivery_date(); });
  } else {
    if (doc_.account_number == 0) {
      steps.emplace_back([this] {
        const int a = ask_yes_no(23, "Enter address? (Y/N)", "N");
        screen().locate_clear_line(23, 0);
        if (a == 'N') return Flow::next_document;  // skips to the terms
        // Exits 3 and 4 both give back. As this is step 0, walk_header_steps then leaves the
        // dialogue.
        if (a == 3) return Flow::back;
        if (a == 4) return Flow::back;
        if (a == 5) return Flow::end_program;
        return Flow::go_on;
      });
    }
    steps.emplace_back([this] { return edit_text(10, value_column, 27, doc_.ship_to_name); });
    for (size_t i = 0; i < 3; ++i)
      steps.emplace_back([this, i] {
        const Flow f = edit_text(11 + int(i), value_column, 30, doc_.ship_to[i]);
        // An accepted ship-to line is copied over the sold-to line at once, on the screen too, so
        // the sold-to steps start from it. Accepting the ship-to line again after going back
        // replaces a sold-to line edited in between.
        if (f == Flow::go_on) {
          doc_.sold_to[i] = doc_.ship_to[i];
          screen().print_at(
              16 + int(i), value_column,
              doc_.sold_to[i] + std::string(30 - std::min<size_t>(30, doc_.sold_to[i].size()), ' '));
        }
        return f;
      });
    for (size_t i = 0; i < 3; ++i)
      steps.emplace_back([this, i] { return edit_text(16 + int(i), value_column, 30, doc_.sold_to[i]); });
    steps.emplace_back([this] { return edit_text(19, value_column, 30, doc_.terms); });
    steps.emplace_back([this] { return edit_text(20, value_column, 30, doc_.info_1); });
    steps.emplace_back([this] { return edit_text(21, value_column, 30, doc_.info_2); });
  }
  // This must stand before the copies step is added: the last three steps are then the terms and
  // the two info lines. A cash invoice has 1 + 1 + 3 + 3 + 3 = 11 steps here, which gives index 8,
  // the terms. For a purchase order the value is not used.
  terms_step = steps.size() - 3;
  steps.emplace_back([this] { return edit_copies(); });
  return steps;
}

// Walks the steps to the "All OK?" question; its "N" goes back to the copies.
FormsProgram::Flow FormsProgram::walk_header_steps(const std::vector<std::function<Flow()>>& steps,
                                                   size_t terms_step) {
  const bool po = doc_.type == FormType::purchase_order;
  // Relies on header_steps adding the copies last.
  const size_t copies_step = steps.size() - 1;
  // `at` is the index of the step to run. go_on raises it, back lowers it, and the value
  // steps.size() stands for the closing question.
  size_t at = 0;
  for (;;) {
    if (at == steps.size()) {
      const int ok = ask_yes_no(23, "All OK? (Y/N)");
      screen().locate_clear_line(23, 0);
      if (ok == 'Y') return Flow::go_on;
      if (ok == 5) return Flow::end_program;
      // Exit 4 leaves the dialogue of a purchase order; for other forms `at` is unchanged, so the
      // question is put again.
      if (ok == 4) {
        if (po) return Flow::back;
        continue;
      }
      // Backspace at the question comes here as well and is treated like "N".
      at = copies_step;
      continue;
    }
    const Flow f = steps[at]();
    if (f == Flow::go_on) {
      ++at;
    } else if (f == Flow::back) {
      if (at == 0) return Flow::back;
      --at;
    } else if (f == Flow::next_document) {
      // The cash invoice's "N" to the address question skips to the terms.
      if (!po && doc_.account_number == 0 && at == 0) {
        at = terms_step;
        continue;
      }
      // From other steps next_document means that a field was left with exit 4, which gives up the
      // whole header.
      return Flow::back;
    } else {
      return Flow::end_program;
    }
  }
}

// ---------------------------------------------------------------- printing

FormsProgram::Flow FormsProgram::stopped_by_operator() {
  // The state is read before end_of_report, so the flush is noted whatever that call does to the
  // engine.
  if (engine_->operator_state() == common::OperatorState::flushed) flushed_ = true;
  engine_->end_of_report();
  return Flow::end_program;
}

// Prints the sample lines for as long as the answer is Y. Afterwards N goes on, 5 ends the program
// and other answers go back. `labels` picks the sample and decides whether a page is fed after it.
FormsProgram::Flow FormsProgram::alignment_test(int row, bool labels) {
  common::ReportEngine& engine = *engine_;
  int answer = ask_yes_no(row, "Align the form? (Y/N)");
  screen().locate_clear_line(row, 0);
  while (answer == 'Y') {
    engine.set_line_count(1);
    const std::vector<std::string> lines = labels ? label_alignment_lines() : form_alignment_lines();
    // The operator keys are in force while lines print; the end and flush keys return before the
    // next question.
    editor_->set_function_keys(common::key_kind::operators);
    for (const std::string& l : lines)
      if (!engine.print_line(l)) return stopped_by_operator();
    editor_->set_function_keys(common::key_kind::end_flush);
    if (labels) {
      answer = ask_yes_no(row, "Align the form? (Y/N)");
    } else {
      answer = ask_yes_no(row, "Another alignment? (Y/N)");
      // The page is fed after the answer, whatever it is, so the sample stays in place during the
      // question and the document starts on a new page.
      if (!engine.new_page()) return stopped_by_operator();
      // Backspace and the function keys count as N here, so the document is printed next. With
      // labels they reach the returns below as they are.
      if (answer != 'Y') answer = 'N';
    }
    screen().locate_clear_line(row, 0);
  }
  if (answer == 'N') return Flow::go_on;
  if (answer == 5) return Flow::end_program;
  return Flow::back;
}

// Prints doc_ as often as doc_.copies says, so both must be set before the call. The lines are
// built anew for each copy, since they depend on its number.
FormsProgram::Flow FormsProgram::print_copies() {
  common::ReportEngine& engine = *engine_;
  editor_->set_function_keys(common::key_kind::operators);
  editor_->draw_key_legend(common::key_kind::operators);
  const FormItemLookup lookup = [this](int item) { return form_item(item); };
  for (int copy = 1; copy <= doc_.copies; ++copy) {
    engine.set_line_count(1);
    for (const PrintedLine& l : form_copy_lines(doc_, company_, copy, engine.lines_per_page(), lookup)) {
      // An entry marked page_end feeds the page, and its text is not printed.
      const bool printed = l.page_end ? engine.new_page() : engine.print_line(l.text);
      // The engine is asked as well, so a stop by the operator is noticed even when the line
      // itself went through.
      if (!printed || engine.ended_by_operator()) return stopped_by_operator();
    }
  }
  editor_->set_function_keys(common::key_kind::end_flush);
  editor_->draw_key_legend(common::key_kind::end_flush);
  return Flow::go_on;
}

FormsProgram::Flow FormsProgram::print_document() {
  doc_.copies = copies_;
  // Output to the screen needs no alignment. On paper, an answer other than go_on leaves before a
  // line of the document is printed.
  if (!engine_->to_screen()) {
    const Flow f = alignment_test(23, false);
    if (f != Flow::go_on) return f;
  }
  Flow f = print_copies();
  if (f != Flow::go_on) return f;
  if (doc_.type == FormType::invoice && !doc_.packing_list) {
    const int answer = ask_yes_no(23, "Print a packing list? (Y/N) ");
    screen().locate_clear_line(23, 0);
    if (answer == 'Y') {
      // print_copies works on doc_, so the packing list takes the invoice's place for the second
      // run. The invoice is put back before the result is tested, so that a stopped print leaves
      // it in doc_ too.
      const FormDocument invoice = doc_;
      doc_ = packing_list_of(doc_);
      f = print_copies();
      doc_ = invoice;
      if (f != Flow::go_on) return f;
    } else if (answer == 5) {
      return Flow::end_program;
    }
  }
  return Flow::go_on;
}

}  // namespace entry
