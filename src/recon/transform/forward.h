// The encoder's forward transforms: the 4x4 core transform of two blocks at a time, and the
// Hadamard transforms of the DC coefficients.
//
// A block of coefficients is column-major: entry 4 * j + i holds vertical frequency i and
// horizontal frequency j. The core transform wraps in 16 bits, which residuals of -255..255 never
// reach. Every array starts on a 16-byte boundary.
#pragma once

#include <cstdint>

namespace jvt {

// Two luma blocks side by side in a macroblock's residual into 16 coefficients each, left first.
void ForwardTransformMbPair(const int16_t* residual, int16_t* coeffs);
void ForwardTransformMbPairSSE2(const int16_t* residual, int16_t* coeffs);

// Two residuals of 16 entries in raster order into 16 coefficients each, A first.
void ForwardTransformBlockPair(const int16_t* residual_a, const int16_t* residual_b,
                               int16_t* coeffs);
void ForwardTransformBlockPairSSE2(const int16_t* residual_a, const int16_t* residual_b,
                                   int16_t* coeffs);

// One position of a macroblock's chroma residual into 32 coefficients, Cb and Cr alternating.
void ForwardTransformChroma(const int16_t* residual, int16_t* coeffs);
void ForwardTransformChromaSSE2(const int16_t* residual, int16_t* coeffs);

// The (0,0) coefficients of the 16 luma blocks, in raster order, into one block of coefficients.
// The sums have 32 bits and are halved; the results saturate.
void ForwardLumaDcHadamard(const int16_t* dc, int16_t* coeffs);
void ForwardLumaDcHadamardSSE2(const int16_t* dc, int16_t* coeffs);

// The (0,0) coefficients of the four chroma blocks into the 2x2 coefficients in raster order, Cb
// and Cr alternating in both. Every sum saturates.
void ForwardChromaDcHadamard(const int16_t* dc, int16_t* coeffs);
void ForwardChromaDcHadamardSSE2(const int16_t* dc, int16_t* coeffs);

}  // namespace jvt
