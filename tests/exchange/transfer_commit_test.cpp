// C03TRN's transfers to general accounting (51) and to receivables (52)
// with the target company on a drive of its own: D:, after the I/C data
// drive C:, or B:, before it. The run is one write group over both drives,
// killed here at every step of its commit; the next start, mounting the two
// drives in either order, finds both as before the transfer or both as
// after it, byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/before_or_after.h"
#include "transfer_company.h"

namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;  // "C:NAME" -> bytes

struct Target {
  const char* module;
  int command;
  const char* code;
  int option_bits;
};
const Target targets[] = {{"G/A", 51, "GACO01", 8}, {"A/R", 52, "ARCO01", 4}};

class TransferCommitTest : public transfer_test::TransferTest {
 protected:
  // Every file of the I/C data drive and of the target drive.
  Files both_drives() const {
    Files out;
    for (const char d : {'C', target_drive}) {
      const std::string drive(1, d);
      for (const plat::FoundFile& f : hm->dos().find(drive + ":*.*"))
        out[drive + ":" + f.name] = hm->dos().read_all(drive + ":" + f.name);
    }
    return out;
  }

  // The transfer to `t`, the commit of its run stopped at `step` as a kill
  // there stops it (0: never); true when it was. `before` receives both
  // drives as C03TRN finds them.
  bool transfer(const Target& t, int step, Files& before) {
    launcher.reset();
    option_bits = t.option_bits;
    prepare(t.command, std::string(1, target_drive) + "<Enter>" + t.code + "<Enter>Y<Enter>");
    before_program = [this, step, &before] {
      before = both_drives();
      hm->dos().stop_commit_at(step);
    };
    try {
      go();
    } catch (const plat::CommitStopped& s) {
      EXPECT_EQ(s.step, step);
      return true;
    }
    return false;
  }

  void kill_at_every_step(const Target& t) {
    Files before;
    ASSERT_FALSE(transfer(t, 0, before));
    const Files after = both_drives();
    ASSERT_NE(after, before);
    int killed = 0;
    bool transferred = false;  // a kill at an earlier step left the transfer done
    for (int step = 1; step < 100; ++step) {
      bool completed = false;
      for (const bool target_first : {false, true}) {
        SCOPED_TRACE("killed at commit step " + std::to_string(step) + ", the next start mounting " +
                     (target_first ? "the target drive first" : "C: first"));
        Files found;
        if (!transfer(t, step, found)) {
          completed = true;
          break;
        }
        EXPECT_EQ(found, before);
        if (target_first)
          next_start({target_drive, 'C'});
        else
          next_start({'C', target_drive});
        const Files got = both_drives();
        expect_as_before_or_after(got, before, after);
        // Until the group's commit record is on the disk nothing of the
        // transfer is there; from then on the start finishes it.
        if (step == 1) {
          EXPECT_EQ(got, before);
        }
        if (transferred) {
          EXPECT_EQ(got, after);
        }
        transferred = transferred || (target_first && got == after);
      }
      if (completed) break;
      ++killed;
    }
    EXPECT_GE(killed, 5);
    EXPECT_TRUE(transferred);
  }

  static void expect_as_before_or_after(const Files& got, const Files& before, const Files& after) {
    const std::string mixed = test_support::mixed_files(got, before, after);
    EXPECT_EQ(mixed, "") << "the drives are neither both as before nor both as after the transfer";
  }
};

TEST_F(TransferCommitTest, AKillAtAnyStepOfTheCommitLeavesBothDrivesAsBeforeOrBothAsAfter) {
  for (const Target& t : targets) {
    for (const char drive : {'D', 'B'}) {
      SCOPED_TRACE(std::string("to ") + t.module + " on drive " + drive);
      target_drive = drive;
      kill_at_every_step(t);
    }
  }
}

}  // namespace
