// Asks for samples before they are needed. Each stage of a picture may run on another processor
// than the stage before, and the hardware does not foresee sixteen rows that are walked side by
// side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/block_geometry.h"
#include "platform/aligned_memory.h"

namespace jvt {

inline constexpr int kMbsPerCacheLine = kCacheAlignment / kMbSize;

// Called for each macroblock of a row, with `samples` at the same distance from each, it fetches
// all kRows rows: the macroblocks that share cache lines take turns. Any address will do.
template <int kRows>
[[gnu::always_inline]] inline void PrefetchMbRows(const uint8_t* samples, ptrdiff_t stride,
                                                  int mb_x) {
  constexpr int kShare = kRows / kMbsPerCacheLine;
  samples += (mb_x & (kMbsPerCacheLine - 1)) * kShare * stride;
  for (int row = 0; row < kShare; ++row) __builtin_prefetch(samples + row * stride);
}

}  // namespace jvt
