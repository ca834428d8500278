#include "platform/aligned_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace jvt {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// A block, or the end of one, that would fill less of a huge page than this stays in small pages.
constexpr size_t kLeastUse = kHugePage / 4;

// The ordinary allocator's least alignment, which keeps the distance word inside the allocation.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= sizeof(uint32_t));

}  // namespace

// Constant-initialised, so it is valid before the dynamic initialisation that runs ProcessSetup.
size_t cacheAlignment = kCacheAlignment;

void* AllocCacheAligned(size_t size) noexcept {
  const size_t alignment = cacheAlignment;
  assert(alignment >= kCacheAlignment && (alignment & (alignment - 1)) == 0);
  if (size > SIZE_MAX - alignment) return nullptr;
  auto* raw = static_cast<uint8_t*>(::operator new(size + alignment, std::nothrow));
  if (!raw) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const auto distance = static_cast<uint32_t>((start + alignment) / alignment * alignment - start);
  uint8_t* block = raw + distance;
  std::memcpy(block - sizeof distance, &distance, sizeof distance);
  return block;
}

void FreeCacheAligned::operator()(void* block) const noexcept {
  if (!block) return;
  uint32_t distance;
  std::memcpy(&distance, static_cast<uint8_t*>(block) - sizeof distance, sizeof distance);
  ::operator delete(static_cast<uint8_t*>(block) - distance);
}

AlignedArray<uint8_t> AllocSamples(size_t size) {
  const size_t huge_size = (size + kHugePage - kLeastUse) / kHugePage * kHugePage;
  if (huge_size == 0) return AllocAligned<uint8_t>(size);
  constexpr std::align_val_t kAlignment{kHugePage};
  void* block = ::operator new(std::max(size, huge_size), kAlignment);
  madvise(block, huge_size, MADV_HUGEPAGE);  // Only advice: small pages serve too.
  return {static_cast<uint8_t*>(block), FreeAligned{kAlignment}};
}

}  // namespace jvt
