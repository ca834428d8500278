#include "encoder/entropy/slice_bound.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

#include "core/block_geometry.h"
#include "core/entropy/cabac_contexts.h"
#include "core/entropy/cabac_selection.h"
#include "core/entropy/cavlc_codes.h"
#include "core/entropy/mb_syntax.h"
#include "core/mb_types.h"
#include "core/pred_weights.h"
#include "core/qp.h"
#include "core/slice_header.h"
#include "encoder/entropy/bit_writer.h"
#include "encoder/headers/slice_header_writer.h"
#include "encoder/stream_parameters.h"
#include "recon/deblock/loop_filter.h"

// In short, for the 8-bit 4:2:0 frames that the encoder codes:
// - CAVLC: a 4x4 block takes at most 464 bits, an AC block 436 and a chroma DC block 118, so a
//   macroblock at most 13,388: a B_8x8 of bi-predicted 4x4 blocks with every block coded;
// - CABAC: a macroblock codes at most 6,913 decision, 10,192 bypass and 2 terminating bins. Over
//   any long run a decision bin costs at most 1.3174 bits and a bypass bin 1, about 19,300 bits;
// - a slice adds its header and, with CABAC, at most 9 bits for its end and some 1,920 for the
//   first states of its context models.

namespace jvt {
namespace {

// What every macroblock syntax element can reach, as the writers code it:
// - mb_qp_delta lies in -26..25;
// - a reference index lies below kMaxRefs, the most entries that a list has;
// - vectors and their differences are 16-bit values, whose sums and differences wrap (H.264
//   8.4.1), so a component of a difference is at most 32768 in magnitude. Searched vectors keep to
//   tighter limits, but a temporal direct vector, which a later predictor may take, is up to five
//   times larger than the vector that it scales;
// - a macroblock has at most 4 partitions, each with up to 4 vectors in each of 2 lists.
inline constexpr int kMostMvdMagnitude = 32768;
inline constexpr int kMostRefIdx = kMaxRefs - 1;
inline constexpr int kMostQuadrantRecords = 4;
inline constexpr int kQuadrants = 4;

constexpr int MostMbQpDeltaCodeNum() {
  return static_cast<int>(std::max(SignedCodeNum(kMinMbQpDelta), SignedCodeNum(kMaxMbQpDelta)));
}

// ------------------------------------------------------------------------------------------------
// CAVLC (H.264 9.2), in bits.

// level_prefix 15 with its 12 suffix bits; every other level code is shorter. No level that the
// encoder writes needs more: it raises the QP of a macroblock until every level fits.
constexpr int kMostLevelBits = kEscapePrefix + 1 + kEscapeBits;
static_assert(kShortEscapePrefix + 1 + std::max(kShortEscapeBits, kMaxSuffixLength) <
              kMostLevelBits);

// The longest coeff_token of these counts in any table that nC can choose; 0 if none has them.
constexpr int MostCoeffTokenBits(bool chroma_dc, int total_coeff, int trailing_ones) {
  if (chroma_dc) {
    return GetCoeffTokenCode(CoeffTokenClass::kChromaDc, total_coeff, trailing_ones).length;
  }
  int most = 0;
  for (const CoeffTokenClass table : {CoeffTokenClass::kBelow2, CoeffTokenClass::kBelow4,
                                      CoeffTokenClass::kBelow8, CoeffTokenClass::kFixedLength}) {
    most = std::max<int>(most, GetCoeffTokenCode(table, total_coeff, trailing_ones).length);
  }
  return most;
}

// kMostRunBits[count][zeros]: the longest run_before codes for `count` more levels with zerosLeft
// `zeros`. The codes stop once no zeros are left.
constexpr auto kMostRunBits = [] {
  std::array<std::array<int, kBlockCoeffs>, kBlockCoeffs> most{};
  for (int count = 1; count < kBlockCoeffs; ++count) {
    for (int zeros = 1; zeros < kBlockCoeffs; ++zeros) {
      for (int run = 0; run <= zeros; ++run) {
        most[count][zeros] = std::max(
            most[count][zeros], GetRunBeforeCode(zeros, run).length + most[count - 1][zeros - run]);
      }
    }
  }
  return most;
}();

// residual_block_cavlc at its longest: coeff_token, a sign for each trailing one, the longest
// level code for each other level, total_zeros and run_before, over every count of levels.
constexpr int MostCavlcBlockBits(int max_num_coeff) {
  const bool chroma_dc = max_num_coeff == kChromaDcCoeffs;
  int most = MostCoeffTokenBits(chroma_dc, 0, 0);
  for (int count = 1; count <= max_num_coeff; ++count) {
    for (int ones = 0; ones <= std::min(count, kMaxTrailingOnes); ++ones) {
      const int token = MostCoeffTokenBits(chroma_dc, count, ones);
      if (token == 0) continue;
      int zeros = 0;
      for (int total_zeros = 0; count < max_num_coeff && total_zeros <= max_num_coeff - count;
           ++total_zeros) {
        const VlcCode code = chroma_dc ? GetTotalZerosChromaDcCode(count, total_zeros)
                                       : GetTotalZerosCode(count, total_zeros);
        zeros = std::max(zeros, code.length + kMostRunBits[count - 1][total_zeros]);
      }
      most = std::max(most, token + ones + (count - ones) * kMostLevelBits + zeros);
    }
  }
  return most;
}

inline constexpr int kCavlc4x4Bits = MostCavlcBlockBits(kBlockCoeffs);
inline constexpr int kCavlcAcBits = MostCavlcBlockBits(kBlockCoeffs - 1);
inline constexpr int kCavlcChromaDcBits = MostCavlcBlockBits(kChromaDcCoeffs);

constexpr int CavlcChromaBits(int chroma_pattern) {
  if (chroma_pattern == 0) return 0;
  const int ac = chroma_pattern == kChromaPatternAc ? 2 * kChromaBlocks * kCavlcAcBits : 0;
  return 2 * kCavlcChromaDcBits + ac;
}

inline constexpr int kCavlcQpDeltaBits = UeBits(MostMbQpDeltaCodeNum());

// coded_block_pattern, and mb_qp_delta and the residual that it brings, at their most together.
constexpr int MostCavlcPatternBits(const CodedBlockPatternMap& pattern_of_code) {
  int most = 0;
  for (int code = 0; code < kCodedBlockPatterns; ++code) {
    const int pattern = pattern_of_code[code];
    const int quadrants = std::popcount(static_cast<unsigned>(pattern & 15));
    const int residual = quadrants * 4 * kCavlc4x4Bits + CavlcChromaBits(pattern >> 4);
    most = std::max(most, UeBits(code) + (pattern != 0 ? kCavlcQpDeltaBits + residual : 0));
  }
  return most;
}

inline constexpr int kCavlcChromaModeBits = UeBits(kMaxIntraChromaPredMode);

constexpr int CavlcIntraNxNBits(int first_intra) {
  return UeBits(first_intra + kMbINxN) + kLumaBlocks * (1 + kRemIntraModeBits) +
         kCavlcChromaModeBits + MostCavlcPatternBits(kIntraPatternOfCode);
}

// The type names the patterns, and mb_qp_delta always follows.
constexpr int CavlcIntra16x16Bits(int first_intra) {
  int most = 0;
  for (int mode = 0; mode < 4; ++mode) {
    for (const int luma : {0, 15}) {
      for (int chroma = 0; chroma <= kChromaPatternAc; ++chroma) {
        const int ac = luma != 0 ? kLumaBlocks * kCavlcAcBits : 0;
        most = std::max(most, UeBits(first_intra + Intra16x16MbType(mode, luma, chroma)) +
                                  kCavlcChromaModeBits + kCavlcQpDeltaBits + kCavlc4x4Bits + ac +
                                  CavlcChromaBits(chroma));
      }
    }
  }
  return most;
}

constexpr int CavlcIntraBits(int first_intra) {
  return std::max(CavlcIntraNxNBits(first_intra), CavlcIntra16x16Bits(first_intra));
}

inline constexpr int kCavlcMvdBits = UeBits(SignedCodeNum(-kMostMvdMagnitude));
inline constexpr int kCavlcRefIdxBits = std::max(1, UeBits(kMostRefIdx));  // te(v)

// The types with sub-macroblocks have the most of every element: mb_type codes no larger than the
// last inter type's, four sub_mb_types, a ref_idx for each quadrant and list, and up to four
// vectors in each.
constexpr int CavlcInterBits(int types, int sub_types, int lists) {
  const int motion = kQuadrants * (UeBits(sub_types - 1) + lists * kCavlcRefIdxBits +
                                   lists * kMostQuadrantRecords * 2 * kCavlcMvdBits);
  return UeBits(types - 1) + motion + MostCavlcPatternBits(kInterPatternOfCode);
}

// A macroblock of a P or B slice takes the ue(v) of the run of skips before it, and the run that
// ends the slice is coded too. ue(k) takes at most 2k + 1 bits, so that is at most a bit for each
// coded macroblock, two for each skipped one, and one for the slice.
inline constexpr int kCavlcSkipRunBits = 1;
inline constexpr int kCavlcSkippedMbBits = 2;

static_assert(kCavlc4x4Bits == 464 && kCavlcAcBits == 436 && kCavlcChromaDcBits == 118);

inline constexpr int kMostCavlcMbBits =
    std::max({kCavlcSkippedMbBits, CavlcIntraBits(FirstIntraMbType(SliceType::kI)),
              kCavlcSkipRunBits + std::max(CavlcInterBits(kPMbTypeCount, kPSubMbTypeCount, 1),
                                           CavlcIntraBits(FirstIntraMbType(SliceType::kP))),
              kCavlcSkipRunBits + std::max(CavlcInterBits(kBMbTypeCount, kBSubMbTypeCount, 2),
                                           CavlcIntraBits(FirstIntraMbType(SliceType::kB)))});

static_assert(kMostCavlcMbBits == 13388);

// ------------------------------------------------------------------------------------------------
// CABAC bins (H.264 9.3.2), by kind.

constexpr CabacBinCounts operator+(CabacBinCounts a, CabacBinCounts b) {
  return {a.decision + b.decision, a.bypass + b.bypass, a.terminate + b.terminate};
}
constexpr CabacBinCounts operator*(int64_t n, CabacBinCounts a) {
  return {n * a.decision, n * a.bypass, n * a.terminate};
}
// Each kind at its most.
constexpr CabacBinCounts Most(CabacBinCounts a, CabacBinCounts b) {
  return {std::max(a.decision, b.decision), std::max(a.bypass, b.bypass),
          std::max(a.terminate, b.terminate)};
}
constexpr CabacBinCounts Decisions(int64_t n) { return {.decision = n}; }

// UEGk without its sign (H.264 9.3.2.3): a truncated unary prefix of up to `prefix_limit` context
// bins and, for a value that fills it, a k-th order Exp-Golomb suffix in bypass bins. Both grow
// with the value.
constexpr CabacBinCounts UegBins(int value, int prefix_limit, int k) {
  CabacBinCounts bins = Decisions(std::min(value, prefix_limit) + (value < prefix_limit ? 1 : 0));
  if (value < prefix_limit) return bins;
  int rest = value - prefix_limit;
  for (; rest >= 1 << k; rest -= 1 << k++) ++bins.bypass;
  bins.bypass += 1 + k;
  return bins;
}

inline constexpr CabacBinCounts kSign = {.bypass = 1};

// coeff_abs_level_minus1 and coeff_sign_flag.
constexpr CabacBinCounts LevelBins(int magnitude) {
  return UegBins(magnitude - 1, kLevelPrefixLimit, 0) + kSign;
}

// coded_block_flag, then significant_coeff_flag and last_significant_coeff_flag for every position
// but the last, which is inferred, and the levels. A level in every position is the most.
constexpr CabacBinCounts CabacBlockBins(int max_num_coeff, int most_level) {
  return Decisions(1 + 2 * (max_num_coeff - 1)) + max_num_coeff * LevelBins(most_level);
}

inline constexpr CabacBinCounts kCabacChromaBins =
    2 * CabacBlockBins(kChromaDcCoeffs, kMaxChromaDcLevel) +
    2 * kChromaBlocks * CabacBlockBins(kBlockCoeffs - 1, kMaxCoreLevel);
inline constexpr CabacBinCounts kCabac4x4ResidualBins =
    kLumaBlocks * CabacBlockBins(kBlockCoeffs, kMaxCoreLevel) + kCabacChromaBins;
inline constexpr CabacBinCounts kCabac16x16ResidualBins =
    CabacBlockBins(kBlockCoeffs, kMaxLumaDcLevel) +
    kLumaBlocks * CabacBlockBins(kBlockCoeffs - 1, kMaxCoreLevel) + kCabacChromaBins;

// mb_qp_delta is unary: its codeNum in ones and a zero.
inline constexpr CabacBinCounts kCabacQpDeltaBins = Decisions(MostMbQpDeltaCodeNum() + 1);
// Four luma bins and a truncated unary chroma part.
inline constexpr CabacBinCounts kCabacPatternBins = Decisions(4 + kChromaPatternAc);
inline constexpr CabacBinCounts kCabacChromaModeBins = Decisions(kMaxIntraChromaPredMode);
inline constexpr CabacBinCounts kCabacRefIdxBins = Decisions(kMostRefIdx + 1);  // Unary.
inline constexpr CabacBinCounts kCabacMvdBins =
    UegBins(kMostMvdMagnitude, kMvdPrefixLimit, kMvdSuffixOrder) + kSign;

// mb_type of an intra macroblock after the prefix of a P or B slice: the bin of I_NxN, and for
// Intra_16x16 the terminating bin of I_PCM, the luma pattern, two of chroma pattern and two of
// the prediction mode.
constexpr CabacBinCounts CabacIntraBins(CabacBinCounts prefix) {
  const CabacBinCounts nxn = Decisions(1 + kLumaBlocks * (1 + kRemIntraModeBits)) +
                             kCabacChromaModeBins + kCabacPatternBins + kCabacQpDeltaBins +
                             kCabac4x4ResidualBins;
  const CabacBinCounts intra16x16 = Decisions(1 + 1 + 2 + 2) + CabacBinCounts{.terminate = 1} +
                                    kCabacChromaModeBins + kCabacQpDeltaBins +
                                    kCabac16x16ResidualBins;
  return prefix + Most(nxn, intra16x16);
}

// As with CAVLC, the types with sub-macroblocks have the most of every element. `type_bins` is the
// longest mb_type of the slice's inter types and `sub_type_bins` the longest sub_mb_type.
constexpr CabacBinCounts CabacInterBins(int type_bins, int sub_type_bins, int lists) {
  const CabacBinCounts quadrant = Decisions(sub_type_bins) + lists * kCabacRefIdxBins +
                                  lists * kMostQuadrantRecords * 2 * kCabacMvdBins;
  return Decisions(type_bins) + kQuadrants * quadrant + kCabacPatternBins + kCabacQpDeltaBins +
         kCabac4x4ResidualBins;
}

// mb_type and sub_mb_type bins (Tables 9-36 to 9-38): in P slices 3 for an inter type, 1 for the
// prefix of an intra one, and up to 3 for a sub_mb_type; in B slices up to 7, 6 and 6.
inline constexpr int kPInterTypeBins = 3, kPIntraPrefixBins = 1, kPSubTypeBins = 3;
inline constexpr int kBInterTypeBins = 7, kBIntraPrefixBins = 6, kBSubTypeBins = 6;

inline constexpr CabacBinCounts kSkipFlag = Decisions(1);
inline constexpr CabacBinCounts kEndOfSlice = {.terminate = 1};

inline constexpr CabacBinCounts kMostCabacMbBins =
    kEndOfSlice + Most(CabacIntraBins({}),
                       kSkipFlag + Most(Most(CabacInterBins(kPInterTypeBins, kPSubTypeBins, 1),
                                             CabacIntraBins(Decisions(kPIntraPrefixBins))),
                                        Most(CabacInterBins(kBInterTypeBins, kBSubTypeBins, 2),
                                             CabacIntraBins(Decisions(kBIntraPrefixBins)))));

static_assert(kMostCabacMbBins.decision == 6913 && kMostCabacMbBins.bypass == 10192 &&
              kMostCabacMbBins.terminate == 2);

// ------------------------------------------------------------------------------------------------
// CABAC bits.
//
// Let R be codIRange before a bin and R' after it, before renormalisation. Renormalising shifts out
// log2 of the new range over R' bits, so the bits of all bins but the last add up to the sum of
// log2(R / R') over the decision and terminating bins, one for each bypass bin, and log2 of the
// final range over the first, 510, which is at most 0. The last bin ends the slice: it leaves a
// range of 2 and shifts out 7 bits, the flush writes 1 more and the stop bit follows.
//
// A decision bin in pStateIdx s with R in quarter q of 256..510 has R' = rangeTabLPS[s][q] or R
// less that, so it costs at most CabacDecisionBinBits(s, lps) whatever R. Each model's states move
// by the transition tables, so a model's bins are a walk in a graph of 63 states with an edge for
// each symbol, whose weight is that cost. By Karp's theorem the walk costs at most its length
// times the graph's maximum cycle mean, plus a difference of potentials that depends only on where
// it starts and ends. Models start afresh in every slice, so that difference is paid once a slice
// for each model. A terminating bin of 0 costs at most log2(256 / 254).

inline constexpr int kFlushBits = 7 + 1 + 1;
inline constexpr int kLeastRange = 256;
inline constexpr int kMostRange = kCabacInitialRange;

double TerminateBinBits() {
  return std::log2(double{kLeastRange} / (kLeastRange - kCabacTerminateRange));
}

// Floating-point slack, far below a bit.
inline constexpr double kRounding = 1e-6;

constexpr int kStates = CabacBitModel::kStates;

// An edge for each symbol from each state, weighing what a bin of it can cost.
struct StateEdge {
  int from, to;
  double bits;
};
using StateGraph = std::array<StateEdge, 2 * kStates>;

StateGraph BuildStateGraph() {
  StateGraph graph;
  for (int state = 0; state < kStates; ++state) {
    graph[2 * state] = {state, TransIdxMps(state), CabacDecisionBinBits(state, false)};
    graph[2 * state + 1] = {state, kTransIdxLps[state], CabacDecisionBinBits(state, true)};
  }
  return graph;
}

// Karp's theorem: the largest cycle mean is the largest over v of the least over k < n of
// (W_n(v) - W_k(v)) / (n - k), where W_k(v) is the heaviest walk of k edges that ends in v, from
// any state. Every state has an edge into it, so every W_k(v) exists.
double MaxCycleMean(const StateGraph& graph) {
  std::array<std::array<double, kStates>, kStates + 1> heaviest;
  heaviest[0].fill(0);
  for (int k = 1; k <= kStates; ++k) {
    heaviest[k].fill(-1e300);
    for (const StateEdge& edge : graph) {
      heaviest[k][edge.to] = std::max(heaviest[k][edge.to], heaviest[k - 1][edge.from] + edge.bits);
    }
  }
  double mean = 0;
  for (int v = 0; v < kStates; ++v) {
    double least = 1e300;
    for (int k = 0; k < kStates; ++k) {
      least = std::min(least, (heaviest[kStates][v] - heaviest[k][v]) / (kStates - k));
    }
    mean = std::max(mean, least);
  }
  return mean;
}

// The heaviest walk into each state with every edge lighter by `mean`, from any state. Above the
// largest cycle mean every cycle weighs less than 0, so this settles within one round a state, and
// then no edge from s to t weighs more than mean + potential[t] - potential[s].
std::array<double, kStates> Potentials(const StateGraph& graph, double mean) {
  std::array<double, kStates> potential{};
  for (bool changed = true; changed;) {
    changed = false;
    for (const StateEdge& edge : graph) {
      const double reached = potential[edge.from] + edge.bits - mean;
      if (reached > potential[edge.to]) {
        potential[edge.to] = reached;
        changed = true;
      }
    }
  }
  return potential;
}

CabacBitModel BuildCabacBitModel() {
  const StateGraph graph = BuildStateGraph();
  CabacBitModel model;
  model.bitsPerDecisionBin = MaxCycleMean(graph) + kRounding;
  model.potential = Potentials(graph, model.bitsPerDecisionBin);
  return model;
}

// The heaviest start over every slice QP, slice type and cabac_init_idc. The field models are
// left out: this encoder codes frames only.
double BuildCabacSliceModelSlack() {
  const CabacBitModel& model = GetCabacBitModel();
  const double top = model.MostPotential();
  double most = 0;
  CabacContextTable table;
  for (const SliceType type : {SliceType::kI, SliceType::kP}) {
    for (int idc = 0; idc < (IsIntraSlice(type) ? 1 : 3); ++idc) {
      for (int qp = 0; qp <= kMaxQp; ++qp) {
        CabacInitContexts(table, type, idc, qp);
        double slack = 0;
        for (int index = 0; index < context::kFieldSignificant; ++index) {
          slack += top - model.potential[table[index].pStateIdx()];
        }
        most = std::max(most, slack);
      }
    }
  }
  return most + kRounding;
}

int64_t CeilDiv8(double bits) { return static_cast<int64_t>(std::ceil(bits / 8)); }
int64_t CeilDiv8(int64_t bits) { return (bits + 7) / 8; }

}  // namespace

int64_t MaxCavlcMbBits() { return kMostCavlcMbBits; }

double CabacBitModel::MostPotential() const {
  return *std::max_element(potential.begin(), potential.end());
}

double CabacDecisionBinBits(int p_state_idx, bool least_probable) {
  double most = 0;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double low = kLeastRange + 64 * quarter;
    const double high = std::min(low + 63, double{kMostRange});
    const double lps = kRangeTabLps[p_state_idx][quarter];
    most = std::max(most, least_probable ? std::log2(high / lps) : std::log2(low / (low - lps)));
  }
  return most;
}

