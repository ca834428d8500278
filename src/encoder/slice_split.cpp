/*
 * Splits a macroblock count into consecutive ranges, evenly or as four large ranges followed by
 * small ones.
 */
#include "encoder/slice_split.h"

#include <algorithm>
#include <cstdint>

namespace jvt {
namespace {

constexpr int kMinUnevenSlices = 6;
constexpr int kLargeSlices = 4;
constexpr int kLargeSlicesPercent = 80;

void AppendEvenSplit(MbRange whole, int count, std::vector<MbRange>& slices) {
  // Neighbours share a rounded boundary, so no gap arises: 10 macroblocks in 3 slices end at 3, 6
  // and 10. The product is formed in 64 bits against overflow.
  const auto boundary = [&](int64_t i) { return static_cast<int>(i * whole.mbCount / count); };
  for (int i = 0; i < count; ++i) {
    slices.push_back({whole.firstMb + boundary(i), boundary(i + 1) - boundary(i)});
  }
}

}  // namespace

std::vector<MbRange> SplitIntoSlices(int mb_count, int slice_count, bool uneven) {
  slice_count = std::clamp(slice_count, 1, mb_count);
  const int large_mbs = mb_count * kLargeSlicesPercent / 100;
  const int small_mbs = mb_count - large_mbs, small_slices = slice_count - kLargeSlices;

  std::vector<MbRange> slices;
  // The small part needs a macroblock for each of its slices. 8160 macroblocks in 8 slices give
  // four of 1632, then four of 408.
  if (uneven && slice_count >= kMinUnevenSlices && small_mbs >= small_slices) {
    AppendEvenSplit({0, large_mbs}, kLargeSlices, slices);
    AppendEvenSplit({large_mbs, small_mbs}, small_slices, slices);
  } else {
    AppendEvenSplit({0, mb_count}, slice_count, slices);
  }
  return slices;
}

}  // namespace jvt
