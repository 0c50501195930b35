// What the entry program fixtures share: a program run on the headless
// machine with the real launcher against the test company "ACME01" on
// drive B:, the set-up program that lays the company out and chains to the
// program under test, the stand-in queue runner that ends the session, and
// the looks at what the run left (its files, the status file, item slots,
// journal records and the screens shown).
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/item_file.h"
#include "common/journal_file.h"
#include "common/program_fixture.h"
#include "common/purchase_order_files.h"
#include "common/status_file.h"
#include "launcher/session_block.h"
#include "platform/runtime.h"
#include "support/test_company.h"

namespace entry_fixture {

inline constexpr std::string_view company_prefix = test_support::company_prefix;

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
  // Record n (from 1) of ".PO"; empty past its end.
  std::vector<uint8_t> po_record(int n) {
    const std::vector<uint8_t> po = file(".PO");
    const size_t at = size_t(n - 1) * common::po_record_length;
    if (po.size() < at + common::po_record_length) return {};
    return std::vector<uint8_t>(po.begin() + std::ptrdiff_t(at),
                                po.begin() + std::ptrdiff_t(at + common::po_record_length));
  }
  // The records of the entries, as the journal writer encodes them.
  static std::vector<uint8_t> journal_bytes(const std::vector<common::JournalEntryBuffer>& entries) {
    std::vector<uint8_t> out;
    for (const auto& e : entries)
      for (const auto& r : common::encode_journal_entry(e)) out.insert(out.end(), r.begin(), r.end());
    return out;
  }
  // Byte n of the session as the last stand-in (the queue runner or the
  // forms program) found it.
  int session_byte(int n) const { return session_at_end[size_t(n)]; }

  // Run once the company is laid out, before the program under test starts.
  std::function<void()> after_setup;
  bool reached_queue_runner = false;
  std::array<int, launcher::session_field::size + 1> session_at_end{};

 protected:
  // A fresh machine and session: command `current` with `queue` behind it.
  void begin(launcher::QueueEntry current, std::vector<launcher::QueueEntry> queue) {
    launcher.reset();
    hm.reset();
    road.clear();
    shots.clear();
    reached_queue_runner = false;
    session_at_end = {};
    setup.current = current;
    setup.queue = std::move(queue);
  }
  // The set-up program C03SET: it lays the company out with `build`, runs
  // `after_setup` and chains to `program`. With `memory_size`, its first run
  // first grows the shared memory as the queue runner would (so that the
  // blocks the entry programs add below block 4 find room).
  void add_set_up(std::string_view program, std::function<void(plat::Runtime&)> build, int memory_size = 0) {
    const std::string chained = "C:" + std::string(program);
    const auto set_up = [this, build, chained](plat::Runtime& rt) {
      build(rt);
      if (after_setup) after_setup();
      rt.chain(chained);
    };
    if (memory_size == 0) return add_plain("C03SET", set_up);
    setup_runs_ = 0;
    add("C03SET", [this, set_up, memory_size](common_test::TestProgram& p) {
      if (setup_runs_++ == 0) p.hand_over_to_launcher(1, "C03SET.EXE", "", memory_size);
      set_up(p.rt());
    });
  }
  // The stand-in queue runner: it keeps the session and ends it.
  void add_queue_runner() {
    add("C03QRN", [this](common_test::TestProgram& p) {
      keep_session(p.session());
      reached_queue_runner = true;
      p.hand_over_to_launcher(0, "", "", 0);
    });
  }
  void keep_session(const launcher::SessionBlock& s) {
    for (int n = 1; n <= launcher::session_field::size; ++n) session_at_end[size_t(n)] = s.byte(n);
  }
  // Boots the machine with `keys` typed, the data disk in drive B:.
  void boot_with_drive_b(std::string_view keys) {
    boot("C03SET", keys);
    hm->add_drive('B', plat::DriveKind::removable);
  }

 private:
  int setup_runs_ = 0;
};

}  // namespace entry_fixture
