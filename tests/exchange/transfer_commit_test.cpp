// C03TRN's transfers to general accounting (51) and to receivables (52)
// with the target company on a drive of its own: D:, after the I/C data
// drive C:, or B:, before it. The run is one write group over both drives,
// killed here at every step of its commit; the next start, mounting the two
// drives in either order, finds both as before the transfer or both as
// after it, byte for byte; and so does a run on either drive failing from
// any change on (a sample of the changes, every one with INVCTL_FULL_SWEEP=1).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/before_or_after.h"
#include "support/sweep.h"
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

  // Where a run stops: at the step of its commit (a kill there), or with
  // the drive `failing` failing from its Nth change on (counted from the
  // start of C03TRN) with `code`.
  struct Stop {
    int commit_step = 0;
    char failing = 0;
    int fail_from = 0;
    int code = 0;
  };
  struct Run {
    bool killed = false;
    int changes = 0;  // the changes the drive `failing` saw
  };
  // The transfer to `t`, stopped at `stop`. `before` receives both drives
  // as C03TRN finds them.
  Run transfer(const Target& t, const Stop& stop, Files& before) {
    launcher.reset();
    option_bits = t.option_bits;
    prepare(t.command, std::string(1, target_drive) + "<Enter>" + t.code + "<Enter>Y<Enter>");
    before_program = [this, stop, &before] {
      before = both_drives();
      hm->dos().stop_commit_at(stop.commit_step);
      if (stop.failing == 0) return;
      plat::DriveFaults& f = hm->dos().drive(stop.failing)->faults;
      f.fail_op = plat::FaultOp::any;
      f.fail_nth = stop.fail_from > 0 ? stop.fail_from : 1 << 30;  // counting, never failing
      f.fail_code = stop.code;
      f.keep_failing = true;
    };
    Run r;
    try {
      go();
    } catch (const plat::ScriptExhausted&) {  // a message waits for a key
    } catch (const plat::CommitStopped& s) {
      EXPECT_EQ(s.step, stop.commit_step);
      r.killed = true;
    }
    if (stop.failing != 0) r.changes = hm->dos().drive(stop.failing)->faults.ops_seen;
    return r;
  }

  void kill_at_every_step(const Target& t) {
    Files before;
    ASSERT_FALSE(transfer(t, Stop{}, before).killed);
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
        if (!transfer(t, {.commit_step = step}, found).killed) {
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

  void fail_from_every_change(const Target& t, char failing) {
    Files before;
    const Run clean = transfer(t, {.failing = failing}, before);
    const Files after = both_drives();
    ASSERT_NE(after, before);
    ASSERT_GT(clean.changes, 0);
    int failed = 0;
    for (const int code : {61, 70, 71}) {
      for (const int n : test_support::sweep_of(clean.changes, 15)) {
        SCOPED_TRACE(std::string(1, failing) + ": failing with " + std::to_string(code) + " from change " +
                     std::to_string(n));
        Files found;
        transfer(t, {.failing = failing, .fail_from = n, .code = code}, found);
        EXPECT_EQ(found, before);
        EXPECT_TRUE(at_qrn.reached);
        next_start({'C', target_drive});
        const Files got = both_drives();
        expect_as_before_or_after(got, before, after);
        failed += got == after ? 0 : 1;
      }
    }
    EXPECT_GT(failed, 0);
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

TEST_F(TransferCommitTest, ADriveFailingFromAnyChangeOnLeavesBothDrivesAsBeforeOrBothAsAfter) {
  for (const Target& t : targets) {
    for (const char drive : {'D', 'B'}) {
      for (const char failing : {'C', drive}) {
        SCOPED_TRACE(std::string("to ") + t.module + " on drive " + drive);
        target_drive = drive;
        fail_from_every_change(t, failing);
      }
    }
  }
}

}  // namespace
