// Files a command left as they were before it or as one clean run leaves
// them, or a mixture of both: the check that a command is whole or not
// there at all.
#pragma once

#include <set>
#include <string>

namespace test_support {

// Empty when `now` is `before` or `after` (maps of file name to bytes);
// else a line per file that is not as both were, telling whether it is
// there and which it is like.
template <class Files>
std::string mixed_files(const Files& now, const Files& before, const Files& after) {
  if (now == before || now == after) return {};
  std::set<std::string> names;
  for (const Files* f : {&now, &before, &after})
    for (const auto& [name, bytes] : *f) names.insert(name);
  std::string states;
  for (const std::string& name : names) {
    const auto in = [&](const Files& f) { return f.find(name); };
    const auto same = [&](const Files& f) {
      const bool here = in(now) != now.end();
      const bool there = in(f) != f.end();
      return here == there && (!here || in(now)->second == in(f)->second);
    };
    if (same(before) && same(after)) continue;
    states += "\n  " + name + (in(now) != now.end() ? " there" : " not there") +
              (same(before)  ? ", as before"
               : same(after) ? ", as after"
                             : ", neither as before nor as after");
  }
  return states;
}

}  // namespace test_support
