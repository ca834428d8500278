// Reference counting, and the tally of what is alive.
#pragma once

#include <atomic>
#include <memory>

namespace lumivex {

// The counters behind Census.
struct Tally {
  std::atomic<int> instances, blocks, handles, sourceFrames, encodedFrames, otherObjects, locks;
};
inline constinit Tally tally{};

// Made with one reference; the last release deletes it.
class Object {
 public:
  explicit Object(std::atomic<int>& counter = tally.otherObjects) : counter_(counter) {
    ++counter_;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { --counter_; }

  void Retain() { ++references_; }
  void Release() {
    if (--references_ == 0) delete this;
  }
  bool Shared() const { return references_ > 1; }

 private:
  std::atomic<int>& counter_;
  std::atomic<int> references_ = 1;
};

template <typename T>
void Retain(T* object) {
  if (object != nullptr) object->Retain();
}

template <typename T>
void Release(T* object) {
  if (object != nullptr) object->Release();
}

struct Releaser {
  void operator()(Object* object) const { object->Release(); }
};

// One reference, held by the host itself.
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

// A further reference to `object`, which may be null.
template <typename T>
Ref<T> Share(T* object) {
  Retain(object);
  return Ref<T>(object);
}

}  // namespace lumivex