const CabacBitModel& GetCabacBitModel() {
  static const CabacBitModel model = BuildCabacBitModel();
  return model;
}

double CabacSliceModelSlack() {
  static const double slack = BuildCabacSliceModelSlack();
  return slack;
}

// The longest header of each kind: the last macroblock, the largest values that the fields can
// hold and a slice_qp_delta of 51 or -51, the furthest that any slice QP lies from any
// pic_init_qp: the passes of multi-pass work move pic_init_qp, and a buffer sized before the first
// must hold the headers of the last. The encoder writes no reordering or marking commands and no
// weights.
int64_t MaxSliceHeaderBits(const compParams& params) {
  constexpr int kMaxIdrPicId = 65535;
  const StreamParameters stream = MakeStreamParameters(params, /*sub_frames=*/true);
  const SeqParamSet& sps = stream.sps;
  const PicParamSet& pps = stream.pps;
  assert(!pps.weighted_pred_flag &&
         static_cast<BiPredWeighting>(pps.weighted_bipred_idc) != BiPredWeighting::kExplicit);
  int64_t most = 0;
  for (const SliceType type : {SliceType::kI, SliceType::kP, SliceType::kB}) {
    for (const bool idr : {false, true}) {
      for (const int slice_qp_delta : {-kMaxQp, kMaxQp}) {
        if (idr && !IsIntraSlice(type)) continue;
        const SliceHeader header = {
            .nal_ref_idc = 1,
            .nal_unit_type = idr ? NalUnitType::kIdrSlice : NalUnitType::kSlice,
            .first_mb_in_slice = sps.PicSizeInMbs() - 1,
            .slice_type = static_cast<int>(type) + kSliceTypeCount,
            .pic_parameter_set_id = pps.pic_parameter_set_id,
            .frame_num = sps.MaxFrameNum() - 1,
            .idr_pic_id = kMaxIdrPicId,
            .pic_order_cnt_lsb = sps.MaxPicOrderCntLsb() - 1,
            .num_ref_idx_active_override_flag = true,
            .num_ref_idx_active_minus1 = {kMostRefIdx, kMostRefIdx},
            .cabac_init_idc = 2,
            .slice_qp_delta = slice_qp_delta,
            .disable_deblocking_filter_idc = static_cast<int>(DeblockIdc::kInsideSlice),
            .slice_alpha_c0_offset_div2 = params.alphaC0OffsetDiv2,
            .slice_beta_offset_div2 = params.betaOffsetDiv2};
        BitWriter counter;
        [[maybe_unused]] const Result result = PushSliceHeader(header, sps, pps, counter);
        assert(result == Result::kOk);
        most = std::max(most, static_cast<int64_t>(counter.BitsWritten()));
      }
    }
  }
  return most;
}

