// What the look-ahead measures of a source picture's luma, for the decisions made later.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace jvt {

struct MbAnalysis {
  uint32_t activity = 0;      // The absolute deviations of its 4x4 blocks from their own means.
  uint16_t rootActivity = 0;  // The square root of that: what QP offsets and lambda go by.
  uint8_t meanLuma = 0;
  std::array<uint8_t, 4> mean8x8{};  // By quadrant.
  std::array<uint32_t, 4> variance8x8{};
};

struct PrecompAnalysis {
  PrecompAnalysis(int width_in_mbs, int height_in_mbs)
      : widthInMbs(width_in_mbs), heightInMbs(height_in_mbs), mbs(width_in_mbs * height_in_mbs) {}

  int widthInMbs;
  int heightInMbs;
  std::vector<MbAnalysis> mbs;

  uint32_t activitySum = 0;
  uint32_t meanActivity = 0;
  uint32_t rootMeanActivity = 0;
  uint32_t meanLuma = 0;
  uint32_t contrast = 0;  // How much each macroblock's mean differs from its neighbours'.

  // How well the picture hides coding errors: by its texture, by the motion round it, and by both.
  uint32_t spatialMasking = 0;
  uint32_t motionMasking = 0;
  uint32_t maskingStrength = 0;

  float activityScale = 1.0f;  // At most 1; scales the QP offsets of the macroblocks.
};

}  // namespace jvt
