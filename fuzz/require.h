#pragma once

#include <cstdio>
#include <cstdlib>

namespace jvt::test {

// Makes the input a finding unless `condition` holds.
inline void Require(bool condition, const char* fault) {
  if (condition) return;
  std::fprintf(stderr, "fault: %s\n", fault);
  std::abort();
}

}  // namespace jvt::test
