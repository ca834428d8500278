/*
 * Lists search offsets in quarter-sample units from the centre outwards, either as a full square
 * grid or as a half-radius grid followed by rings of neighbours.
 */
#include "encoder/motion/search_pattern.h"

namespace jvt {

SearchPattern BuildSpiralPattern(int radius, int step) {
  const size_t side = radius / step * 2 + 1;
  SearchPattern points;
  points.reserve(side * side);
  const auto add = [&points](int x, int y) { points.push_back(MakeMv(4 * x, 4 * y)); };
  add(0, 0);
  for (int ring = step; ring <= radius; ring += step) {
    // The corners are left to the next loop, so no point comes twice: radius 4 and step 2 give 1 +
    // 8 + 16 points, the 25 reserved.
    for (int x = step - ring; x < ring; x += step) {
      add(x, -ring);
      add(x, ring);
    }
    for (int y = -ring; y <= ring; y += step) {
      add(-ring, y);
      add(ring, y);
    }
  }
  return points;
}

SearchPattern BuildRingPattern(int radius, int step) {
  constexpr int kLargestDenseRadius = 4;
  if (radius <= kLargestDenseRadius) return BuildSpiralPattern(radius, step);
  SearchPattern points = BuildSpiralPattern(radius / 2, step);
  for (int ring = radius / 2 + step; ring <= radius; ring += step) {
    for (const MotionVector point : NeighboursOf({}, 4 * ring)) points.push_back(point);
  }
  return points;
}

}  // namespace jvt
