// The ledger index: a table of (number x 2, ledger record) entries divided
// into sections by the status file's section starts. Sections 0 to 2 (G/L
// accounts, customers, vendors) are each sorted by key without two equal
// keys; sections 3 to 5 stay empty; entries section_start(6) up to the entry
// count section_start(7) - 1 are the free area of ledger records to reuse.
// Entry 0 is (0, 0). Saved as the memory image ".X".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/ledger_file.h"
#include "common/status_file.h"
#include "platform/runtime.h"

namespace common {

struct LedgerIndexEntry {
  int16_t key = 0;     // number x 2; 0 in entry 0 and in the free area
  int16_t record = 0;  // ledger record
  bool operator==(const LedgerIndexEntry&) const = default;
};

// Make room fails with this status when the free area is empty and a new
// entry would lie beyond entry 5016.
inline constexpr int ledger_limit_status = 102;
inline constexpr int ledger_free_area_limit = 5016;
// Limits the account editor checks before an add.
inline constexpr int ledger_max_section_entries = 5000;  // sections 0 to 5 together
inline constexpr int ledger_max_gl_entries = 500;        // section 0

// The program's table: entries 0 .. section_start(7) - 1. The section starts
// live in the status file, which the operations below keep up to date.
struct LedgerIndex {
  std::vector<LedgerIndexEntry> entries;
};

// The index of a new company: entry i = (key of record i, i) for the 17
// records of initial_ledger(); starts 1, 18, 18, 18, 18, 18, 18, 18.
LedgerIndex new_company_ledger_index();

// Position of `number` in section `kind`: the first entry whose key halved
// equals it; 0 for an empty section (the table is not looked at) or no match.
int find_account(const LedgerIndex& index, const SectionStarts& starts, int kind, double number);
// The positions of one section's numbers for a program that looks up
// thousands of them in an index that does not change meanwhile (the
// posting): the section is gone through once, then a number takes one step.
// find() answers what find_account() answers for the index and starts
// given, which must outlive the table.
class SectionPositions {
 public:
  SectionPositions(const LedgerIndex& index, const SectionStarts& starts, int kind);
  int find(int number) const;

 private:
  const LedgerIndex& index_;
  const SectionStarts& starts_;
  int kind_ = 0;
  // A section out of order (damaged) is searched as find_account searches it.
  bool in_order_ = true;
  int lowest_ = 0;                  // the lowest number of the section
  std::vector<int16_t> positions_;  // by number - lowest_: its first entry, 0 none
};

// The first entry of section k whose key is above number x 2, else the
// section's end. Meeting an equal key is a broken invariant (error 5).
int insertion_position(const LedgerIndex& index, const SectionStarts& starts, int k, double number);
// Makes sure the free area holds an entry: 0, or ledger_limit_status.
int make_room(LedgerIndex& index, SectionStarts& starts);
// Inserts a free entry at position p of section k and returns its record;
// the caller sets the entry's key. The free area must not be empty.
int insert_entry(LedgerIndex& index, SectionStarts& starts, int p, int k);
// Removes position p of section k; its record goes to the front of the free
// area. The ledger record itself stays until reused.
void delete_entry(LedgerIndex& index, SectionStarts& starts, int p, int k);

// The table and the starts agree and stay inside their capacities: entry 0
// is (0, 0), records of entries 1.. are 1..5016. Raises damaged_file_error
// otherwise (used after a load).
void check_ledger_index(const LedgerIndex& index, const SectionStarts& starts);

// ".X" in slot 1: loaded whole into the table (at least section_start(7)
// entries, within the capacity, else damaged_file_error; the table keeps
// exactly section_start(7) entries) and saved with entries 0 .. count - 1.
LedgerIndex load_ledger_index(plat::Runtime& rt, std::string_view prefix, const SectionStarts& starts);
void write_ledger_index(plat::Runtime& rt, std::string_view prefix, const LedgerIndex& index);
// The data bytes of the image (4 bytes an entry, words little-endian).
std::vector<uint8_t> ledger_index_bytes(const LedgerIndex& index);

// Creates the ledger file (records 1..17 of initial_ledger(), slot 2, left
// closed) and its index image ".X" for a new company.
void write_new_company_ledger(plat::Runtime& rt, std::string_view prefix);

// The record of a position, read from and written to the open ledger file.
LedgerRecord read_ledger_record(plat::Runtime& rt, const LedgerIndex& index, int position);
void write_ledger_record(plat::Runtime& rt, const LedgerIndex& index, int position,
                         const LedgerRecord& value);

}  // namespace common
