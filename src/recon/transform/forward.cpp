/*
 * Each core transform here passes its own start, row stride and step to one shared 4x4 routine,
 * which gathers the samples into a matrix, transforms it and scatters the result. The two DC
 * functions take values that are already collected in an array and bypass that routine. No state
 * outlives a call.
 */
#include "recon/transform/forward.h"

#include "core/block_geometry.h"
#include "recon/transform/butterflies.h"

namespace jvt {
namespace {

// `step` is the distance between neighbours both in a row of samples and in the coefficients.
void ForwardTransform4x4(const int16_t* residual, int row_stride, int step, int16_t* coeffs) {
  Matrix<int16_t> samples{};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) samples[y][x] = residual[y * row_stride + x * step];
  }
  const Matrix<int16_t> transformed = Transform2d<ForwardButterfly<int16_t>>(samples);
  // Swapping the indices gives column-major output: n = 6 takes row 2, column 1, and with step 2
  // lands in coeffs[12].
  for (int n = 0; n < 16; ++n) coeffs[n * step] = transformed[n % 4][n / 4];
}

}  // namespace

void ForwardTransformMbPair(const int16_t* residual, int16_t* coeffs) {
  ForwardTransform4x4(residual, kMbSize, 1, coeffs);
  ForwardTransform4x4(residual + 4, kMbSize, 1, coeffs + 16);
}

void ForwardTransformBlockPair(const int16_t* residual_a, const int16_t* residual_b,
                               int16_t* coeffs) {
  ForwardTransform4x4(residual_a, 4, 1, coeffs);
  ForwardTransform4x4(residual_b, 4, 1, coeffs + 16);
}

void ForwardTransformChroma(const int16_t* residual, int16_t* coeffs) {
  ForwardTransform4x4(residual, kMbSize, 2, coeffs);
  // Starting one entry later with the same step fills just the odd entries, so the Cb results stay
  // intact.
  ForwardTransform4x4(residual + 1, kMbSize, 2, coeffs + 1);
}

void ForwardLumaDcHadamard(const int16_t* dc, int16_t* coeffs) {
  Matrix<int> blocks{};
  for (int n = 0; n < 16; ++n) blocks[n / 4][n % 4] = dc[n];
  const Matrix<int> sums = Transform2d<HadamardButterfly>(blocks);
  // Halving has to precede saturation: sixteen inputs of 4080 sum to 65280, which fits as 32640
  // once halved.
  for (int n = 0; n < 16; ++n) coeffs[n] = SaturateTo16Bits(sums[n % 4][n / 4] >> 1);
}

void ForwardChromaDcHadamard(const int16_t* dc, int16_t* coeffs) {
  for (int plane = 0; plane < 2; ++plane) {
    const int16_t* t = dc + plane;
    // Saturating these partial sums can change the result: 20000 + 20000 becomes 32767, so with b
    // = -20000 the first output is 12767, not 20000.
    const int a = SaturateTo16Bits(t[0] + t[4]), b = SaturateTo16Bits(t[2] + t[6]);
    const int e = SaturateTo16Bits(t[0] - t[4]), d = SaturateTo16Bits(t[2] - t[6]);
    const int sums[4] = {a + b, a - b, e + d, e - d};
    for (int n = 0; n < 4; ++n) coeffs[2 * n + plane] = SaturateTo16Bits(sums[n]);
  }
}

}  // namespace jvt
