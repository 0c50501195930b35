// The run-time error number a call raises, for tests that expect a failure.
#pragma once

#include "platform/errors.h"

namespace test_support {

// The error number `call` raises, 0 when it returns.
inline int error_of(auto&& call) {
  try {
    call();
  } catch (const plat::RuntimeError& e) {
    return e.code;
  }
  return 0;
}

}  // namespace test_support
