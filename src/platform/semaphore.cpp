#include "platform/semaphore.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace jvt {
namespace {

// Locks are held for a few instructions, so a short spin nearly always saves the system call.
constexpr int kSpinsBeforeSleep = 100;

}  // namespace

void SemaphoreObject::WaitContended() {
  for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
    _mm_pause();
    if (state_.load(std::memory_order_relaxed) == kAvailable && TryTake()) return;
  }
  // Whoever takes the count here cannot know whether others still sleep, and so assumes they do.
  while (state_.exchange(kTakenWithSleepers, std::memory_order_acquire) != kAvailable) {
    syscall(SYS_futex, &state_, FUTEX_WAIT_PRIVATE, kTakenWithSleepers, nullptr, nullptr, 0);
  }
}

void SemaphoreObject::WakeOne() {
  syscall(SYS_futex, &state_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace jvt
