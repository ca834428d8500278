// The most that one slice can take, derived from what the encoder's writers can write: the bytes of
// its NAL unit and, with CABAC, its bins. Buffers sized by these never overflow, whatever the
// source and the settings. The derivation is in slice_bound.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "encoder/comp_params.h"

namespace jvt {

// The largest levels that the quantiser gives at QP 0, the lowest QP, where steps are smallest.
// A residual lies in -255..255, and the core transform's rows have absolute sums 4, 6, 4 and 6, so
// a coefficient is at most 255 x 4 x 4 = 4080 where the QP 0 multiplier is 13107, 255 x 4 x 6 =
// 6120 where it is 8066 and 255 x 6 x 6 = 9180 where it is 5243. With the intra rounding of a
// third of a step, (4080 x 13107 + 10922) >> 15 = 1632 is the largest of the three. The Hadamard
// transforms add 16 (luma, then halved) or 4 (chroma) DC coefficients of at most 4080, and those
// are quantised with one more bit of shift: (32640 x 13107 + 21844) >> 16 = 6528 and (16320 x
// 13107 + 21844) >> 16 = 3264. A larger QP or the inter rounding only gives smaller levels, and the
// level limiter only moves levels towards 0. CABAC writes these levels as they are; CAVLC writes
// none above kMaxCavlcLevel, so the encoder codes a macroblock whose levels would outgrow that at
// a higher QP, stated by an mb_qp_delta, which the bound takes to be any.
inline constexpr int kMaxCoreLevel = 1632;
inline constexpr int kMaxLumaDcLevel = 6528;
inline constexpr int kMaxChromaDcLevel = 3264;

// A bound of the form perSlice + perMb x mb_count, so that the bound of a picture is the sum over
// its slices.
struct AffineBound {
  uint64_t perSlice = 0;
  uint64_t perMb = 0;

  constexpr uint64_t For(int64_t mb_count) const {
    return perSlice + perMb * static_cast<uint64_t>(mb_count);
  }
};

// The bins of CABAC by kind, which differ in what they can cost.
struct CabacBinCounts {
  int64_t decision = 0;
  int64_t bypass = 0;
  int64_t terminate = 0;

  constexpr int64_t Total() const { return decision + bypass + terminate; }
};

// The most bits of one macroblock in CAVLC, its share of mb_skip_run included.
int64_t MaxCavlcMbBits();

// The most bits of a slice's NAL header byte and slice header with these settings.
int64_t MaxSliceHeaderBits(const compParams& params);

// What a decision bin can cost, and what a run of them in one context model costs at most. The
// costs come from the encoder's own state tables (see slice_bound.cpp).
struct CabacBitModel {
  static constexpr int kStates = 63;  // pStateIdx of a context model.

  // The most that any long run of decision bins in one model costs, in bits a bin.
  double bitsPerDecisionBin = 0;
  // Any run of n bins in a model that starts in pStateIdx s and ends in t costs at most
  // n x bitsPerDecisionBin + potential[t] - potential[s].
  std::array<double, kStates> potential{};

  double MostPotential() const;
};

const CabacBitModel& GetCabacBitModel();

// The most that one decision bin in pStateIdx `p_state_idx` can cost: the largest log2 of the range
// before it over the range after it, over every range that the coder can hold.
double CabacDecisionBinBits(int p_state_idx, bool least_probable);

// The most that all context models of a slice can cost above bitsPerDecisionBin a bin, whatever
// the slice QP, type and cabac_init_idc.
double CabacSliceModelSlack();

// The most bytes that one slice NAL unit of `mb_count` macroblocks can take before emulation
// prevention, for any source and any settings in `params`: the NAL header byte, the slice header,
// slice_data() and rbsp_slice_trailing_bits (with CABAC the flush of the arithmetic coder and the
// alignment). No cabac_zero_words. It is affine in mb_count: a per-slice part plus a part per
// macroblock, so that the bound of a picture is the sum over its slices.
AffineBound SliceNalUnitBytesBound(const compParams& params);

// The most bins that a CABAC slice of `mb_count` macroblocks codes, counted as the CABAC encoder
// counts them (decision, bypass and terminating bins). Affine in mb_count too.
uint64_t MaxCabacSliceBins(int64_t mb_count);
AffineBound CabacSliceBinsBound();

}  // namespace jvt
