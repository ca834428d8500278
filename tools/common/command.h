// What the tools' main functions have in common.
#pragma once

#include <csignal>
#include <iostream>
#include <new>

#include "common/failure.h"

namespace jvt::tool {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Returns the exit status that `run` returns; what it throws becomes one line on standard error.
template <typename Run>
int RunTool(const char* name, Run run) {
  // A write that fails is reported, instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return run();
  } catch (const std::bad_alloc&) {
    std::cerr << name << ": out of memory\n";
  } catch (const std::exception& failure) {
    std::cerr << name << ": " << failure.what() << '\n';
  }
  return kExitFailure;
}

}  // namespace jvt::tool
