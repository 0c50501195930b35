/*
 * Turns a queued command into the program that runs it, by an exact search for its text. A
 * QueueEntry is first spelled as text by command_text, and find_command compares that spelling
 * with the rows from the top down. The rows are constants built into the program, so nothing has
 * to be loaded first and a returned pointer stays valid as long as the program runs. A caller must
 * be ready for nullptr, the answer for a text without a row.
 */
#include "shell/command_table.h"

namespace shell {

namespace {

// The number of rows and command_table_rows must change together: a row too many does not compile,
// and a row too few leaves an empty one at the end, whose code would match an empty text. The
// codes are all different; a second row with a code already present would never be reached by
// find_command. Commands 25, 32, 34 and 73 have rows only with an option, so their bare numbers
// are not found.
constexpr std::array<CommandRow, command_table_rows> rows{{
    {"11", "Enter Purchase Orders", "POE"},
    {"12", "Enter Merchandise Purchased", "RCV"},
    {"13", "Enter Invoice Register", "SLE"},
    {"15", "Enter Inventory Adjustments", "JNL"},
    {"14", "Enter General Journal", "JNL"},
    {"16", "Enter Initial Inventory", "JNL"},
    {"21", "Print Cash Receipts", "JRP"},
    {"22", "Print Merchandise Purchased", "JRP"},
    {"23", "Print Invoice Register", "JRP"},
    {"24", "Print General Journal", "JRP"},
    {"26", "Print Merchandise Purchased (Due Date)", "JRP"},
    {"25.1", "Print Inventory By Item Number", "STK"},
    {"25.2", "Print Inventory By Department Number", "STK"},
    {"25.3", "Print Inventory By Description", "STK"},
    {"25.4", "Print Inventory By Primary Vendor", "STK"},
    {"25.5", "Print Inventory By Category", "STK"},
    {"25.6", "Print Inventory Price List", "STK"},
    {"25.7", "Print Low Balance Inventory Items", "STK"},
    {"25.8", "Print Backordered Inventory Items", "STK"},
    {"25.9", "Print Inventory By Description", "STK"},
    {"25.10", "Print Inventory By Item Number", "STK"},
    {"25.11", "Print Inventory By Category", "STK"},
    {"25.12", "Print Inventory Cost Layers", "STK"},
    {"25.13", "Print Inventory Count Sheet", "STK"},
    {"25.14", "Print Inventory By Branch Location", "STK"},
    {"25.99", "Print Inventory", "STK"},
    {"31", "Post Ledger", "PLD"},
    {"33", "Print Trial Balance", "FST"},
    {"34.99", "Print Sales Analysis", "ANL"},
    {"41", "Process End-of-Period", "PCL"},
    {"42", "Process End-of-Year", "PCL"},
    {"51", "Transfer to G/A", "TRN"},
    {"52", "Transfer to A/R", "TRN"},
    {"62", "Print Price Labels", "FRM"},
    {"61", "Print Purchase Orders", "FRM"},
    {"63", "Print Daily Invoices", "FRM"},
    {"73.1", "Print Schedules (G/L Accounts)", "FST"},
    {"73.2", "Print Schedules (Customers Numeric)", "FST"},
    {"73.3", "Print Schedules (Customers Alphabetic)", "FST"},
    {"73.4", "Print Schedules (Vendors Numeric)", "FST"},
    {"73.5", "Print Schedules (Vendors Alphabetic)", "FST"},
    {"73.99", "Print Schedules (All)", "FST"},
    {"74", "Change Company Code", "CMP"},
    {"71", "Create Company", "CMP"},
    {"72", "Edit Accounts", "EDA"},
    {"32.1", "Print Income Statement Department 1", "FST"},
    {"32.2", "Print Income Statement Department 2", "FST"},
    {"32.3", "Print Income Statement Department 3", "FST"},
    {"32.4", "Print Income Statement Department 4", "FST"},
    {"32.5", "Print Income Statement Department 5", "FST"},
    {"32.6", "Print Income Statement Department 6", "FST"},
    {"32.7", "Print Income Statement Department 7", "FST"},
    {"32.8", "Print Income Statement Department 8", "FST"},
    {"32.9", "Print Income Statement Department 9", "FST"},
    {"32.10", "Print Income Statement Department 0", "FST"},
    {"32.11", "Print Income Statement Consolidated", "FST"},
    {"75", "Recover Space", "RCL"},
    {"32.99", "Income Statement All", "FST"},
    {"34.1", "Print Sales Analysis By Item Number", "ANL"},
    {"34.2", "Print Sales Analysis By Category", "ANL"},
    {"34.3", "Print Sales Analysis By Department", "ANL"},
    {"98", "Convert Data Disk", "UX"},
    {"99", "Convert Data Disk", "UPG"},
}};

}  // namespace

const std::array<CommandRow, command_table_rows>& command_table() { return rows; }

std::string command_text(const launcher::QueueEntry& entry) {
  std::string text = std::to_string(entry.command_number);
  // The option is written as a whole number, not as a decimal fraction: option 1 of command 32
  // gives "32.1" and option 10 gives "32.10". As numbers the two would be equal, so commands are
  // matched as text.
  if (entry.option_number != 0) text += "." + std::to_string(entry.option_number);
  return text;
}

const CommandRow* find_command(std::string_view text) {
  for (const CommandRow& row : rows)
    if (row.command_code == text) return &row;
  return nullptr;
}

}  // namespace shell