// CAVLC: the header, the macroblocks, the slice's share of mb_skip_run and the stop bit. CABAC: the
// header up to its alignment, and then the bins and what ends the slice.
AffineBound SliceNalUnitBytesBound(const compParams& params) {
  const int64_t header_bits = MaxSliceHeaderBits(params);
  if (!params.entropyCodingMode) {
    return {.perSlice = static_cast<uint64_t>(CeilDiv8(header_bits + kCavlcSkipRunBits + 1)),
            .perMb = static_cast<uint64_t>(CeilDiv8(int64_t{kMostCavlcMbBits}))};
  }
  const CabacBinCounts& bins = kMostCabacMbBins;
  const double mb_bits =
      static_cast<double>(bins.decision) * GetCabacBitModel().bitsPerDecisionBin +
      static_cast<double>(bins.bypass) + static_cast<double>(bins.terminate) * TerminateBinBits();
  return {.perSlice = static_cast<uint64_t>(CeilDiv8(header_bits) +
                                            CeilDiv8(CabacSliceModelSlack() + kFlushBits)),
          .perMb = static_cast<uint64_t>(CeilDiv8(mb_bits + kRounding))};
}

AffineBound CabacSliceBinsBound() {
  return {.perSlice = 0, .perMb = static_cast<uint64_t>(kMostCabacMbBins.Total())};
}

uint64_t MaxCabacSliceBins(int64_t mb_count) { return CabacSliceBinsBound().For(mb_count); }

}  // namespace jvt
