// How much of a sweep over the Nth change of a run a test takes: every N
// with INVCTL_FULL_SWEEP=1 (`make sweep`, run by CI), else an even sample.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace test_support {

inline bool full_sweep() {
  const char* v = std::getenv("INVCTL_FULL_SWEEP");
  return v != nullptr && std::string_view(v) == "1";
}

// 1 to `count`: all of them in a full sweep, else about `samples` of them
// evenly spread, the first and the last always.
inline std::vector<int> sweep_of(int count, int samples) {
  const int stride = full_sweep() ? 1 : std::max(1, count / std::max(1, samples));
  std::vector<int> out;
  for (int n = 1; n <= count; n += stride) out.push_back(n);
  if (!out.empty() && out.back() != count) out.push_back(count);
  return out;
}

}  // namespace test_support
