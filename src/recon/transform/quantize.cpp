/*
 * Turns transform coefficients into levels with plain integer arithmetic and works out the cost of
 * a block's levels. The parameters for each QP and both roundings are built at compile time into
 * one constant table, and the setup functions return references into it. A caller picks a setup
 * and passes its parts to the quantisers, which read column-major coefficients and write 4x4
 * blocks in zig-zag order.
 */
#include "recon/transform/quantize.h"

#include <cstdlib>

#include "core/block_geometry.h"

namespace jvt {
namespace {

// Multipliers by qp % 6. Row i, column j of a block uses entry 4 * (j % 2) + i.
constexpr uint16_t QuantScaleTable[6][8] = {{13107, 8066, 13107, 8066, 8066, 5243, 8066, 5243},
                                            {11916, 7490, 11916, 7490, 7490, 4660, 7490, 4660},
                                            {10082, 6554, 10082, 6554, 6554, 4194, 6554, 4194},
                                            {9362, 5825, 9362, 5825, 5825, 3647, 5825, 3647},
                                            {8192, 5243, 8192, 5243, 5243, 3355, 5243, 3355},
                                            {7282, 4559, 7282, 4559, 4559, 2893, 4559, 2893}};

// Everything for one QP and one rounding.
struct QuantSetup {
  QuantParams luma;
  ChromaQuantParams chroma;
  QuantParams dc;
};

template <int kPlanes, typename MultiplierOf>
constexpr BasicQuantParams<kPlanes> MakeQuantParams(int qbits, int rounding, MultiplierOf mf_of) {
  BasicQuantParams<kPlanes> params = {.qbits = qbits, .rounding = rounding};
  for (int n = 0; n < 8 * kPlanes; ++n) {
    params.mf[n] = mf_of(n / kPlanes);
    // The largest magnitude whose product plus rounding stays below 1 << qbits. For QP 28 intra,
    // qbits is 19, rounding 174762 and mf[0] 8192: 349525 / 8192 gives 42, and 43 would already
    // become level 1.
    params.deadZone[n] = ((1 << qbits) - rounding - 1) / params.mf[n];
  }
  return params;
}

constexpr QuantSetup MakeQuantSetup(int qp, bool intra) {
  const int qbits = 15 + qp / 6;
  const int rounding = ((1 << qbits) / 3) >> (intra ? 0 : 1);
  const auto ac = [qp](int n) { return QuantScaleTable[qp % 6][n]; };
  // Each DC coefficient takes the (0,0) multiplier, whatever its place.
  const auto dc = [qp](int) { return QuantScaleTable[qp % 6][0]; };
  // The DC transforms leave their coefficients twice as large as the core transform does.
  return {MakeQuantParams<1>(qbits, rounding, ac), MakeQuantParams<2>(qbits, rounding, ac),
          MakeQuantParams<1>(qbits + 1, 2 * rounding, dc)};
}

constexpr auto kQuantSetups = [] {
  std::array<std::array<QuantSetup, 2>, kQpCount> table{};
  for (int qp = 0; qp <= kMaxQp; ++qp) {
    table[qp] = {MakeQuantSetup(qp, false), MakeQuantSetup(qp, true)};
  }
  return table;
}();

const QuantSetup& SetupOf(PackedQp qp, bool intra) { return kQuantSetups[qp.Qp()][intra]; }

template <int kPlanes>
int16_t QuantizeEntry(const int16_t* coeffs, int entry, const BasicQuantParams<kPlanes>& params) {
  // The table covers two columns, so the modulus sends column 2 to column 0 and column 3 to column
  // 1.
  const int mf = params.mf[entry % params.mf.size()];
  // The sign is put back after the shift, because shifting a negative sum rounds down and would
  // make the dead zone lopsided.
  const int magnitude = (std::abs(coeffs[entry]) * mf + params.rounding) >> params.qbits;
  return static_cast<int16_t>(coeffs[entry] < 0 ? -magnitude : magnitude);
}

template <int kPlanes>
bool QuantizeBlock(const int16_t* coeffs, int plane, const BasicQuantParams<kPlanes>& params,
                   int16_t* levels) {
  bool nonzero = false;
  for (int scan = 0; scan < 16; ++scan) {
    // Scan entry 1 is row 0, column 1, which is position 4 in column-major order; for chroma its
    // Cr coefficient is entry 9.
    const int position = 4 * ZigZagColumn(scan) + ZigZagRow(scan);
    levels[scan] = QuantizeEntry(coeffs, position * kPlanes + plane, params);
    nonzero |= levels[scan] != 0;
  }
  return nonzero;
}

}  // namespace

AcDcQuantParams<QuantParams> QuantSetupIntra16x16(PackedQp qp) {
  const QuantSetup& setup = SetupOf(qp, /*intra=*/true);
  return {setup.luma, setup.dc};
}

const QuantParams& QuantSetupLuma(PackedQp qp, SliceType slice_type) {
  return SetupOf(qp, IsIntraSlice(slice_type)).luma;
}

AcDcQuantParams<ChromaQuantParams> QuantSetupChroma(PackedQp qpc, SliceType slice_type) {
  const QuantSetup& setup = SetupOf(qpc, IsIntraSlice(slice_type));
  return {setup.chroma, setup.dc};
}

const QuantParams& QuantSetupLumaInter(PackedQp qp) { return SetupOf(qp, /*intra=*/false).luma; }

NonzeroPair QuantizeBlockPair(const int16_t* coeffs, const QuantParams& params, int16_t* levels_a,
                              int16_t* levels_b) {
  return {QuantizeBlock(coeffs, 0, params, levels_a),
          QuantizeBlock(coeffs + 16, 0, params, levels_b)};
}

NonzeroPair QuantizeChromaPair(const int16_t* coeffs, const ChromaQuantParams& params,
                               int16_t* cb_levels, int16_t* cr_levels) {
  return {QuantizeBlock(coeffs, 0, params, cb_levels), QuantizeBlock(coeffs, 1, params, cr_levels)};
}

void QuantizeLumaDc(const int16_t* coeffs, const QuantParams& params, int16_t* levels) {
  QuantizeBlock(coeffs, 0, params, levels);
}

void QuantizeChromaDc(const int16_t* coeffs, const QuantParams& params, int16_t* levels) {
  // Even entries are Cb and odd ones Cr: n = 5 goes to level 4 + 2 = 6, the third of Cr.
  for (int n = 0; n < 8; ++n) levels[4 * (n % 2) + n / 2] = QuantizeEntry(coeffs, n, params);
}

// Adds the worth of each level of 1 or -1 by the zeros in front of it; zeros after the last level
// are free. Levels 1 0 0 -1 cost 3 + 2 = 5, and a lone 1 behind six or more zeros costs 0.
int BlockCoeffCost(const int16_t* levels, int start) {
  int cost = 0;
  int run = 0;
  for (int scan = start; scan < 16; ++scan) {
    if (levels[scan] == 0) {
      ++run;
      continue;
    }
    if (std::abs(levels[scan]) > 1) return kCoeffCostKeep;
    cost += CoeffCostTable[run];
    run = 0;
  }
  return cost;
}

}  // namespace jvt
