// invctl under a memory limit (ulimit -v or -d, as a shared host or a
// cautious administrator sets one): the heap's large step is not taken
// where it does not fit, and a journal entry saves as it does without the
// limit, to the byte.
//
// The sanitizers reserve far more address space than any such limit allows
// by design, so this test is built only without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/host_refusal.h"
#include "support/invctl_run.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define INVCTL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define INVCTL_SANITIZED 1
#endif
#endif

#ifndef INVCTL_SANITIZED
namespace {

namespace fs = std::filesystem;
using test_support::read_text;

const fs::path steps_folder = fs::path(INVCTL_SOURCE_DIR) / "tests" / "e2e" / "year";

// One headless session of `keys` on `machine`, under the limit `resource`
// of `bytes` (none when 0); its exit status.
int limited_session(const fs::path& machine, const std::string& keys, int resource, rlim_t bytes) {
  const fs::path out = machine.parent_path() / "out.txt";
  return test_support::in_child([&] {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || in < 0) return 98;
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(o, 2);
    if (bytes != 0) {
      const struct rlimit limit { bytes, bytes };
      if (::setrlimit(resource, &limit) != 0) return 99;
    }
    const std::string machine_arg = machine.string(), keys_arg = (steps_folder / keys).string();
    const char* argv[] = {INVCTL_BINARY, "--machine",      machine_arg.c_str(),
                          "--keys",      keys_arg.c_str(), nullptr};
    ::execv(INVCTL_BINARY, const_cast<char* const*>(argv));
    return 97;
  });
}

TEST(MemoryLimit, AJournalEntrySavesUnderAMemoryLimitAsItDoesWithout) {
  test_support::ScratchFolder scratch("invctl-memory-limit-");
  const fs::path company = scratch.path() / "company" / "machine";
  fs::create_directories(company.parent_path());
  for (const char* step :
       {"01-create-company.keys", "02-customers-vendors-items.keys", "03-purchase-orders.keys",
        "04-receive-part.keys", "05-receive-rest.keys", "06-invoices.keys", "07-post-ledger.keys",
        "08-prompts-branches.keys", "09-spring-order.keys", "10-receive-markup-labels.keys",
        "11-rest-backorder-return.keys"})
    ASSERT_EQ(limited_session(company, step, RLIMIT_AS, 0), 0) << step;
  const fs::path free = scratch.path() / "free" / "machine";
  fs::create_directories(free.parent_path());
  fs::copy(company, free, fs::copy_options::recursive);
  ASSERT_EQ(limited_session(free, "12-journal-entries.keys", RLIMIT_AS, 0), 0);
  const std::string journal = read_text(free / "C" / "I-ACME01.J");
  ASSERT_NE(journal, read_text(company / "C" / "I-ACME01.J")) << "the entries were not saved without a limit";

  struct Limit {
    const char* what;
    int resource;
  };
  for (const Limit& limit : {Limit{"ulimit -v 60000", RLIMIT_AS}, Limit{"ulimit -d 60000", RLIMIT_DATA}}) {
    SCOPED_TRACE(limit.what);
    const fs::path machine = scratch.path() / limit.what / "machine";
    fs::create_directories(machine.parent_path());
    fs::copy(company, machine, fs::copy_options::recursive);
    EXPECT_EQ(limited_session(machine, "12-journal-entries.keys", limit.resource, rlim_t{60000} * 1024), 0)
        << read_text(machine.parent_path() / "out.txt");
    EXPECT_EQ(read_text(machine / "C" / "I-ACME01.J"), journal) << "the entries were not saved as without it";
    EXPECT_EQ(read_text(machine / "C" / "I-ACME01.S"), read_text(free / "C" / "I-ACME01.S"));
  }
}

}  // namespace
#endif
