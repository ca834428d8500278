// How a picture's macroblocks are divided among its slices.
#pragma once

#include <vector>

namespace jvt {

struct MbRange {
  int firstMb = 0;
  int mbCount = 0;

  int EndMb() const { return firstMb + mbCount; }
  bool Contains(int mb_addr) const { return mb_addr >= firstMb && mb_addr < EndMb(); }
  friend bool operator==(const MbRange&, const MbRange&) = default;
};

// Consecutive ranges, none of them empty: `slice_count` is clamped to 1..mb_count. From six slices
// on, the uneven split gives the first four 80 % of the picture; the small ones that follow fill
// the gaps that those leave among the threads.
std::vector<MbRange> SplitIntoSlices(int mb_count, int slice_count, bool uneven);

}  // namespace jvt
