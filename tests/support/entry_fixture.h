// What the entry program fixtures share: a program run on the headless
// machine with the real launcher against the test company "ACME01" on
// drive B:, and the looks at what the run left (its files, the status file,
// item slots, journal records and the screens shown).
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/program_fixture.h"
#include "common/status_file.h"
#include "platform/runtime.h"

namespace entry_fixture {

inline constexpr std::string_view company_prefix = "B:I-ACME01";

// The item index in block 4 of the launcher area, as the queue runner leaves
// it: entry k is two words, the item number doubled and its record A.
inline void poke_word(plat::Runtime& rt, uint16_t segment, uint32_t at, int value) {
  rt.poke(segment, uint16_t(at), value & 0xFF);
  rt.poke(segment, uint16_t(at + 1), (value >> 8) & 0xFF);
}
inline void clear_item_index(plat::Runtime& rt, uint16_t segment, uint16_t block, int capacity) {
  for (int e = 0; e <= capacity; ++e)
    poke_word(rt, segment, block + 4u * uint32_t(e), 0), poke_word(rt, segment, block + 4u * uint32_t(e) + 2, 0);
}
inline void put_item_index_entry(plat::Runtime& rt, uint16_t segment, uint16_t block, int k, int number,
                                 int record) {
  poke_word(rt, segment, block + 4u * uint32_t(k), 2 * number);
  poke_word(rt, segment, block + 4u * uint32_t(k) + 2, record);
}

class EntryFixture : public common_test::ProgramTest {
 public:
  // Runs the session to its end, or to the end of the keys: a test that
  // looks at a message stops typing while it is shown.
  void run() {
    try {
      ProgramTest::run();
    } catch (const plat::ScriptExhausted&) {
    }
  }

  // ---- what the run left ----
  std::vector<uint8_t> file(std::string_view extension) {
    return hm->dos().read_all(std::string(company_prefix) + std::string(extension));
  }
  common::StatusFile status() {
    plat::Runtime rt(hm->machine(), "TEST");
    return common::read_status_file(rt, company_prefix);
  }
  // The item slot at record A `record` (item k is at record 2k - 1).
  common::Item item_at(int record) {
    const std::vector<uint8_t> inv = file(".INV");
    const size_t at = size_t(record - 1) * common::item_record_length;
    common::Item it;
    it.a = common::decode_item_a(std::span<const uint8_t>(inv).subspan(at, common::item_record_length));
    it.b = common::decode_item_b(
        std::span<const uint8_t>(inv).subspan(at + common::item_record_length, common::item_record_length));
    return it;
  }
  // The records of the entries, as the journal writer encodes them.
  static std::vector<uint8_t> journal_bytes(const std::vector<common::JournalEntryBuffer>& entries) {
    std::vector<uint8_t> out;
    for (const auto& e : entries)
      for (const auto& r : common::encode_journal_entry(e)) out.insert(out.end(), r.begin(), r.end());
    return out;
  }
  bool shown(std::string_view text) const {
    return std::any_of(shots.begin(), shots.end(), [&](const common_test::Shot& s) {
      return std::any_of(s.rows.begin(), s.rows.end(),
                         [&](const std::string& r) { return r.find(text) != std::string::npos; });
    });
  }
};

}  // namespace entry_fixture
