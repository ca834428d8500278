// Arrays of plain records in aligned memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace jvt {

// A cache line. alignas of records that different threads write side by side needs it as a
// constant; the blocks from AllocCacheAligned take cacheAlignment, which is set to it.
inline constexpr size_t kCacheAlignment = 64;

// The alignment of the blocks from AllocCacheAligned: a power of two, at least kCacheAlignment.
// Written once, by ProcessSetup when the library is loaded, and only read afterwards. It holds
// kCacheAlignment from the start, so that a program without that set-up allocates soundly too.
extern size_t cacheAlignment;

// What the SSE2 kernels need: every buffer that one of them is handed starts on this boundary.
inline constexpr size_t kSimdAlignment = 16;

struct FreeAligned {
  std::align_val_t alignment{kSimdAlignment};
  void operator()(void* block) const { ::operator delete(block, alignment); }
};

template <typename T>
using AlignedArray = std::unique_ptr<T[], FreeAligned>;

// `count` elements whose contents are undefined, on a 16-byte boundary (or the type's own, if that
// is stricter): pages that are never written cost no memory. Throws std::bad_alloc.
template <typename T>
AlignedArray<T> AllocAligned(size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kCacheAlignment);
  constexpr std::align_val_t kAlignment{alignof(T) > kSimdAlignment ? alignof(T) : kSimdAlignment};
  void* block = ::operator new(count * sizeof(T), kAlignment);
  return AlignedArray<T>(static_cast<T*>(block), FreeAligned{kAlignment});
}

// The same with every byte 0.
template <typename T>
AlignedArray<T> AllocAlignedZeroed(size_t count) {
  AlignedArray<T> array = AllocAligned<T>(count);
  std::memset(static_cast<void*>(array.get()), 0, count * sizeof(T));
  return array;
}

// `size` bytes on a cacheAlignment boundary, whose contents are undefined, cut from an ordinary
// allocation of `size` + cacheAlignment bytes; null when there is no memory. The 32-bit word just
// before the block holds its distance from the start of that allocation, 16 to cacheAlignment bytes
// (the ordinary allocation is aligned to at least 16), so that the word lies inside the allocation
// and the block is freed without knowing the alignment that it was cut with.
[[nodiscard]] void* AllocCacheAligned(size_t size) noexcept;

// Releases a block from AllocCacheAligned; null is allowed.
struct FreeCacheAligned {
  void operator()(void* block) const noexcept;
};

template <typename T>
using CacheAlignedArray = std::unique_ptr<T[], FreeCacheAligned>;

// `count` elements on a cache line, every byte 0. Throws std::bad_alloc.
template <typename T>
CacheAlignedArray<T> AllocCacheAlignedZeroed(size_t count) {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kCacheAlignment);
  void* block = count <= SIZE_MAX / sizeof(T) ? AllocCacheAligned(count * sizeof(T)) : nullptr;
  if (!block) throw std::bad_alloc();
  std::memset(block, 0, count * sizeof(T));
  return CacheAlignedArray<T>(static_cast<T*>(block));
}

// For samples, all of which will be written; their contents are undefined. A large block lies in
// huge pages where the system has them: one page fault then does the work of 512, and motion
// compensation seldom misses the address translation cache. Throws std::bad_alloc.
AlignedArray<uint8_t> AllocSamples(size_t size);

}  // namespace jvt
