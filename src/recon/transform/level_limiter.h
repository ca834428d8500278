// Keeps the encoder's levels to what a stream may carry.
#pragma once

#include <cstdint>

#include "core/qp.h"

namespace jvt {

// H.264 8.5.12.2 forbids levels whose inverse transform leaves 16 bits, which leaves room for a
// residual of 511. A source residual is at most 255, and the quantisation errors of a block add up
// to at most 3.2 steps in one sample: only a step of 80 or more can fill the gap. Chroma, whose QP
// ends at 39, never does.
constexpr bool InverseMayOverflow(PackedQp qp) { return qp.Qp() >= 42; }

// Moves levels of a block towards 0 until its inverse transform fits.
void ReduceOverflowingLevels(PackedQp qp, int16_t* levels);

// The same for the AC levels of a block whose (0,0) coefficient, rounding included, is `dc`.
void ReduceOverflowingAcLevels(int dc, PackedQp qp, int16_t* levels);

}  // namespace jvt
