#include "platform/semaphore.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace jvt {
namespace {

using Clock = std::chrono::steady_clock;

// Locks are held for a few instructions, so a short spin nearly always saves the system call.
constexpr int kSpinsBetweenYields = 100;

// The stages of a picture follow each other within this time, and a sleep would add tens of
// microseconds to each. The wait between the pictures of a player is much longer.
constexpr std::chrono::milliseconds kShortWait{1};

}  // namespace

// Successive waits for one semaphore tend to be alike, so the last one tells whether to stay awake.
void SemaphoreObject::WaitContended() {
  const Clock::time_point deadline = Clock::now() + kShortWait;
  const bool stay_awake = last_wait_was_short_.load(std::memory_order_relaxed);
  while (!TakeWhileSpinning()) {
    if (!stay_awake || Clock::now() >= deadline) {
      TakeAfterSleeping();
      break;
    }
    // With more threads than processors, the thread that is waited for may need this one.
    std::this_thread::yield();
  }
  last_wait_was_short_.store(Clock::now() < deadline, std::memory_order_relaxed);
}

bool SemaphoreObject::TakeWhileSpinning() {
  for (int spin = 0; spin < kSpinsBetweenYields; ++spin) {
    _mm_pause();
    if (state_.load(std::memory_order_relaxed) == kAvailable && TryTake()) return true;
  }
  return false;
}

// Whoever takes the count here cannot know whether others still sleep, and so assumes they do.
void SemaphoreObject::TakeAfterSleeping() {
  while (state_.exchange(kTakenWithSleepers, std::memory_order_acquire) != kAvailable) {
    syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, kTakenWithSleepers, nullptr, nullptr, 0);
  }
}

void SemaphoreObject::WakeOne() {
  syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace jvt
