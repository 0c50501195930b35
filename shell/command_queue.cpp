/*
 * Decides what a typed menu entry means and keeps the list of commands waiting to run.
 * classify_prompt_entry only sorts the text into a kind and changes nothing; the add methods apply
 * the rules on capacity and order and return an empty string when the entry was queued, else the
 * message to show. Entries are kept as typed text, and command and option numbers are read from it
 * again whenever a rule needs them. write_to passes the list to the session block and
 * queue_line_layout lays it out for the screen.
 */
#include "shell/command_queue.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

bool one_of(int n, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), n) != set.end();
}

// The typed option forms each menu accepts: four characters for options
// 1..9, five for 10 and above and for 99. At the prompt 99 is taken for
// every command with options, 25 included, though its sub-menu offers none.
bool accepted_option(int menu, int command, int option) {
  // Menu 1 has option forms for command 25 only; the other menu has them for 32, 34 and 73.
  if (menu == 1) {
    if (command != 25) return false;
  } else if (!one_of(command, {32, 34, 73})) {
    return false;
  }
  if (option == 99) return true;
  return option >= 1 && option <= highest_option(command);
}

bool ordinary_in_menu(int menu, int command) {
  // Lists just the commands that are queued without further questions. Those needing confirmation,
  // a place of their own or an option are sorted out later in classify_prompt_entry.
  if (menu == 1)
    return (command >= 11 && command <= 16) || (command >= 21 && command <= 24) || command == 26 ||
           (command >= 61 && command <= 63);
  return command == 31 || command == 33;
}

}  // namespace

std::string must_be_last_message(std::string_view last_text) {
  return "Command " + std::string(last_text) + " Must Be Last in Queue";
}

// Reads digits up to the first other character: "34.99" gives 34, while an empty text or one
// starting with a point gives 0.
int command_number_of(std::string_view text) {
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

int option_number_of(std::string_view text) {
  const size_t point = text.find('.');
  // 0 stands for no option, as option numbers start at 1. "25.10" gives 10.
  if (point == std::string_view::npos) return 0;
  return command_number_of(text.substr(point + 1));
}

// "25.10" entered from menu 1 becomes menu 1, command 25, option 10.
launcher::QueueEntry queue_entry_of(const PendingEntry& entry) {
  return launcher::QueueEntry{uint8_t(entry.menu), uint8_t(command_number_of(entry.text)),
                              uint8_t(option_number_of(entry.text))};
}

bool runs_alone(int command) { return one_of(command, {59, 71, 74, 75, 91}); }
bool needs_confirmation(int command) { return one_of(command, {41, 42, 51, 52}); }
bool has_option_menu(int command) { return one_of(command, {25, 32, 34, 73}); }

// The 0 for other commands makes the range 1 to highest_option empty, so range tests refuse every
// ordinary option for them.
int highest_option(int command) {
  switch (command) {
    case 25:
      return 14;
    case 32:
      return 11;
    case 34:
      return 3;
    case 73:
      return 5;
    default:
      return 0;
  }
}

bool offers_all_option(int command) { return has_option_menu(command) && command != 25; }

PromptChoice classify_prompt_entry(std::string_view typed, double value, int menu, int pending) {
  const PromptChoice invalid{};
  if (typed.empty() || typed.front() == '.' || value < 1) return invalid;
  // The field gives whole numbers only (a typed point scales by 100); a
  // fraction can only come from a field this prompt never uses.
  if (value != std::floor(value) || value > 99999) return invalid;
  // Converted only after the limit of 99999 has been checked, so the value fits an int.
  int v = int(value);
  const bool has_point = typed.find('.') != std::string_view::npos;
  if (v >= 500 && v <= 599) {
    v = 5;  // "5.", "5.7", "500": Change Menu
  } else if (typed.size() == 3) {
    return invalid;
  }
  // Actions are settled before the capacity test, so they still work when the queue is full.
  if (v <= 6) return PromptChoice{PromptKind::action, v, std::string(typed)};
  if (pending >= pending_capacity) return PromptChoice{PromptKind::queue_full, 0, std::string(typed)};

  if (has_point) {
    // Only the option forms carry a point: "25.3" (2530) and "25.10" (2510).
    // Any other text with a point is refused, so that "0.11" (value 11)
    // can never be queued as a command whose number reads as 0.
    if ((typed.size() != 4 && typed.size() != 5) || typed[2] != '.') return invalid;
    // "25.3" arrives as 2530: command 25, rest 30, and the single digit typed is 30 / 10 = 3.
    // "25.10" arrives as 2510, where the rest 10 is the option itself.
    const int command = v / 100;
    const int rest = v % 100;
    const int option = typed.size() == 4 ? rest / 10 : rest;
    if (typed.size() == 4 && option == 99) return invalid;  // 99 is typed as five characters
    if (typed.size() == 5 && option < 10) return invalid;   // "25.01"
    if (!accepted_option(menu, command, option)) return invalid;
    return PromptChoice{PromptKind::ordinary, command, std::string(typed)};
  }

  const std::string text(typed);
  if (ordinary_in_menu(menu, v)) return PromptChoice{PromptKind::ordinary, v, text};
  // Commands that belong to the other menu, such as 41 or 59, are refused here before the tests
  // below can accept them.
  if (menu == 1) {
    if (v == 25) return PromptChoice{PromptKind::option_menu, v, text};
    return invalid;
  }
  if (needs_confirmation(v)) return PromptChoice{PromptKind::confirm, v, text};
  if (v == must_be_last_command) return PromptChoice{PromptKind::must_be_last, v, text};
  if (runs_alone(v)) return PromptChoice{PromptKind::alone, v, text};
  if (one_of(v, {32, 34, 73})) return PromptChoice{PromptKind::option_menu, v, text};
  return invalid;
}

// Worked out from the entries instead of being kept in a flag, so it stays right after entries are
// removed.
bool CommandQueue::holds_alone_command() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const PendingEntry& e) { return runs_alone(command_number_of(e.text)); });
}

