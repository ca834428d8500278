// Lets the intra kernels treat a component without levels like any other.
#pragma once

#include <cstdint>

#include "core/block_geometry.h"

namespace jvt {

// `residual`, or in place of null a macroblock of zeros.
inline const int16_t* OrNoResidual(const int16_t* residual) {
  alignas(16) static constexpr int16_t kZeros[kMbLumaSamples] = {};
  return residual ? residual : kZeros;
}

}  // namespace jvt
