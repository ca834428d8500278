/*
 * Stateless arithmetic that mostly catches NaN, overflow and zero divisors before they reach a
 * cast or a division.
 */
#include "control/rate_math.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/qp.h"
#include "encoder/comp_params.h"

namespace jvt {

double RoundToNearest1024th(double x) {
  if (!(std::abs(x) < 2'000'000)) return x;
  return std::trunc(x * 1024 + std::copysign(0.5, x)) / 1024 + 0.0;  // Adding 0 turns -0 into 0.
}

double InterpolateLinear(double x, double x0, double x1, double y0, double y1) {
  return x1 == x0 ? y0 : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

double QpDeltaForRateChange(double percent) {
  // The bands do not join up: 30 percent gives 1.5, but 31 gives only 1.24.
  if (percent > 30) return percent * 0.04;
  if (percent > 20) return percent * 0.05;
  if (percent > 0) return percent * (1.0 / 15);
  if (percent >= -26) return percent * 0.1;
  return percent * (1.0 / 12);
}

double ClipAverageQp(double qp) { return std::clamp<double>(qp, 0, kMaxQp); }

int TruncateToInt(double x) {
  // Casting an out-of-range double to int is undefined, so the clamp comes first; NaN would pass
  // through it, hence the separate test.
  return std::isnan(x) ? 0 : static_cast<int>(std::clamp<double>(x, INT_MIN, INT_MAX));
}

double UsableFrameRate(double frame_rate) {
  return frame_rate > 0 && std::isfinite(frame_rate) ? frame_rate : 30;
}

uint32_t KeyFramePeriod(uint32_t frames, float seconds, double frame_rate) {
  if (frames != 0 && frames != kIntervalNotSet) return frames;
  // The floor of 1 also catches zero, negative or NaN seconds before the result becomes unsigned.
  return std::max(TruncateToInt(seconds * static_cast<float>(UsableFrameRate(frame_rate))), 1);
}

}  // namespace jvt
