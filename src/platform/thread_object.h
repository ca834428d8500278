// A thread that is joined by its owner's destruction.
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace jvt {

using ThreadObject = std::jthread;

// Starts a thread that runs `body`. A thread that the system refuses counts as a failed
// allocation: throws std::bad_alloc.
template <typename Body>
ThreadObject CreateThreadObject(Body&& body) {
  try {
    return ThreadObject(std::forward<Body>(body));
  } catch (const std::system_error&) {
    throw std::bad_alloc();
  }
}

}  // namespace jvt
