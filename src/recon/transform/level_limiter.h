// Keeps the encoder's levels to what a stream may carry.
#pragma once

#include <cstdint>
#include <span>

#include "core/qp.h"

namespace jvt {

// The largest magnitude that CAVLC's escape (level_prefix 15, 12 bits of suffix) carries whatever
// suffixLength is. Only the outputs of the DC transforms get there, below QP 10; the levels of the
// core transform stay under 1633.
inline constexpr int kMaxCavlcLevel = 2063;

void ClampLevelsForCavlc(std::span<int16_t> levels);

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
