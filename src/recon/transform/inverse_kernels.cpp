/*
 * Levels are scaled, put in their matrix positions and transformed back to samples, one block
 * after the other. The pair functions differ in where the DC comes from and in how the two outputs
 * are laid out, while a single 4x4 routine does the work. The Hadamard functions produce DC values
 * that already contain the final rounding, in the form that the kernels with a `dc` parameter
 * expect. Rounding must therefore be added exactly once on either path.
 */
#include "recon/transform/inverse_kernels.h"

#include "core/block_geometry.h"
#include "recon/transform/butterflies.h"

namespace jvt {
namespace {

// With level 3 and scale 160 this gives 480 + 32 = 512; if the other levels are 0, each sample is
// 512 >> 6 = 8, which is 7.5 rounded.
int16_t RoundedDc(const int16_t* levels, const LevelScales& scales) {
  return static_cast<int16_t>(levels[0] * scales[0] + kInverseRounding);
}

// Sample (x, y) goes to out[y * row_stride + x * step].
void DequantInverse4x4(int16_t dc, const int16_t* levels, const LevelScales& scales, int16_t* out,
                       int row_stride, int step) {
  Matrix<int16_t> coeffs{};
  coeffs[0][0] = dc;
  // Starts at 1 because `dc` is already scaled and rounded; levels[0] is not read here, so callers
  // may keep anything in it.
  for (int scan = 1; scan < 16; ++scan) {
    coeffs[ZigZagRow(scan)][ZigZagColumn(scan)] = static_cast<int16_t>(levels[scan] * scales[scan]);
  }
  const Matrix<int16_t> samples = Transform2d<InverseButterfly<int16_t>>(coeffs);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) out[y * row_stride + x * step] = samples[y][x] >> kInverseShift;
  }
}

}  // namespace

void DequantInversePair(const int16_t* levels, const LevelScales& scales, int16_t* out) {
  const int16_t dc[2] = {RoundedDc(levels, scales), RoundedDc(levels + 16, scales)};
  DequantInversePairWithDc(dc, levels, scales, out);
}

void DequantInversePairWithDc(const int16_t* dc, const int16_t* levels, const LevelScales& scales,
                              int16_t* out) {
  DequantInverse4x4(dc[0], levels, scales, out, kMbSize, 1);
  DequantInverse4x4(dc[1], levels + 16, scales, out + 4, kMbSize, 1);
}

void DequantInverseChromaAcPair(const int16_t* dc, const int16_t* cb_levels,
                                const int16_t* cr_levels, const LevelScales& scales, int16_t* out) {
  DequantInverse4x4(dc[0], cb_levels, scales, out, kMbSize, 2);
  DequantInverse4x4(dc[1], cr_levels, scales, out + 1, kMbSize, 2);
}

void DequantInverseBlockPair(const int16_t* levels_a, const int16_t* levels_b,
                             const LevelScales& scales, int16_t* out_a, int16_t* out_b) {
  DequantInverse4x4(RoundedDc(levels_a, scales), levels_a, scales, out_a, 4, 1);
  DequantInverse4x4(RoundedDc(levels_b, scales), levels_b, scales, out_b, 4, 1);
}

void InverseLumaDcHadamard(const int16_t* levels, int dc_scale, int16_t* dc) {
  // For a dc_scale of 160 this yields scale 40 and no shift; for 11 it keeps scale 11 and rounds
  // with (sum + 2) >> 2.
  const LumaDcScaling scaling(dc_scale);
  Matrix<int> scaled{};
  for (int scan = 0; scan < 16; ++scan) {
    scaled[ZigZagRow(scan)][ZigZagColumn(scan)] = levels[scan] * scaling.scale;
  }
  const Matrix<int> sums = Transform2d<HadamardButterfly>(scaled);
  for (int block = 0; block < 16; ++block) {
    const int sum = sums[BlockRow(block)][BlockColumn(block)];
    // The rounding is added before saturation, so the stored value, rounding included, stops at
    // 32767 instead of wrapping. `block` counts in coding order, hence the lookup of its row and
    // column.
    dc[block] = SaturateTo16Bits(((sum + scaling.rounding) >> scaling.shift) + kInverseRounding);
  }
}

void InverseChromaDcHadamard(const int16_t* levels, int dc_scale, int16_t* dc) {
  for (int plane = 0; plane < 2; ++plane) {
    // The input holds the four levels of one plane together, whereas the output alternates between
    // the planes.
    const int16_t* c = levels + 4 * plane;
    const int sums[4] = {c[0] + c[1] + c[2] + c[3], c[0] - c[1] + c[2] - c[3],
                         c[0] + c[1] - c[2] - c[3], c[0] - c[1] - c[2] + c[3]};
    for (int block = 0; block < 4; ++block) {
      // The shift floors and comes before the rounding is added: a sum of 1 with dc_scale 11 gives
      // 5 + 32 = 37.
      dc[2 * block + plane] =
          static_cast<int16_t>(((sums[block] * dc_scale) >> 1) + kInverseRounding);
    }
  }
}

}  // namespace jvt
