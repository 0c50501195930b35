// Ledger records: encoding, the account classes and the new company's ledger.
#include "common/ledger_file.h"

#include <cmath>

#include "common/record_access.h"
#include "common/record_bytes.h"
#include "platform/numbers.h"

namespace common {
namespace {

// Only trailing blanks go; leading and inner ones stay. A field of nothing but blanks finds no
// last character and becomes an empty string.
std::string trimmed_text(std::span<const uint8_t> b, size_t off, size_t width) {
  std::string s = text_at(b, off, width);
  auto end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

LedgerRecord decode_head(std::span<const uint8_t> b) {
  // This one length check also covers the callers' later reads, since the last field, the balance
  // forward at 43, ends exactly at byte 51.
  if (b.size() < size_t(ledger_record_length)) damaged_file();
  LedgerRecord r;
  r.class_or_address = word_at(b, ledger_offset::class_or_address);
  // Dividing by 2.0 keeps the half of a heading: word 1999 gives 999.5, word 2000 gives 1000.
  r.number = word_at(b, ledger_offset::number_x2) / 2.0;
  r.name = trimmed_text(b, ledger_offset::name, ledger_name_width);
  r.aux_1 = word_at(b, ledger_offset::aux_1);
  r.aux_2 = word_at(b, ledger_offset::aux_2);
  return r;
}

}  // namespace

// The largest number that fits is 16383.5 (word 32767); 16384 would need 32768.
int16_t ledger_key(double number) { return plat::to_int16(number * 2); }

LedgerRecordBytes encode_ledger_record(const LedgerRecord& record) {
  LedgerRecordBytes b{};
  put_word(b, ledger_offset::class_or_address, record.class_or_address);
  put_word(b, ledger_offset::number_x2, ledger_key(record.number));
  put_text(b, ledger_offset::name, size_t(ledger_name_width), record.name);
  put_word(b, ledger_offset::aux_1, record.aux_1);
  put_word(b, ledger_offset::aux_2, record.aux_2);
  put_amount(b, ledger_offset::period_amount, record.period_amount);
  put_amount(b, ledger_offset::balance_forward, record.balance_forward);
  return b;
}

LedgerRecord decode_ledger_record(std::span<const uint8_t> bytes) {
  LedgerRecord r = decode_head(bytes);
  r.period_amount = amount_at(bytes, ledger_offset::period_amount);
  r.balance_forward = amount_at(bytes, ledger_offset::balance_forward);
  return r;
}

// The four words fill bytes 35 to 42, where the other layout has the period amount. The head's
// amounts therefore stay 0, and encoding that head as a full record would overwrite the extension
// numbers.
LedgerExtensionView decode_ledger_extension_view(std::span<const uint8_t> bytes) {
  LedgerExtensionView v;
  v.head = decode_head(bytes);
  for (size_t i = 0; i < v.extension_records.size(); ++i)
    v.extension_records[i] = word_at(bytes, ledger_offset::extension_records + 2 * i);
  return v;
}

// The first upper bound not below the number decides, so the table must stay ascending. A heading
// x999.5 falls into the range it introduces: 1999.5 is past 1999 and takes 2599, class 2. 9999 is
// past the last bound and gives 0.
int account_class(double number) {
  struct Range {
    double upper;
    int account_class;
  };
  static constexpr Range ranges[] = {{1499, 1}, {1799, 1}, {1999, 1}, {2599, 2}, {2999, 2}, {3999, 3},
                                     {4999, 4}, {5999, 5}, {7999, 5}, {8499, 4}, {9998, 5}};
  if (number <= 999) return 0;
  for (const Range& r : ranges)
    if (r.upper >= number) return r.account_class;
  return 0;
}

std::vector<LedgerRecord> initial_ledger() {
  struct Row {
    double number;
    const char* name;
    int16_t account_class;
  };
  // The order is part of the data: a row's place is its record number, and the new company's index
  // takes its keys in this same order, which its binary search needs ascending.
  static constexpr Row rows[] = {
      {1, "Assets", 1},
      {2, "Liabilities", 2},
      {3, "Capital", 3},
      {4, "Income", 4},
      {5, "Expense", 5},
      {999.5, "Current Assets", 1},
      {1499.5, "Fixed Assets", 1},
      {1799.5, "Other Assets", 1},
      {1999.5, "Current Liabilities", 2},
      {2599.5, "Long Term Liabilities", 2},
      {2999.5, "Capital", 3},
      {3999.5, "Income", 4},
      {4999.5, "Cost of Sales", 5},
      {5999.5, "Expenses", 5},
      {7999.5, "Other Income", 4},
      {8499.5, "Other Expenses", 5},
      {9999, "Income Transfer", 4},
  };
  std::vector<LedgerRecord> out;
  for (const Row& r : rows) {
    LedgerRecord rec;
    rec.class_or_address = r.account_class;
    rec.number = r.number;
    rec.name = r.name;
    out.push_back(rec);
  }
  return out;
}

void open_ledger_file(plat::Runtime& rt, std::string_view prefix) {
  rt.open(slot::ledger, company_file(prefix, ".L"), plat::FileMode::random, ledger_record_length);
}

LedgerRecord read_ledger_record_at(plat::Runtime& rt, int record) {
  return decode_ledger_record(rt.get(slot::ledger, record));
}

void write_ledger_record_at(plat::Runtime& rt, int record, const LedgerRecord& value) {
  rt.put(slot::ledger, record, encode_ledger_record(value));
}

LedgerExtensionView read_ledger_extension_view_at(plat::Runtime& rt, int record) {
  return decode_ledger_extension_view(rt.get(slot::ledger, record));
}

void read_ledger_extension_records(plat::Runtime& rt, const LedgerExtensionView& view,
                                   std::vector<std::array<double, 3>>& entries, size_t capacity) {
  for (int16_t ext : view.extension_records) {
    // A 0 ends the list even if a later word is not 0.
    if (ext == 0) break;
    std::vector<uint8_t> b = rt.get(slot::ledger, ext);
    for (size_t half = 0; half < 2; ++half) {
      // Tested before each half, so a record may give only its first entry; entries already
      // present on the call count towards the capacity.
      if (entries.size() >= capacity) return;
      std::array<double, 3> e{};
      // The leading word is skipped: the first half reads at 2, 10 and 18, the second at 26, 34
      // and 42, ending at byte 50 of 51.
      for (size_t k = 0; k < 3; ++k) e[k] = amount_at(b, 2 + 8 * (3 * half + k));
      entries.push_back(e);
    }
  }
}

}  // namespace common