std::string CommandQueue::refusal_behind_alone() const {
  return holds_alone_command() ? std::string(queue_message::queue_not_empty) : std::string();
}

std::string CommandQueue::add_ordinary(std::string_view text, int menu) {
  if (full()) return std::string(queue_message::queue_is_full);
  if (std::string refusal = refusal_behind_alone(); !refusal.empty()) return refusal;
  // The empty test keeps back() valid and makes a mark that outlived its entries harmless. The
  // message names the entry at the end of the queue.
  if (must_be_last_ && !entries_.empty()) return must_be_last_message(entries_.back().text);
  entries_.push_back(PendingEntry{std::string(text), menu});
  return {};
}

std::string CommandQueue::add_confirmed(std::string_view text, int menu) {
  if (full()) return std::string(queue_message::queue_is_full);
  if (std::string refusal = refusal_behind_alone(); !refusal.empty()) return refusal;
  entries_.push_back(PendingEntry{std::string(text), menu});
  return {};
}

std::string CommandQueue::add_must_be_last(std::string_view text, int menu) {
  std::string refusal = add_confirmed(text, menu);
  // The mark is set only when the entry was really queued; a refusal leaves it as it was.
  if (refusal.empty()) must_be_last_ = true;
  return refusal;
}

std::string CommandQueue::add_alone(std::string_view text, int menu) {
  if (full()) return std::string(queue_message::queue_is_full);
  // Such a command needs an empty queue, and refusal_behind_alone() then keeps later entries from
  // joining it.
  if (!entries_.empty()) return std::string(queue_message::queue_not_empty);
  entries_.push_back(PendingEntry{std::string(text), menu});
  return {};
}

