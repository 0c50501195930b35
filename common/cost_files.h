// Three small company files the invoice program leaves for later steps:
// the cost accumulator file ".M" (cost of sales per department, then the
// list of completed purchase orders), the daily invoice file ".VO" (a copy
// of every saved invoice) and the backorder list ".BO" (a memory image).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime.h"

namespace common {

// ---- cost accumulator file, slot 4, 8-byte records ----
inline constexpr int cost_record_length = 8;
inline constexpr int cost_department_count = 10;
inline constexpr int completed_orders_first_record = 11;
inline constexpr int po_number_width = 8;

using DepartmentCosts = std::array<double, cost_department_count>;  // cents, department 1 first

// What the file holds: the ten department sums, then the completed orders.
struct CostAccumulator {
  DepartmentCosts departments{};
  std::vector<std::string> completed_orders;  // 8 characters each
  bool operator==(const CostAccumulator&) const = default;
};
// The file's bytes: records 1 to 10, the orders, the end mark -1. A new
// company's file is that of CostAccumulator{}: ten zeros and -1.
std::vector<uint8_t> cost_accumulator_bytes(const CostAccumulator& content);

void open_cost_file(plat::Runtime& rt, std::string_view prefix);
// Creates (or empties) ".M" with records 1 to 10 holding 0 and record 11 the
// end mark -1; left closed.
void create_cost_file(plat::Runtime& rt, std::string_view prefix);
// The whole content of the open file.
CostAccumulator read_cost_accumulator(plat::Runtime& rt);

double read_cost_record(plat::Runtime& rt, int record);
void write_cost_record(plat::Runtime& rt, int record, double amount);
DepartmentCosts read_department_costs(plat::Runtime& rt);
void write_department_costs(plat::Runtime& rt, const DepartmentCosts& costs);

// Whether an 8-byte record is the end mark of the completed-order list.
bool is_cost_list_end(std::span<const uint8_t> record);
// The record holding the end mark; a list that runs past the end of the
// file without one is damaged_file_error.
int completed_orders_end(plat::Runtime& rt);
// The completed purchase order numbers, 8 characters each as stored.
std::vector<std::string> read_completed_orders(plat::Runtime& rt);
// Puts the number where the end mark was and the end mark behind it. The new
// end mark is written first, so a write that fails leaves a list that still
// ends properly.
void append_completed_order(plat::Runtime& rt, std::string_view po_number);

// ---- daily invoice file ----
inline constexpr int daily_invoice_max_lines = 50;
inline constexpr int customer_po_width = 8;

struct DailyInvoiceLine {
  double item_number = 0;
  double quantity_ordered = 0;
  double quantity_sold = 0;
  double unit_list_price = 0;  // cents
  bool operator==(const DailyInvoiceLine&) const = default;
};

struct DailyInvoiceRecord {
  std::string invoice_number;  // as shown on the entry screen, may be empty
  std::string date;            // the session's today's date, "MM/DD/YY"
  double customer_number = 0;  // 0 for a cash sale
  std::string customer_po;     // 8 characters, blank-padded when written
  std::vector<DailyInvoiceLine> lines;
  double sales_tax = 0;        // cents
  double amount_tendered = 0;  // minus what was paid (minus the total for a cash sale)
  double discount = 0;         // minus the discount, cents
  bool operator==(const DailyInvoiceRecord&) const = default;
};

// The record's text: one value per line, CR LF, numbers with a leading blank
// or "-" and no trailing blank.
std::string daily_invoice_text(const DailyInvoiceRecord& record);

// Appends a record to ".VO" on `file_number`: a new file when the count of
// invoices is 0, else the end of the file. The file is closed again.
void append_daily_invoice(plat::Runtime& rt, std::string_view prefix, const DailyInvoiceRecord& record,
                          int daily_invoice_count, int file_number = 1);
// Opens ".VO" for reading from its start (53 when missing).
void open_daily_invoices(plat::Runtime& rt, std::string_view prefix, int file_number = 1);
// The next record of the open file. A line count outside 0..50, a customer
// or item number outside 16 bits, a file that ends inside the record or a
// number beyond the run-time's range is damaged_file_error.
DailyInvoiceRecord read_daily_invoice(plat::Runtime& rt, int file_number = 1);
// The invoice number and the date of the first record (the file closed again).
std::pair<std::string, std::string> read_first_daily_invoice_date(plat::Runtime& rt, std::string_view prefix,
                                                                  int file_number = 1);

// ---- backorder list ----
inline constexpr int backorder_capacity = 200;
inline constexpr int backorder_entry_size = 6;

struct BackorderEntry {
  int16_t customer_key = 0;  // 2 x customer number
  int16_t item_key = 0;      // 2 x item number
  int16_t backorder_quantity = 0;
  bool operator==(const BackorderEntry&) const = default;
};

// Entries 1..count in ascending customer key; one customer's entries in the
// order they were recorded. Entry 0 is a placeholder (written as zeros).
class BackorderList {
 public:
  int count() const { return count_; }
  const BackorderEntry& entry(int i) const { return entries_.at(size_t(i)); }
  BackorderEntry& entry(int i) { return entries_.at(size_t(i)); }

  // The entry of this customer and item, 0 when none.
  int find(int16_t customer_key, int16_t item_key) const;
  // The position a new entry of this customer goes to: behind every entry of
  // the same or a lower customer key.
  int insertion_position(int16_t customer_key) const;
  // Inserts and returns the position; 0 (nothing changed) when the list is full.
  int insert(const BackorderEntry& e);
  // Removes entry i (1..count).
  void remove(int i);

  // The image data: entries 0 .. count, 6 bytes each.
  std::vector<uint8_t> bytes() const;
  // Takes the image data of `count` entries; a count beyond the capacity or
  // data shorter than 6 x count + 6 is damaged_file_error.
  static BackorderList from_bytes(std::span<const uint8_t> data, int count);

 private:
  std::array<BackorderEntry, backorder_capacity + 1> entries_{};
  int count_ = 0;
};

// ".BO" in slot 1. The load takes the count from status cell 13.
BackorderList load_backorder_list(plat::Runtime& rt, std::string_view prefix, int count);
void write_backorder_list(plat::Runtime& rt, std::string_view prefix, const BackorderList& list);

}  // namespace common
