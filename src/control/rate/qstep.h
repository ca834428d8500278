// Between a QP and its quantiser step, in units of the step of QP 12.
#pragma once

#include <array>

#include "core/qp.h"

namespace jvt {

// About 2^((QP - 12) / 6). The rounding is irregular, and the choice of QPs depends on it.
inline constexpr std::array<double, kQpCount> QstepTable = {
    0.25,  0.281, 0.315, 0.353, 0.396, 0.446, 0.5,   0.561, 0.63,  0.707, 0.794, 0.891,  1.0,
    1.12,  1.26,  1.41,  1.59,  1.78,  2.0,   2.25,  2.52,  2.82,  3.18,  3.56,  4.0,    4.49,
    5.04,  5.65,  6.35,  7.13,  8.0,   8.98,  10.08, 11.31, 12.7,  14.25, 16.0,  17.96,  20.16,
    22.63, 25.39, 28.51, 32.0,  35.92, 40.31, 45.25, 50.8,  57.02, 64.0,  71.83, 80.635, 90.51};

// The position in a rising table of the entry nearest to `value`; of two, the higher.
template <size_t kSize>
constexpr int NearestEntry(const std::array<double, kSize>& table, double value) {
  size_t index = 0;
  while (index + 1 < kSize && 2 * value >= table[index] + table[index + 1]) ++index;
  return static_cast<int>(index);
}

constexpr int QstepToQp(double step) { return NearestEntry(QstepTable, step); }

}  // namespace jvt