std::string CommandQueue::add_option(int command, int option, int menu) {
  const bool in_range =
      (option >= 1 && option <= highest_option(command)) || (option == 99 && offers_all_option(command));
  if (!has_option_menu(command) || !in_range) return std::string(queue_message::invalid_option);
  // Tested before full(), because a queue filled with options of this one command is full as well
  // and would otherwise get the general message.
  if (count_of(command) >= pending_capacity) return std::string(queue_message::option_queue_full);
  if (full()) return std::string(queue_message::command_queue_full);
  // The text is put together in the typed form, "34" and 2 giving "34.2", and add_ordinary still
  // applies the rules on what may stand behind what.
  return add_ordinary(std::to_string(command) + "." + std::to_string(option), menu);
}

void CommandQueue::remove_command(int command) {
  // Compares the number before the point, so "34.1" and "34.99" both go when command 34 is
  // removed.
  std::erase_if(entries_, [command](const PendingEntry& e) { return command_number_of(e.text) == command; });
}

void CommandQueue::erase() {
  entries_.clear();
  must_be_last_ = false;
}

void CommandQueue::replace_with(PendingEntry entry) {
  entries_.clear();
  // The mark belongs to the entries just cleared and would otherwise block commands behind the new
  // one.
  must_be_last_ = false;
  entries_.push_back(std::move(entry));
}

int CommandQueue::count_of(int command) const {
  return int(std::count_if(entries_.begin(), entries_.end(), [command](const PendingEntry& e) {
    return command_number_of(e.text) == command;
  }));
}

std::string CommandQueue::option_list(int command) const {
  std::string out;
  for (const PendingEntry& e : entries_) {
    if (command_number_of(e.text) != command) continue;
    if (!out.empty()) out += ",";
    const std::string& t = e.text;
    // The last two characters tell the option lengths apart: "25.10" ends in "10" and is taken
    // whole, "25.3" ends in ".3" and gives only "3", so the two together read "3,10".
    const std::string last_two = t.size() >= 2 ? t.substr(t.size() - 2) : t;
    const bool two_digits = last_two.size() == 2 && last_two[0] >= '0' && last_two[0] <= '9' &&
                            last_two[1] >= '0' && last_two[1] <= '9';
    if (two_digits && command_number_of(last_two) > 9)
      out += last_two;
    else
      out += t.back();
  }
  return out;
}

void CommandQueue::write_to(const launcher::SessionBlock& session) const {
  for (int i = 0; i < launcher::session_field::queue_slots; ++i) {
    // Unused slots are written as blank entries, so nothing from an earlier queue remains in the
    // session block.
    const bool used = i < size();
    session.set_queued(i, used ? queue_entry_of(entries_[size_t(i)]) : launcher::QueueEntry{});
  }
}

std::vector<ScreenPiece> queue_line_layout(const CommandQueue& queue) {
  constexpr int first_row = 21;
  constexpr int first_column = 12;
  // The heading of 15 characters from column 12 ends at 26, so a continued line starts right below
  // the first entry.
  constexpr int wrap_column = 27;
  constexpr int wrap_after = 70;
  std::vector<ScreenPiece> pieces;
  ScreenPiece piece{first_row, first_column, "Command Queue: "};
  if (queue.empty()) {
    piece.text += "Empty ";
    pieces.push_back(piece);
    return pieces;
  }
  const auto& entries = queue.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    piece.text += entries[i].text;
    // The last entry gets neither a comma nor a line break, so no empty continuation line can
    // follow it.
    if (i + 1 == entries.size()) break;
    piece.text += ",";
    // Measured after the comma: with entries like "34.99," seven reach 27 + 42 = 69 and stay on
    // the line, the eighth reaches 75 and the next entry starts on the line below.
    if (piece.column + int(piece.text.size()) > wrap_after) {
      pieces.push_back(piece);
      piece = ScreenPiece{first_row + 1, wrap_column, ""};
    }
  }
  piece.text += " ";
  pieces.push_back(piece);
  return pieces;
}

}  // namespace shell
