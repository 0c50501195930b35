// The Machine behind a Runtime, for those who own the emulated PC: the
// platform, the launcher, the command and the tests. Programs (common and the
// program folders) never include this; the layer check keeps it so.
#pragma once

#include "platform/machine.h"
#include "platform/runtime.h"

namespace plat {

class RuntimeMachine {
 public:
  static Machine& of(Runtime& rt) { return rt.m_; }
};

inline Machine& machine_of(Runtime& rt) { return RuntimeMachine::of(rt); }

}  // namespace plat
