// C03JNL: the journal entry program of commands 14 "Enter General
// Journal", 15 "Enter Inventory Adjustments" and 16 "Enter Initial
// Inventory". Every entry is a general-journal entry (kind 6) under the
// company's next journal-entry number: a header (date and JE#), the lines,
// an explanation, then the entry is written to the journal and the next one
// begins.
//
// Inside the program the command numbers 14 and 15 are swapped, so that 14
// means the adjustments, 15 the general journal and 16 the initial
// inventory. The general journal takes free lines of account and amount
// that must balance. The adjustments and the initial inventory take one item
// per line, change its cost layers and branch quantities at once and collect
// the amounts in 21 fixed lines: the inventory account, then the shrink and
// the overage account of each department.
//
// The screens live in three files: journal_entry.cpp (start, header,
// explanation, posting and the end), journal_entry_general.cpp (the
// general-journal lines) and journal_entry_items.cpp (the item lines, the
// branch screen and the summary).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/amount.h"
#include "common/cost_layers.h"
#include "common/item_file.h"
#include "entry/entry_program.h"

namespace entry {

// The program's own meaning of the three commands (14 and 15 swapped).
enum class JournalCommand { inventory_adjustments = 14, general_journal = 15, initial_inventory = 16 };

// The internal code of a command of the menu: 14 and 15 swap, 16 stays;
// nothing for any other command.
std::optional<JournalCommand> journal_command_of(int command_number);

// The journal-entry number that follows `number`: 1 after 99999.
int next_journal_entry_number(double number);

inline constexpr int general_line_capacity = 12;
inline constexpr int item_line_capacity = 20;
inline constexpr int explanation_line_width = 36;
inline constexpr int explanation_budget = 253;
inline constexpr int explanation_max_lines = 2;
// Typed amounts of the general journal: 0 and anything above this (in
// cents) are refused.
inline constexpr double general_amount_limit = 999999999;
inline constexpr double branch_quantity_limit = 65000;

class JournalEntry : public EntryProgram {
 public:
  JournalEntry();

 protected:
  void start() override;
  // One entry: header, lines, explanation, posting.
  void run_document() override;

 private:
  // Where a screen goes on when it ends.
  enum class LinesEnd { finished, back_to_header };
  enum class ExplanationEnd { post, back_to_lines };
  enum class HeaderStart { begin, je_number };
  enum class LineStep { item, quantity, branches, cost, confirm, done, to_header, to_summary };

  struct GeneralLine {
    int account = 0;
    double amount = 0;  // cents, debit positive
  };

  // The item line being entered.
  struct ItemLine {
    int position = 0;  // in the item index
    int number = 0;
    common::Item item;
    double book = 0;      // q1 + q2 + q3
    double quantity = 0;  // the quantity field: counted, or added for the initial inventory
    double actual = 0;
    double difference = 0;  // book - actual
    double unit_cost = 0;   // cents
    double total_shown = 0;
    std::array<double, common::item_branch_count> locations{};
    double central = 0;
    bool from_branches = false;  // the actual quantity came from the branch screen
    bool changed = false;        // the branch screen changed the total
    int branch_field = 0;        // where the branch screen starts: 1..count, count + 1 the central
  };

  // ---- start, header and end (journal_entry.cpp) ----
  void read_journal_files();
  // The header up to the point where the lines are taken.
  void take_header(HeaderStart from);
  void draw_header();
  // The JE# field; F1 and F2 end the program.
  enum class JeFieldEnd { accepted, back };
  JeFieldEnd take_je_number();
  // F1 (true) or F2 on an empty field: the key code the field ended with.
  static bool is_end_key(int exit);
  static bool is_flush_key(int exit);

  // ---- explanation and posting (journal_entry.cpp) ----
  ExplanationEnd take_explanation(int heading_row, double total);
  void post_entry();
  std::string explanation_text() const;

  // ---- general journal (journal_entry_general.cpp) ----
  LinesEnd take_general_lines();
  // The amount field of line `n`: true when accepted, false after backspace.
  bool take_general_amount(int n);
  void show_general_total();

  // ---- item lines (journal_entry_items.cpp) ----
  LinesEnd take_item_lines();
  // The steps of one line, each giving the step that follows.
  LineStep item_step(ItemLine& line);
  LineStep quantity_step(ItemLine& line);
  LineStep branch_step(ItemLine& line);
  LineStep valuation(ItemLine& line);
  LineStep cost_step(ItemLine& line);
  LineStep confirm_step(ItemLine& line);
  // Applies an accepted line to the item and the entry's amounts: false
  // when the item cannot hold the result (nothing changed).
  bool apply_item_line(ItemLine& line);
  void draw_item_frame();
  void draw_item_facts(const ItemLine& line);
  void show_location(const ItemLine& line, int j);
  void show_central(const ItemLine& line);
  void work_out_central(ItemLine& line) const;
  // The summary of the touched accounts: the row after its last line, or
  // nothing when no line has an amount.
  std::optional<int> show_summary();
  // The step a backspace from the cost or the answer leads to.
  LineStep quantity_source(const ItemLine& line) const;

  // ---- shared screen pieces ----
  // The name of G/L account `account`.
  std::string account_name(int account);

  JournalCommand command_ = JournalCommand::general_journal;
  common::CostingMethod costing_ = common::CostingMethod::fifo;
  int department_count_ = 0;

  // The header.
  std::string entry_date_;  // "MM/DD/YY"; "00/00/00" asks for the date
  int je_number_ = 1;

  // The general journal.
  std::array<GeneralLine, general_line_capacity> general_lines_{};
  int general_count_ = 0;
  double general_total_ = 0;

  // Adjustments and the initial inventory: the 21 fixed lines.
  std::array<int, common::adjustment_line_count> item_accounts_{};
  common::AdjustmentLines item_amounts_{};
  int item_count_ = 0;

  // The explanation of the entry being finished.
  std::vector<std::string> explanation_;
};

}  // namespace entry
