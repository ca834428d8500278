/*
 * Redraws one terminal line, wiping it first so that a shorter text leaves no remains, then holds
 * updates off for 200 ms.
 */
#include "jvt/progress.h"

#include <unistd.h>

#include <iostream>

namespace jvt::tool {
namespace {

constexpr std::chrono::milliseconds kInterval(200);
constexpr char kWipeLine[] = "\r\033[K";

}  // namespace

Progress::Progress() : on_terminal_(isatty(STDERR_FILENO) != 0) {}

Progress::~Progress() {
  if (shown_) std::cerr << kWipeLine;
}

void Progress::Show(const std::string& text) {
  std::cerr << kWipeLine + text;
  shown_ = true;
  next_ = Clock::now() + kInterval;
}

}  // namespace jvt::tool
