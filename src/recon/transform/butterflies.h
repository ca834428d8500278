// The one-dimensional steps of the 4x4 transforms in plain arithmetic, and their application to a
// whole block.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace jvt {

// One row or column. T decides the arithmetic: int16_t wraps as the SSE2 lanes do, int is exact.
template <typename T>
using Line = std::array<T, 4>;

// A 4x4 array, indexed [row][column].
template <typename T>
using Matrix = std::array<Line<T>, 4>;

template <typename T>
constexpr Line<T> MakeLine(int y0, int y1, int y2, int y3) {
  return {static_cast<T>(y0), static_cast<T>(y1), static_cast<T>(y2), static_cast<T>(y3)};
}

template <typename T>
constexpr Line<T> ForwardButterfly(const Line<T>& x) {
  const int a = x[0] + x[3], b = x[1] + x[2];
  const int d = x[0] - x[3], e = x[1] - x[2];
  return MakeLine<T>(a + b, 2 * d + e, a - b, d - 2 * e);
}

// H.264 8.5.12.2.
template <typename T>
constexpr Line<T> InverseButterfly(const Line<T>& d) {
  const int e0 = d[0] + d[2], e1 = d[0] - d[2];
  const int e2 = (d[1] >> 1) - d[3], e3 = d[1] + (d[3] >> 1);
  return MakeLine<T>(e0 + e3, e1 + e2, e1 - e2, e0 - e3);
}

// Its own inverse, but for a factor of 4 (H.264 8.5.10).
constexpr Line<int> HadamardButterfly(const Line<int>& x) {
  const int u0 = x[0] + x[1], u1 = x[2] + x[3];
  const int u2 = x[0] - x[1], u3 = x[2] - x[3];
  return {u0 + u1, u0 - u1, u2 - u3, u2 + u3};
}

// Applies the butterfly to every row and transposes the result, so that a second pass does the
// columns and restores the orientation.
template <auto kButterfly, typename T>
constexpr Matrix<T> TransformPass(const Matrix<T>& in) {
  Matrix<T> out{};
  for (int row = 0; row < 4; ++row) {
    const Line<T> line = kButterfly(in[row]);
    for (int column = 0; column < 4; ++column) out[column][row] = line[column];
  }
  return out;
}

// Rows first, then columns.
template <auto kButterfly, typename T>
constexpr Matrix<T> Transform2d(const Matrix<T>& in) {
  return TransformPass<kButterfly>(TransformPass<kButterfly>(in));
}

constexpr int16_t SaturateTo16Bits(int value) {
  return static_cast<int16_t>(std::clamp<int>(value, INT16_MIN, INT16_MAX));
}

}  // namespace jvt
