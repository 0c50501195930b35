// A bookkeeping year walked through the keys alone: the real invctl binary on
// a new machine folder, one session per step of tests/e2e/year/NN-*.keys,
// each session typed as a user would type it. After every step the test
// checks what a bookkeeper would check: the screen's messages and the
// company files. A failure names the step whose session went wrong.
//
// This is the picture of what the system does: read the key files in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/invctl_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::quoted;
using test_support::read_text;

const fs::path steps_folder = fs::path(INVCTL_SOURCE_DIR) / "tests" / "e2e" / "year";

class YearWalk : public ::testing::Test {
 protected:
  // Runs the step's key file as one invctl session on the machine folder;
  // returns every screen shown at a key wait.
  std::string run_step(const std::string& step) {
    const fs::path keys = steps_folder / (step + ".keys");
    EXPECT_TRUE(fs::exists(keys)) << "step " << step << ": no key file " << keys;
    const fs::path screens = dir_ / (step + ".screens");
    const fs::path err = dir_ / (step + ".stderr");
    const std::string cmd = test_support::headless_invctl_command(machine_, keys, screens) + " >" +
                            quoted((dir_ / (step + ".stdout")).string()) + " 2>" + quoted(err.string());
    const int rc = test_support::exit_status(std::system(cmd.c_str()));
    EXPECT_EQ(rc, 0) << "step " << step << ": invctl ended with " << rc << ": " << read_text(err);
    return read_text(screens);
  }
  std::string company_file(const std::string& ext) const {
    return read_text(machine_ / "C" / ("I-ACME01" + ext));
  }
  // The screens of a step hold `text`; the message names the step.
  static void expect_shown(const std::string& step, const std::string& screens, const std::string& text) {
    EXPECT_NE(screens.find(text), std::string::npos)
        << "step " << step << ": the screens never showed \"" << text << "\"";
  }
  // No error message appeared in the step's session.
  static void expect_no_error(const std::string& step, const std::string& screens) {
    const size_t at = screens.find("Error");
    EXPECT_EQ(at, std::string::npos) << "step " << step << ": an error appeared: "
                                     << screens.substr(at == std::string::npos ? 0 : at, 80);
  }

  test_support::ScratchFolder scratch_{"invctl-year-walk-"};
  fs::path dir_ = scratch_.path();
  fs::path machine_ = dir_ / "machine";
};

// The lines of a company text file (CR LF ends).
std::vector<std::string> file_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

TEST_F(YearWalk, AYearOfBookkeepingThroughTheKeys) {
  {
    const std::string step = "01-create-company";
    SCOPED_TRACE("step " + step);
    const std::string s = run_step(step);
    expect_shown(step, s, "I/C - Editing  Company Configuration: (C) ACME01");
    expect_shown(step, s, "Company Password        ******");
    expect_no_error(step, s);
    const std::vector<std::string> cnf = file_lines(company_file(".CNF"));
    ASSERT_GE(cnf.size(), 43u) << "step " << step << ": the company configuration was not written";
    EXPECT_EQ(cnf[0].substr(0, 12), "Acme Supply\x14") << "step " << step;
    EXPECT_EQ(cnf[12], " 2 ") << "step " << step << ": two departments";
    ASSERT_FALSE(HasFailure()) << "the walk stops at step " << step;
  }
}

}  // namespace
