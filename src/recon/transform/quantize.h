// The encoder's dead-zone quantiser, level = sign(x) * ((|x| * mf + rounding) >> qbits), and the
// cost by which levels that are not worth their bits are dropped.
//
// Coefficients come as forward.h leaves them; levels go out in zig-zag order. Every array starts on
// a 16-byte boundary.
#pragma once

#include <array>
#include <cstdint>

#include "core/qp.h"
#include "core/slice_type.h"

namespace jvt {

// Parameters for coefficients of `kPlanes` interleaved planes.
template <int kPlanes>
struct alignas(16) BasicQuantParams {
  // Multipliers of the first two columns, once per plane; the other two columns repeat them.
  std::array<uint16_t, 8 * kPlanes> mf;
  std::array<uint16_t, 8 * kPlanes> deadZone;  // Likewise the largest magnitudes that become 0.
  int qbits;
  int rounding;
};
using QuantParams = BasicQuantParams<1>;
using ChromaQuantParams = BasicQuantParams<2>;

// Parameters for blocks whose DC coefficients are transformed and quantised on their own.
template <typename AcParams>
struct AcDcQuantParams {
  const AcParams& ac;
  const QuantParams& dc;
};

// The rounding is a third of a step ("intra") or a sixth ("inter").

// Always intra.
AcDcQuantParams<QuantParams> QuantSetupIntra16x16(PackedQp qp);
// By the slice's type, also for an intra macroblock of a P or B slice.
const QuantParams& QuantSetupLuma(PackedQp qp, SliceType slice_type);
AcDcQuantParams<ChromaQuantParams> QuantSetupChroma(PackedQp qpc, SliceType slice_type);
// Always inter.
const QuantParams& QuantSetupLumaInter(PackedQp qp);

// Whether each of two blocks (A and B, or Cb and Cr) has a level other than 0.
struct NonzeroPair {
  bool a;
  bool b;
};

NonzeroPair QuantizeBlockPair(const int16_t* coeffs, const QuantParams& params, int16_t* levels_a,
                              int16_t* levels_b);
NonzeroPair QuantizeBlockPairSSE2(const int16_t* coeffs, const QuantParams& params,
                                  int16_t* levels_a, int16_t* levels_b);

NonzeroPair QuantizeChromaPair(const int16_t* coeffs, const ChromaQuantParams& params,
                               int16_t* cb_levels, int16_t* cr_levels);
NonzeroPair QuantizeChromaPairSSE2(const int16_t* coeffs, const ChromaQuantParams& params,
                                   int16_t* cb_levels, int16_t* cr_levels);

void QuantizeLumaDc(const int16_t* coeffs, const QuantParams& params, int16_t* levels);
void QuantizeLumaDcSSE2(const int16_t* coeffs, const QuantParams& params, int16_t* levels);

// Eight interleaved coefficients into four Cb levels followed by four Cr levels.
void QuantizeChromaDc(const int16_t* coeffs, const QuantParams& params, int16_t* levels);
void QuantizeChromaDcSSE2(const int16_t* coeffs, const QuantParams& params, int16_t* levels);

// What a level of 1 or -1 is worth, by the number of zeros before it.
inline constexpr std::array<uint8_t, 16> CoeffCostTable = {3, 2, 2, 1, 1, 1};
// The cost of a block with a larger level: it is never dropped.
inline constexpr int kCoeffCostKeep = 999999;

// The cost of a block's levels from entry `start` (0, or 1 for an AC block) on.
int BlockCoeffCost(const int16_t* levels, int start);
int BlockCoeffCostSSE2(const int16_t* levels, int start);

}  // namespace jvt
