// The module menu's pending command queue and the rules of its command
// prompt: which typed entries are commands of which menu, which commands must
// run alone or last, and how the queue is written into the session block at
// Run Queue. Nothing here touches the screen; the menu shows what it says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "launcher/session_block.h"

namespace shell {

// At most this many commands wait in the menu's queue.
inline constexpr int pending_capacity = 14;

// The refusals of the prompt and the option sub-menus.
namespace queue_message {
inline constexpr std::string_view invalid_command = "Invalid Command";
inline constexpr std::string_view queue_is_full = "Command Queue is Full";
inline constexpr std::string_view queue_not_empty = "Invalid Command-Queue Not Empty";
inline constexpr std::string_view invalid_option = "Invalid Option";
inline constexpr std::string_view option_queue_full = "Option Queue Full";
inline constexpr std::string_view command_queue_full = "Command Queue Full";
}  // namespace queue_message

// "Command " + text + " Must Be Last in Queue".
std::string must_be_last_message(std::string_view last_text);

// One waiting command: the text as it will run ("11", "25.3", "32.10") and
// the menu that was current when it was added.
struct PendingEntry {
  std::string text;
  int menu = 1;
  bool operator==(const PendingEntry&) const = default;
};

// The integer part of an entry's text, and the number behind its point (0
// when there is none).
int command_number_of(std::string_view text);
int option_number_of(std::string_view text);
// The three bytes Run Queue writes for an entry.
launcher::QueueEntry queue_entry_of(const PendingEntry& entry);

// Commands that run alone (nothing before or behind them), the ones that need
// the confirmation screen first, and the one that must be last.
bool runs_alone(int command);
bool needs_confirmation(int command);
inline constexpr int must_be_last_command = 72;

// The option sub-menus: 25 in menu 1; 32, 34 and 73 in menu 2.
bool has_option_menu(int command);
// The highest option a sub-menu offers (25: 14, 32: 11, 34: 3, 73: 5), and
// whether it also offers 99 ("all"), which 25 does not.
int highest_option(int command);
bool offers_all_option(int command);

// What an entry accepted at the command prompt asks for.
enum class PromptKind {
  invalid,       // "Invalid Command"
  action,        // the action lines 1..6 (Run Queue, Erase Queue, ...), in `number`
  queue_full,    // "Command Queue is Full"
  ordinary,      // a command (or a typed option form) to append
  alone,         // 59, 71, 74, 75, 91
  confirm,       // 41, 42, 51, 52: after the confirmation screen
  must_be_last,  // 72
  option_menu,   // 25, 32, 34, 73 typed alone
};

struct PromptChoice {
  PromptKind kind = PromptKind::invalid;
  int number = 0;    // the action (1..6) or the command number
  std::string text;  // what would be queued
};

// Reads an accepted prompt entry. `typed` is the field's text and `value`
// its value as the field editor gives it (a typed point makes it hundredths:
// "25.3" is 2530, "5." is 500); `menu` the current menu (1 or 2) and
// `pending` the number of waiting commands. A value 500..599 is action 5
// (Change Menu); any other entry of three characters is invalid; option forms
// are told apart by their length and the point as third character, so "25.1"
// is option 1 and "25.10" option 10.
PromptChoice classify_prompt_entry(std::string_view typed, double value, int menu, int pending);

class CommandQueue {
 public:
  const std::vector<PendingEntry>& entries() const { return entries_; }
  int size() const { return int(entries_.size()); }
  bool empty() const { return entries_.empty(); }
  bool full() const { return size() >= pending_capacity; }
  // A command that must run alone is waiting (only possible as the sole entry).
  bool holds_alone_command() const;

  // Set when 72 is queued; cleared by erase() and whenever 41, 42, 51 or 52
  // is typed (clear_must_be_last()).
  bool must_be_last() const { return must_be_last_; }
  void clear_must_be_last() { must_be_last_ = false; }

  // Each add returns the refusal message, or "" when the entry was appended.
  // An ordinary command: refused behind a command that runs alone and while
  // the must-be-last state is set.
  std::string add_ordinary(std::string_view text, int menu);
  // 41, 42, 51, 52 after "GO" (never refused by the must-be-last state) and
  // 72, which sets it; both are refused behind a command that runs alone.
  std::string add_confirmed(std::string_view text, int menu);
  std::string add_must_be_last(std::string_view text, int menu);
  // A command that runs alone: refused when anything is waiting, else the
  // only entry.
  std::string add_alone(std::string_view text, int menu);
  // An option chosen in a sub-menu, queued as command + "." + option. Checks
  // the option's range, then "Option Queue Full" (14 of this command), then
  // "Command Queue Full", then the rules of add_ordinary.
  std::string add_option(int command, int option, int menu);

  // Option 0 of a sub-menu: every waiting entry of `command` goes, the others
  // keep their order.
  void remove_command(int command);
  // Erase Queue: nothing waits and the must-be-last state is cleared.
  void erase();
  // The single command that replaces the queue (the data conversion, 99).
  void replace_with(PendingEntry entry);

  // The sub-menu's option list: for each waiting entry of `command`, its last
  // two characters when they form a number above 9, else its last one,
  // separated by ","; "" when none waits.
  std::string option_list(int command) const;
  int count_of(int command) const;

  // Run Queue: entry i becomes the QueueEntry at session bytes 64 + 3i, and
  // every slot behind the last one is cleared, so no command of an earlier
  // queue can run from a stale slot.
  void write_to(const launcher::SessionBlock& session) const;

 private:
  std::string refusal_behind_alone() const;
  std::vector<PendingEntry> entries_;
  bool must_be_last_ = false;
};

// Where the queue line of the menu's panel goes: row 21 from column 12,
// "Command Queue: " and "Empty " or the texts separated by ","; after each ","
// that leaves the cursor past column 70 the list goes on at row 22, column
// 27; a final blank. Each piece is written in inverse at its place.
struct ScreenPiece {
  int row = 0;
  int column = 0;
  std::string text;
  bool operator==(const ScreenPiece&) const = default;
};
std::vector<ScreenPiece> queue_line_layout(const CommandQueue& queue);

}  // namespace shell
