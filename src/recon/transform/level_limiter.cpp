#include "recon/transform/level_limiter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>

#include "recon/transform/butterflies.h"
#include "recon/transform/inverse_kernels.h"

namespace jvt {
namespace {

// The final rounding has to fit as well.
constexpr int kMaxTransformValue = INT16_MAX - kInverseRounding;

int PeakOf(const Matrix<int>& values) {
  int peak = 0;
  for (const Line<int>& line : values) {
    for (const int value : line) peak = std::max(peak, std::abs(value));
  }
  return peak;
}

// The largest magnitude after either pass of the exact inverse transform.
int InversePeak(int dc, const LevelScales& scales, const int16_t* levels) {
  Matrix<int> coeffs{};
  for (int scan = 0; scan < kBlockCoeffs; ++scan) {
    coeffs[ZigZagRow(scan)][ZigZagColumn(scan)] = levels[scan] * scales[scan];
  }
  coeffs[0][0] += dc;
  const Matrix<int> rows_done = TransformPass<InverseButterfly<int>>(coeffs);
  return std::max(PeakOf(rows_done), PeakOf(TransformPass<InverseButterfly<int>>(rows_done)));
}

// No coefficient reaches a sample with a weight above 1. Nearly every block passes this test.
bool SurelyFits(int dc, const LevelScales& scales, const int16_t* levels) {
  int sum = std::abs(dc);
  for (int scan = 0; scan < kBlockCoeffs; ++scan) sum += std::abs(levels[scan] * scales[scan]);
  return sum <= kMaxTransformValue;
}

int16_t TowardsZero(int level) { return static_cast<int16_t>(level > 0 ? level - 1 : level + 1); }

// Takes the single step that lowers the peak most. False if every level is 0 already.
bool ReduceOneLevel(int dc, const LevelScales& scales, int16_t* levels) {
  int16_t* best = nullptr;
  int best_peak = std::numeric_limits<int>::max();
  for (int16_t& level : std::span(levels, kBlockCoeffs)) {
    if (level == 0) continue;
    const int16_t original = level;
    level = TowardsZero(original);
    const int peak = InversePeak(dc, scales, levels);
    level = original;
    if (peak < best_peak) {
      best_peak = peak;
      best = &level;
    }
  }
  if (best) *best = TowardsZero(*best);
  return best != nullptr;
}

// `dc` is what the (0,0) coefficient has besides the block's own level.
void ReduceUntilFitting(int dc, PackedQp qp, int16_t* levels) {
  const LevelScales& scales = LevelScalesOf(qp);
  if (SurelyFits(dc, scales, levels)) return;
  while (InversePeak(dc, scales, levels) > kMaxTransformValue) {
    if (!ReduceOneLevel(dc, scales, levels)) return;
  }
}

}  // namespace

void ReduceOverflowingLevels(PackedQp qp, int16_t* levels) { ReduceUntilFitting(0, qp, levels); }

void ReduceOverflowingAcLevels(int dc, PackedQp qp, int16_t* levels) {
  ReduceUntilFitting(dc - kInverseRounding, qp, levels);
}

}  // namespace jvt
