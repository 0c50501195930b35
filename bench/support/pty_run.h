// A program run in a pseudo-terminal and typed into as a person types: what
// the benchmarks of the user's path drive invctl with.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/full_company.h"

namespace bench_support {

class PtyRun {
 public:
  // Starts `args` (args[0] looked up on PATH) on a new pseudo-terminal of
  // `rows` x `columns`, with this process's environment and `env` ("NAME=value",
  // put over it). The clock of the run starts here.
  PtyRun(const std::vector<std::string>& args, const std::vector<std::string>& env, int rows, int columns);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Types `bytes` as the terminal sends them (Enter is "\r").
  void type(std::string_view bytes);
  // Reads what the program writes until `text` shows in what came after the
  // last mark; false when the program ends or `seconds` pass first.
  bool wait_for(std::string_view text, double seconds);
  // What came so far no longer counts for wait_for.
  void mark() { mark_ = output_.size(); }
  // Reads to the program's end and waits for it; after `seconds` it is
  // killed (status -1).
  ChildRun finish(double seconds);
  // The last bytes the program wrote, for a message when a run goes wrong.
  std::string tail() const;

 private:
  // Reads what is there within `ms` milliseconds; false at the program's end.
  bool read_some(int ms);

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
  size_t mark_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace bench_support
