// Arithmetic that the rate controllers and the multi-pass search share.
#pragma once

#include <cstdint>

namespace jvt {

// Rounds to a multiple of 1/1024, halves away from zero, so that sums of times and errors are exact
// and compare reliably. Magnitudes of two million or more, and NaN, are returned as they are.
double RoundToNearest1024th(double x);

// The value at `x` of the line through (x0, y0) and (x1, y1); y0 when the line is vertical.
double InterpolateLinear(double x, double x0, double x1, double y0, double y1);

// The QP change that is expected to lower the bit rate by `percent` (to raise it, when negative).
double QpDeltaForRateChange(double percent);

// Clips a QP with a fraction to 0..51.
double ClipAverageQp(double qp);

// Truncates toward zero; saturates where `x` does not fit, and gives 0 for NaN.
int TruncateToInt(double x);

// `frame_rate` if it is positive and finite, else 30.
double UsableFrameRate(double frame_rate);

// The frames from one key frame of a kind to the next: `frames` where it is set (neither 0 nor
// kIntervalNotSet), else `seconds` at `frame_rate`, and at least 1.
uint32_t KeyFramePeriod(uint32_t frames, float seconds, double frame_rate);

}  // namespace jvt
