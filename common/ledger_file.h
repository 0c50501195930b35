// The ledger file ".L": 51-byte records of G/L accounts, customers and
// vendors. Numbers are kept doubled in a 16-bit word (an odd word is a G/L
// heading, number x999.5); amounts are cents in 8-byte MBF reals.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"

namespace common {

inline constexpr int ledger_record_length = 51;
inline constexpr int ledger_name_width = 27;

// Byte offsets of a ledger record.
namespace ledger_offset {
inline constexpr size_t class_or_address = 0;
inline constexpr size_t number_x2 = 2;
inline constexpr size_t name = 4;
inline constexpr size_t aux_1 = 31;
inline constexpr size_t aux_2 = 33;
inline constexpr size_t period_amount = 35;
inline constexpr size_t balance_forward = 43;
inline constexpr size_t extension_records = 35;  // second layout: four words
}  // namespace ledger_offset

struct LedgerRecord {
  // G/L account: class 1..5. Customer or vendor: its address record, 0 none.
  int16_t class_or_address = 0;
  double number = 0;  // halved; 999.5 for a heading
  std::string name;   // trailing blanks removed
  int16_t aux_1 = 0;  // posting chains (first and last journal detail)
  int16_t aux_2 = 0;
  double period_amount = 0;  // cents, debit positive
  double balance_forward = 0;

  double balance() const { return period_amount + balance_forward; }
  bool operator==(const LedgerRecord&) const = default;
};

using LedgerRecordBytes = std::array<uint8_t, ledger_record_length>;

// The number x 2 as the 16-bit key word (error 6 when it does not fit).
int16_t ledger_key(double number);

LedgerRecordBytes encode_ledger_record(const LedgerRecord& record);
LedgerRecord decode_ledger_record(std::span<const uint8_t> bytes);

// A record reached through section 3 (another module's ledger): the first
// five fields, then four extension record numbers (0 ends them).
struct LedgerExtensionView {
  LedgerRecord head;  // amounts not read: 0
  std::array<int16_t, 4> extension_records{};
};
LedgerExtensionView decode_ledger_extension_view(std::span<const uint8_t> bytes);

// The class of a G/L account number through the account range table (1000 to
// 9998; 0 outside it).
int account_class(double number);

// Records 1..17 of a new company, all of the G/L section, amounts 0.
std::vector<LedgerRecord> initial_ledger();

// ---- the file in slot 2 ----
void open_ledger_file(plat::Runtime& rt, std::string_view prefix);
LedgerRecord read_ledger_record_at(plat::Runtime& rt, int record);
void write_ledger_record_at(plat::Runtime& rt, int record, const LedgerRecord& value);
LedgerExtensionView read_ledger_extension_view_at(plat::Runtime& rt, int record);

// For each extension record of `view` in order (stopping at the first 0),
// reads it (a word, then six amounts) and appends amounts 1-3 and 4-6 as two
// entries, stopping when `entries` holds `capacity` entries.
void read_ledger_extension_records(plat::Runtime& rt, const LedgerExtensionView& view,
                                   std::vector<std::array<double, 3>>& entries, size_t capacity);

}  // namespace common
