// Post Ledger stopped by a failed write at each of its writes in turn, then
// run again: the books end as after one posting that never failed, with
// the cost-of-sales transfer in the journal once. The shared memory is kept
// small, so that the sort phase writes its chains into the journal and the
// ledger as well: every write a posting can make is among them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "post_ledger_company.h"

namespace {

using namespace posting_test;

class PostLedgerFaults : public PostLedgerTest {
 protected:
  std::map<std::string, std::vector<uint8_t>> books() const {
    std::map<std::string, std::vector<uint8_t>> out;
    for (const char* ext : {".S", ".L", ".J", ".M", ".X"}) out[ext] = file(ext);
    return out;
  }
  // A posting without a fault, then one stopped at each write from the
  // first of `part` of `parts` up to the next part, each followed by a
  // posting without a fault. The parts run as tests of their own, side by
  // side.
  void sweep(int part, int parts) {
    memory_size = 700;
    int writes_before = 0;
    at_start = [&](const std::string& n) {
      if (n == "C03PLD") writes_before = drive_b().faults.writes_seen;
    };
    start();
    ASSERT_TRUE(at_qrn.reached);
    const auto posted = books();
    const int writes = drive_b().faults.writes_seen - writes_before;
    ASSERT_GT(writes, 20);

    for (int n = 1 + writes * part / parts; n <= writes * (part + 1) / parts; ++n) {
      SCOPED_TRACE(n);
      at_start = [&](const std::string& p) {
        if (p == "C03PLD") drive_b().faults.fail_nth_write = drive_b().faults.writes_seen + n;
      };
      start("<Enter><Enter>");
      EXPECT_TRUE(shown("Terminal error  61 ") || shown("Data Disk is Full"));
      at_start = {};
      drive_b().faults = {};
      start_again();
      EXPECT_TRUE(at_qrn.reached);
      const auto again = books();
      for (const auto& [ext, bytes] : posted) EXPECT_EQ(again.at(ext), bytes) << ext;
    }
  }
};

TEST_F(PostLedgerFaults, AFailedWriteThenASecondRunPostsOnce_1) { sweep(0, 4); }
TEST_F(PostLedgerFaults, AFailedWriteThenASecondRunPostsOnce_2) { sweep(1, 4); }
TEST_F(PostLedgerFaults, AFailedWriteThenASecondRunPostsOnce_3) { sweep(2, 4); }
TEST_F(PostLedgerFaults, AFailedWriteThenASecondRunPostsOnce_4) { sweep(3, 4); }

}  // namespace
