// The kernels behind inverse.h: dequantisation with the inverse 4x4 transform of two blocks at a
// time, and the inverse DC transforms (H.264 8.5.10 to 8.5.12, flat scaling).
//
// Levels are in zig-zag order. The 4x4 kernels work in 16 bits and wrap; a conforming stream stays
// inside that range. Arrays of 8 or more entries start on 16-byte boundaries.
#pragma once

#include <array>
#include <cstdint>

#include "core/block_geometry.h"
#include "core/qp.h"

namespace jvt {

// The inverse transform ends with a shift by 6. Its rounding is added to the (0,0) coefficient,
// which reaches every sample with weight 1.
inline constexpr int kInverseShift = 6;
inline constexpr int kInverseRounding = 1 << (kInverseShift - 1);

// normAdjust4x4 by qp % 6. Row i, column j of a block uses entry 4 * (j % 2) + i.
inline constexpr uint16_t LevelScaleTable[6][8] = {
    {10, 13, 10, 13, 13, 16, 13, 16}, {11, 14, 11, 14, 14, 18, 14, 18},
    {13, 16, 13, 16, 16, 20, 16, 20}, {14, 18, 14, 18, 18, 23, 18, 23},
    {16, 20, 16, 20, 20, 25, 20, 25}, {18, 23, 18, 23, 23, 29, 23, 29}};

// What each level of a block is multiplied by at one QP, in zig-zag order.
struct alignas(16) LevelScales : std::array<int16_t, 16> {};

inline constexpr auto kLevelScalesByQp = [] {
  std::array<LevelScales, kQpCount> table{};
  for (int qp = 0; qp <= kMaxQp; ++qp) {
    for (int scan = 0; scan < 16; ++scan) {
      const int entry = 4 * (ZigZagColumn(scan) % 2) + ZigZagRow(scan);
      table[qp][scan] = LevelScaleTable[qp % 6][entry] << (qp / 6);
    }
  }
  return table;
}();

constexpr const LevelScales& LevelScalesOf(PackedQp qp) { return kLevelScalesByQp[qp.Qp()]; }

// A luma DC is (sum * scale + 2) >> 2. Cancelling the division where it is exact, which is at every
// QP above 8, keeps the product inside 32 bits for any levels.
struct LumaDcScaling {
  constexpr explicit LumaDcScaling(int dc_scale)
      : shift(dc_scale % 4 == 0 ? 0 : 2), rounding(shift), scale(dc_scale >> (2 - shift)) {}

  int shift;
  int rounding;
  int scale;
};

// The two blocks at `levels` into 4 rows of 8 entries of a macroblock's residual, side by side.
void DequantInversePair(const int16_t* levels, const LevelScales& scales, int16_t* out);
void DequantInversePairSSE2(const int16_t* levels, const LevelScales& scales, int16_t* out);

// The same with dc[0] and dc[1], which include the rounding, as the (0,0) coefficients.
void DequantInversePairWithDc(const int16_t* dc, const int16_t* levels, const LevelScales& scales,
                              int16_t* out);
void DequantInversePairWithDcSSE2(const int16_t* dc, const int16_t* levels,
                                  const LevelScales& scales, int16_t* out);

// A Cb and a Cr block with `dc` as above, interleaved into 4 rows of 8 entries of a chroma
// residual.
void DequantInverseChromaAcPair(const int16_t* dc, const int16_t* cb_levels,
                                const int16_t* cr_levels, const LevelScales& scales, int16_t* out);
void DequantInverseChromaAcPairSSE2(const int16_t* dc, const int16_t* cb_levels,
                                    const int16_t* cr_levels, const LevelScales& scales,
                                    int16_t* out);

// Any two blocks into two residuals of 16 entries in raster order. A and B may be the same.
void DequantInverseBlockPair(const int16_t* levels_a, const int16_t* levels_b,
                             const LevelScales& scales, int16_t* out_a, int16_t* out_b);
void DequantInverseBlockPairSSE2(const int16_t* levels_a, const int16_t* levels_b,
                                 const LevelScales& scales, int16_t* out_a, int16_t* out_b);

// The 16 Intra_16x16 DC levels into the (0,0) coefficients of the blocks in coding order, rounding
// included. The sums have 32 bits; the results saturate.
void InverseLumaDcHadamard(const int16_t* levels, int dc_scale, int16_t* dc);
void InverseLumaDcHadamardSSE2(const int16_t* levels, int dc_scale, int16_t* dc);

// Four Cb and four Cr DC levels into the (0,0) coefficients of the four chroma blocks, Cb and Cr
// alternating, rounding included. The sums have 32 bits; the results wrap.
void InverseChromaDcHadamard(const int16_t* levels, int dc_scale, int16_t* dc);
void InverseChromaDcHadamardSSE2(const int16_t* levels, int dc_scale, int16_t* dc);

}  // namespace jvt
