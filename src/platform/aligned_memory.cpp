#include "platform/aligned_memory.h"

#include <sys/mman.h>

#include <algorithm>

namespace jvt {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// A block, or the end of one, that would fill less of a huge page than this stays in small pages.
constexpr size_t kLeastUse = kHugePage / 4;

}  // namespace

AlignedArray<uint8_t> AllocSamples(size_t size) {
  const size_t huge_size = (size + kHugePage - kLeastUse) / kHugePage * kHugePage;
  if (huge_size == 0) return AllocAligned<uint8_t>(size);
  constexpr std::align_val_t kAlignment{kHugePage};
  void* block = ::operator new(std::max(size, huge_size), kAlignment);
  madvise(block, huge_size, MADV_HUGEPAGE);  // Only advice: small pages serve too.
  return {static_cast<uint8_t*>(block), FreeAligned{kAlignment}};
}

}  // namespace jvt
