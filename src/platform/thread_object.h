// A thread that is joined by its owner's destruction.
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace jvt {

using ThreadObject = std::jthread;

// The thread's entry routine: the thread ends when the body returns; a result is ignored.
template <typename Body>
void ThreadEntry(Body body) {
  body();
}

// Starts a thread that runs `body` through ThreadEntry. A thread that the system refuses counts as
// a failed allocation: throws std::bad_alloc.
template <typename Body>
ThreadObject CreateThreadObject(Body&& body) {
  try {
    return ThreadObject(ThreadEntry<std::decay_t<Body>>, std::forward<Body>(body));
  } catch (const std::system_error&) {
    throw std::bad_alloc();
  }
}

// Blocks until the thread has ended; it must have been started and not yet waited for.
inline void WaitHandleObject(ThreadObject& thread) { thread.join(); }

}  // namespace jvt
