// The one primitive behind every lock and signal of the codec.
#pragma once

#include <atomic>

namespace jvt {

// A semaphore whose count is at most 1. Unlike a mutex it may be released by any thread, so it
// serves as a signal too.
class SemaphoreObject {
 public:
  enum class Start { kAvailable, kTaken };

  explicit SemaphoreObject(Start start = Start::kAvailable)
      : state_(start == Start::kAvailable ? kAvailable : kTaken) {}

  // Blocks until the count can be taken. The thread stays awake while the wait promises to be
  // short.
  void Wait() {
    if (!TryTake()) WaitContended();
  }

  // Takes the count if it is there.
  bool TryTake() {
    int expected = kAvailable;
    return state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire);
  }

  // Releases the count. False, and nothing changes, if it was not taken.
  bool Signal() {
    const int before = state_.exchange(kAvailable, std::memory_order_release);
    if (before == kTakenWithSleepers) WakeOne();
    return before != kAvailable;
  }

 private:
  enum State : int { kAvailable, kTaken, kTakenWithSleepers };

  bool TakeWhileSpinning();
  void TakeAfterSleeping();
  void WaitContended();
  void WakeOne();

  std::atomic<int> state_;
  std::atomic<bool> last_wait_was_short_{true};
};

// Blocks until the semaphore's count can be taken.
inline void WaitHandleObject(SemaphoreObject& semaphore) { semaphore.Wait(); }

// Releases the count. False, and nothing changes, if it was not taken.
inline bool SignalSemaphoreObject(SemaphoreObject& semaphore) { return semaphore.Signal(); }

// A semaphore that starts taken: Wait blocks until another thread signals.
struct SignalObject : SemaphoreObject {
  SignalObject() : SemaphoreObject(Start::kTaken) {}
};

// Holds a semaphore as a lock for one scope.
class [[nodiscard]] ScopedLock {
 public:
  explicit ScopedLock(SemaphoreObject& lock) : lock_(lock) { WaitHandleObject(lock_); }
  ~ScopedLock() { SignalSemaphoreObject(lock_); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  SemaphoreObject& lock_;
};

}  // namespace jvt
