// A frame rate as YUV4MPEG2 has it: so many frames in so many seconds.
#pragma once

#include <cstdint>
#include <numeric>

namespace jvt::tool {

struct FrameRate {
  uint64_t frames = 25;
  uint64_t seconds = 1;

  double PerSecond() const { return static_cast<double>(frames) / seconds; }
};

// In lowest terms. The default stands in for a rate with a 0 in it, which says "unknown".
inline FrameRate MakeFrameRate(uint64_t frames, uint64_t seconds) {
  if (frames == 0 || seconds == 0) return {};
  const uint64_t common = std::gcd(frames, seconds);
  return {frames / common, seconds / common};
}

}  // namespace jvt::tool
