// The seam through which a record of this folder owns one that a higher folder defines.
#pragma once

#include <memory>
#include <utility>

namespace jvt {

template <typename T>
struct AttachedDeleter {
  void (*destroy)(T*) = nullptr;
  void operator()(T* record) const { destroy(record); }
};

// A unique owner that may be declared and destroyed where T is only forward-declared.
template <typename T>
using Attached = std::unique_ptr<T, AttachedDeleter<T>>;

template <typename T, typename... Args>
Attached<T> MakeAttached(Args&&... args) {
  return Attached<T>(new T(std::forward<Args>(args)...), {[](T* record) { delete record; }});
}

}  // namespace jvt
