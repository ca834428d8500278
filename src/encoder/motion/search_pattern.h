// The fixed sets of offsets that the searches try round a centre, in quarter samples. Radii and
// steps are in whole samples.
#pragma once

#include <array>
#include <vector>

#include "core/motion_records.h"

namespace jvt {

using SearchPattern = std::vector<MotionVector>;

// The centre and its first ring lead every pattern that has a ring.
inline constexpr size_t kFirstRingPoints = 9;

// Every multiple of `step` within `radius`, ring by ring from the centre outwards.
SearchPattern BuildSpiralPattern(int radius, int step);

// The same for a small radius. For a larger one the spiral covers half of it, and each further ring
// gives only its corners and the middles of its sides.
SearchPattern BuildRingPattern(int radius, int step);

// The eight neighbours of `centre` at `step` quarter samples, in raster order.
constexpr std::array<MotionVector, 8> NeighboursOf(MotionVector centre, int step) {
  const int x = centre.x, y = centre.y;
  return {MakeMv(x - step, y - step), MakeMv(x, y - step),       MakeMv(x + step, y - step),
          MakeMv(x - step, y),        MakeMv(x + step, y),       MakeMv(x - step, y + step),
          MakeMv(x, y + step),        MakeMv(x + step, y + step)};
}

}  // namespace jvt
