// The limits of the H.264 levels (Table A-1, and the Main profile's SliceRate of Table A-4).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace jvt {

struct LevelLimits {
  int level_idc;
  bool constraint_set3_flag;  // Tells level 1b from level 1.1; both have level_idc 11.
  uint32_t maxMbps;           // Macroblocks per second.
  uint32_t maxFs;             // Macroblocks per frame.
  uint32_t maxDpbMbs;         // Macroblocks in the decoded picture buffer (384 bytes each).
  uint32_t maxBr;             // 1000 bit/s.
  uint32_t maxCpb;            // 1000 bits.
  int sliceRate;              // 0: the level does not limit the number of slices.
};

// From the lowest level to the highest. Level 4.2 has the frame size and macroblock rate of the
// standard's first edition, which later editions raised a little.
// clang-format off
inline constexpr std::array<LevelLimits, 16> kLevelLimits = {{
    {10, false,   1485,    99,    396,     64,    175,  0},
    {11, true,    1485,    99,    396,    128,    350,  0},
    {11, false,   3000,   396,    900,    192,    500,  0},
    {12, false,   6000,   396,   2376,    384,   1000,  0},
    {13, false,  11880,   396,   2376,    768,   2000,  0},
    {20, false,  11880,   396,   2376,   2000,   2000,  0},
    {21, false,  19800,   792,   4752,   4000,   4000,  0},
    {22, false,  20250,  1620,   8100,   4000,   4000,  0},
    {30, false,  40500,  1620,   8100,  10000,  10000, 22},
    {31, false, 108000,  3600,  18000,  14000,  14000, 60},
    {32, false, 216000,  5120,  20480,  20000,  20000, 60},
    {40, false, 245760,  8192,  32768,  20000,  25000, 60},
    {41, false, 245760,  8192,  32768,  50000,  62500, 24},
    {42, false, 491520,  8192,  32768,  50000,  62500, 24},
    {50, false, 589824, 22080, 110400, 135000, 135000, 24},
    {51, false, 983040, 36864, 184320, 240000, 240000, 24},
}};
// clang-format on

inline constexpr const LevelLimits& kHighestLevel = kLevelLimits.back();

// The limits of the level that an SPS declares; null for an unknown level_idc.
constexpr const LevelLimits* FindLevelLimits(int level_idc, bool constraint_set3_flag) {
  const bool level_1b = level_idc == 11 && constraint_set3_flag;
  for (const LevelLimits& level : kLevelLimits) {
    if (level.level_idc == level_idc && level.constraint_set3_flag == level_1b) return &level;
  }
  return nullptr;
}

// How many frames of `frame_mbs` (> 0) macroblocks the level's decoded picture buffer holds
// (A.3.1).
constexpr int MaxDpbFrames(const LevelLimits& level, uint32_t frame_mbs) {
  return static_cast<int>(std::min(level.maxDpbMbs / frame_mbs, 16u));
}

}  // namespace jvt
