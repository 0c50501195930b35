// What the transfer writes into, and reads of, the general-accounting and
// receivables modules: their status files, the few configuration numbers,
// the receivables journal and invoice index records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

namespace exchange {

enum class TargetModule { general_accounting, receivables };

// n, n cells, the section starts (8 for G/A, 7 for A/R) and, for A/R, the
// five totals in cents.
struct TargetStatus {
  std::vector<float> cells;  // [0] unused
  std::vector<int> starts;
  std::array<double, 5> ar_total{};
  float& cell(int i) { return cells.at(size_t(i)); }
  int start(int k) const { return k >= 0 && size_t(k) < starts.size() ? starts[size_t(k)] : 0; }
};
int target_start_count(TargetModule m);
// Reads `name` in slot `slot`; errors pass to the caller's trap.
TargetStatus read_target_status(plat::Runtime& rt, int slot, std::string_view name, TargetModule m);
void write_target_status(plat::Runtime& rt, int slot, std::string_view name, const TargetStatus& s,
                         TargetModule m);

namespace target_cell {
inline constexpr int ga_last_entry_number = 2;
inline constexpr int ga_journal_state = 6;
inline constexpr int ga_records_used = 7;
inline constexpr int ga_detail_count = 8;
inline constexpr int ga_entry_count = 9;
inline constexpr int ar_entry_counter_1 = 9;
inline constexpr int ar_entry_counter_2 = 10;
inline constexpr int ar_records_used = 11;
inline constexpr int ar_record_counter_2 = 12;
inline constexpr int ar_entries_arrived = 13;
inline constexpr int ar_invoice_index_used = 15;
}  // namespace target_cell

struct TargetConfig {
  int ga_ar_link = 0;              // G/A number 2
  int ga_ap_link = 0;              // G/A number 4
  int ar_keeps_invoice_index = 0;  // A/R number 4
};
TargetConfig read_target_config(plat::Runtime& rt, int slot, std::string_view name, TargetModule m);

struct TargetIndexEntry {
  int key = 0;
  int record = 0;
};
// Entry n (from 0) of an index image opened as 1-byte records in `slot`.
TargetIndexEntry read_index_entry_bytes(plat::Runtime& rt, int slot, int n);

// ---- receivables journal (".J") and invoice index (".CI"), 10 bytes ----
inline constexpr int receivables_record_length = 10;
using ReceivablesRecordBytes = std::array<uint8_t, receivables_record_length>;
namespace receivables_offset {
inline constexpr size_t kind = 0;
inline constexpr size_t entry_date = 1;
inline constexpr size_t head_word = 5;
inline constexpr size_t head_byte = 7;
inline constexpr size_t detail_count = 8;
inline constexpr size_t text_count = 9;
inline constexpr size_t customer_number = 0;  // reference record
inline constexpr size_t reference = 2;
inline constexpr size_t account_number = 0;  // detail record
inline constexpr size_t amount = 2;
inline constexpr size_t index_reference = 0;  // invoice index record
inline constexpr size_t index_customer = 8;
}  // namespace receivables_offset
inline constexpr int receivables_invoice = 2;
inline constexpr int receivables_receipt = 3;

ReceivablesRecordBytes encode_receivables_head(int kind, float date, int detail_count);
ReceivablesRecordBytes encode_receivables_reference(int customer, std::string_view reference);
ReceivablesRecordBytes encode_receivables_detail(int account, double amount);
ReceivablesRecordBytes encode_receivables_text();
ReceivablesRecordBytes encode_receivables_invoice_index(std::string_view reference, int customer);
// The reference sent to A/R: the I/C one, or "I/C" + the customer number
// with its leading blank when that is empty; 8 characters.
std::string receivables_reference(std::string_view ic_reference, int customer);

}  // namespace exchange
