// The journal file ".J": 17-byte records, entries back to back. An entry is a
// head record, its detail records (one per journal line) and its text
// records. Status cell 7 tells how many records are in use; the next entry
// starts right behind them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/decoded_files.h"
#include "common/status_file.h"
#include "platform/runtime.h"

namespace common {

inline constexpr int journal_record_length = 17;
inline constexpr int journal_reference_width = 8;
inline constexpr int journal_text_part_width = 16;
// Readers rebuild at most this much of an entry text; writers keep to it.
inline constexpr int journal_text_max = 255;
// A detail marker is 129 + line number in one byte: lines 0 .. 126.
inline constexpr uint8_t journal_detail_marker_base = 129;
inline constexpr int journal_max_lines = 127;
// Chain links are 16-bit record numbers, so no entry may reach past this.
inline constexpr int journal_max_records = 32767;

// Kinds of entry; the codes are those of the ledger printout.
enum class JournalKind : uint8_t {
  checks = 1,                 // CD, not written by this module
  cash_receipts = 2,          // CR, amount tendered on an invoice of a named customer
  invoice_register = 3,       // IR, sales and sales tax of an invoice
  merchandise_purchased = 4,  // MP
  kind_5 = 5,                 // CS, not written by this module
  general_journal = 6,        // GJ, general journal, adjustments, initial inventory, cost of sales
};
inline constexpr std::string_view journal_kind_codes = "CDCRIRMPCSGJ";
// "CD" .. "GJ"; "??" for a byte that is no kind.
std::string_view journal_kind_code(int kind);

// What the first byte of a record makes of it.
enum class JournalRecordType { head, detail, text, invalid };
JournalRecordType journal_record_type(uint8_t first_byte);

// Byte offsets of the three record layouts.
namespace journal_offset {
inline constexpr size_t kind = 0;  // head: 1..6
inline constexpr size_t entry_date = 1;
inline constexpr size_t reference = 5;
inline constexpr size_t last_detail_index = 13;
inline constexpr size_t first_text_count = 14;
inline constexpr size_t text_count = 15;
inline constexpr size_t head_spare = 16;  // written 0, never read

inline constexpr size_t line_marker = 0;  // detail: 129 + line
inline constexpr size_t account_number = 1;
inline constexpr size_t subsidiary_number = 3;
inline constexpr size_t amount = 5;
inline constexpr size_t account_chain_link = 13;
inline constexpr size_t subsidiary_chain_link = 15;

inline constexpr size_t text_marker = 0;  // text: 0
inline constexpr size_t text_part = 1;
}  // namespace journal_offset

using JournalRecordBytes = std::array<uint8_t, journal_record_length>;

struct JournalHeadRecord {
  JournalKind kind = JournalKind::general_journal;
  float entry_date = 0;           // YYMMDD as one number
  std::string reference;          // 8 characters as stored
  uint8_t last_detail_index = 0;  // N: detail records - 1
  uint8_t first_text_count = 0;   // X: 0 in entries of this module
  uint8_t text_count = 0;         // T
  bool operator==(const JournalHeadRecord&) const = default;
};

struct JournalDetailRecord {
  uint8_t line = 0;                // 0..126; the marker is 129 + line
  int16_t account_number = 0;      // the plain number, not doubled
  int16_t subsidiary_number = 0;   // customer or vendor, 0 none
  double amount = 0;               // cents, debit positive
  int16_t account_chain_link = 0;  // filled in by the posting sort phase
  int16_t subsidiary_chain_link = 0;
  bool operator==(const JournalDetailRecord&) const = default;
};

struct JournalTextRecord {
  std::string text_part;  // 16 characters as stored
  bool operator==(const JournalTextRecord&) const = default;
};

JournalRecordBytes encode_journal_head(const JournalHeadRecord& head);
JournalRecordBytes encode_journal_detail(const JournalDetailRecord& detail);
JournalRecordBytes encode_journal_text(std::string_view part);
// The decoders take the layout whatever the first byte holds.
JournalHeadRecord decode_journal_head(std::span<const uint8_t> bytes);
JournalDetailRecord decode_journal_detail(std::span<const uint8_t> bytes);
JournalTextRecord decode_journal_text(std::span<const uint8_t> bytes);

// A date "MM/DD/YY" as the number YYMMDD (01/05/86 gives 860105).
float journal_date(std::string_view mm_dd_yy);

// One journal line of an entry being built.
struct JournalLine {
  int16_t account_number = 0;
  int16_t subsidiary_number = 0;
  double amount = 0;
  int16_t account_chain_link = 0;
  int16_t subsidiary_chain_link = 0;
  bool operator==(const JournalLine&) const = default;
};

// An entry as a program builds it before it is written; N is lines - 1.
struct JournalEntryBuffer {
  JournalKind kind = JournalKind::general_journal;
  float date = 0;  // YYMMDD
  std::string reference;
  std::vector<JournalLine> lines;
  std::string text;  // lines of the text separated by character 20
  bool operator==(const JournalEntryBuffer&) const = default;
};

// Records an entry takes: head, details and text records.
int journal_entry_records(const JournalEntryBuffer& entry);
// The records of an entry in file order.
std::vector<JournalRecordBytes> encode_journal_entry(const JournalEntryBuffer& entry);

// ---- the file in slot 1 ----
// Opens ".J" as a random file of 17-byte records. A missing file is not
// created: the result is file_missing_flag (101), else 0.
int open_journal_file(plat::Runtime& rt, std::string_view prefix);
// Deletes ".J" if it is there and creates it empty (left closed).
void create_journal_file(plat::Runtime& rt, std::string_view prefix);
// Records in the open journal file (from its length).
int journal_file_records(plat::Runtime& rt);

// The status cells 7, 8 and 9 as whole numbers, checked: cell 7 may not lie
// beyond the open journal file's records, cells 8 and 9 not beyond cell 7.
// Anything else is damaged_file_error.
struct JournalCounters {
  int records_used = 0;
  int detail_count = 0;
  int entry_count = 0;
};
JournalCounters checked_journal_counters(plat::Runtime& rt, const StatusFile& status);

// Appends the entry to the open journal file at records cell 7 + 1 onward
// and advances cells 7, 8 and 9; the caller sets the journal state and
// writes the status file. An entry without lines, or whose amounts are all
// 0, writes nothing (false). More than 127 lines or a text longer than 255
// characters is error 5; an entry that would reach beyond record 32767 is a
// full disk (61). An error while writing passes to the caller's trap with
// the counters unchanged: the records written lie beyond cell 7 and the
// next entry overwrites them.
bool write_journal_entry(plat::Runtime& rt, const JournalEntryBuffer& entry, StatusFile& status);

// The form of the receiving program and the cost-of-sales transfer: a full
// disk stops the writing and gives file_missing_flag (101) with the counters
// unchanged; any other error passes on. 0 when written (or nothing to write).
int write_journal_entry_trapping_full_disk(plat::Runtime& rt, const JournalEntryBuffer& entry,
                                           StatusFile& status);

// The entry whose head is record `head_record` of the open journal file.
// Every record of it must lie inside the records in use (`records_used`)
// and carry the marker its place demands, else damaged_file_error. The text
// is rebuilt from the second text group, at most 255 characters, the blanks
// of the last record included. `next_record` (when given) receives the
// record behind the entry.
JournalEntryBuffer read_journal_entry(plat::Runtime& rt, int head_record, int records_used,
                                      int* next_record = nullptr);
// The same into `entry`, whose room is used again: for entries read one
// after the other by the thousand. On an error `entry` is left part read.
void read_journal_entry(plat::Runtime& rt, int head_record, int records_used, JournalEntryBuffer& entry,
                        int* next_record = nullptr);

// ---- the whole journal in memory ----
// For the programs that go through every entry (the posting): the records
// 1 .. `records_used` of the open journal file, read in one pass into
// `records` (17 bytes each, back to back; its room is used again).
void read_journal_records(plat::Runtime& rt, int records_used, std::vector<uint8_t>& records);
// The same records when they are, byte for byte, the bytes kept for the
// journal file `name` (common/decoded_files.h): those are handed back, the
// file read through a small piece of memory to compare them, instead of a
// copy of their own. The ledger posting reads the journal the sort phase
// left this way.
KeptBytes read_journal_records_as_kept(plat::Runtime& rt, std::string_view name, int records_used);
// Record `r` (from 1) of such records; the caller sees to it that it is there.
inline std::span<const uint8_t, journal_record_length> journal_record(std::span<const uint8_t> records,
                                                                      int r) {
  return records.subspan(size_t(r - 1) * journal_record_length).first<journal_record_length>();
}
// The entry whose head is record `head_record` of `records` (every record
// in use): the same entry, read with the same checks, as from the file.
void read_journal_entry(std::span<const uint8_t> records, int head_record, JournalEntryBuffer& entry,
                        int* next_record = nullptr);

}  // namespace common
