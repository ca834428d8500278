// Arrays of plain records in aligned memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace jvt {

// A cache line. It includes the 16 bytes that SSE2 loads need, and it keeps arrays that different
// threads write from sharing a line.
inline constexpr size_t kCacheAlignment = 64;

struct FreeAligned {
  std::align_val_t alignment{kCacheAlignment};
  void operator()(void* block) const { ::operator delete(block, alignment); }
};

template <typename T>
using AlignedArray = std::unique_ptr<T[], FreeAligned>;

// `count` elements whose contents are undefined: pages that are never written cost no memory.
// Throws std::bad_alloc.
template <typename T>
AlignedArray<T> AllocAligned(size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kCacheAlignment);
  void* block = ::operator new (count * sizeof(T), std::align_val_t{kCacheAlignment});
  return AlignedArray<T>(static_cast<T*>(block));
}

// The same with every byte 0.
template <typename T>
AlignedArray<T> AllocAlignedZeroed(size_t count) {
  AlignedArray<T> array = AllocAligned<T>(count);
  std::memset(static_cast<void*>(array.get()), 0, count * sizeof(T));
  return array;
}

// For samples, all of which will be written; their contents are undefined. A large block lies in
// huge pages where the system has them: one page fault then does the work of 512, and motion
// compensation seldom misses the address translation cache. Throws std::bad_alloc.
AlignedArray<uint8_t> AllocSamples(size_t size);

}  // namespace jvt
