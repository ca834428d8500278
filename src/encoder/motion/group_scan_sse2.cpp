// Costs are formed in 16 bits and saturate. A saturated cost is only known to be at least that
// large, so where one would be the best the plain form decides.
#include <bit>

#include "core/simd_sse2.h"
#include "encoder/motion/group_scan.h"

namespace jvt {
namespace {

using namespace sse2;

constexpr uint32_t kSaturated = UINT16_MAX;

// Only the low 16 bits survive, so larger values must be clamped by the caller first.
__m128i Splat(uint32_t word) { return _mm_set1_epi16(static_cast<int16_t>(word)); }

// MvRateCost for the eight vectors of a group.
class GroupRates {
 public:
  // lambdaMv is fixed point with 16 fractional bits, split here into its two halves. The offset
  // holds one bit for each of the two components and the reference bits, and takes off the float
  // bias, which enters four times: two exponents, each doubled.
  explicit GroupRates(const MvRate& rate)
      : lambda_whole_(Splat(rate.lambdaMv >> 16)),
        lambda_fraction_(Splat(rate.lambdaMv)),
        bits_offset_(Splat(2 + rate.refBits - 4 * kExponentBias)) {}

  __m128i Of(const SadGroup& group, MotionVector predicted) const {
    const __m128i origin = _mm_set1_epi32(std::bit_cast<int32_t>(predicted));
    const __m128i exponents =
        _mm_packs_epi32(ExponentSums(_mm_sub_epi16(Load(&group.mv[0]), origin)),
                        ExponentSums(_mm_sub_epi16(Load(&group.mv[4]), origin)));
    // For a difference of (3, 0) the exponents are 129 and 127; doubled they make 512, and 2 - 508
    // leaves 6 bits, 5 for the 3 and 1 for the 0.
    const __m128i bits = _mm_add_epi16(_mm_add_epi16(exponents, exponents), bits_offset_);
    // This equals bits * lambda >> 16 without a 32-bit product: 10 bits at a lambda of 2.5 give 20
    // + 5 = 25.
    return _mm_add_epi16(_mm_mullo_epi16(bits, lambda_whole_),
                         _mm_mulhi_epu16(bits, lambda_fraction_));
  }

 private:
  static constexpr int kExponentBias = 127, kMantissaBits = 23;

  // se(d) has 2 floor(log2(2 |d| + 1)) + 1 bits, and that logarithm is the exponent of a float.
  static __m128i ExponentSums(__m128i differences) {
    const __m128i magnitudes = _mm_min_epi16(AbsWords(differences), Splat(kLargestRatedMvd));
    // At most 16 bits wide, so the conversion to float is exact and cannot round up to the next
    // power of two.
    const __m128i odd = _mm_or_si128(_mm_add_epi16(magnitudes, magnitudes), Splat(1));
    const auto exponent = [](__m128i values) {
      return _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(values)), kMantissaBits);
    };
    // Each 32-bit lane holds one vector, so the mask takes x, the shift takes y, and the sum
    // covers both components.
    return _mm_add_epi32(exponent(_mm_and_si128(odd, _mm_set1_epi32(UINT16_MAX))),
                         exponent(_mm_srli_epi32(odd, 16)));
  }

  __m128i lambda_whole_;
  __m128i lambda_fraction_;
  __m128i bits_offset_;
};

bool AnyAtMost(__m128i words, __m128i bound) {
  // The saturating difference is zero exactly where a word is at most the bound, which serves as
  // an unsigned comparison.
  return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(words, bound), _mm_setzero_si128())) != 0;
}

struct LowestCost {
  explicit LowestCost(__m128i costs) {
    // SSE2 has only a signed minimum.
    const __m128i biased = _mm_xor_si128(costs, Splat(0x8000));
    // Three rounds of swapping halves, pairs and neighbours leave the minimum in all eight lanes,
    // ready for the comparison below.
    __m128i low = _mm_min_epi16(biased, _mm_shuffle_epi32(biased, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm_min_epi16(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
    low = _mm_min_epi16(low, _mm_or_si128(_mm_srli_epi32(low, 16), _mm_slli_epi32(low, 16)));
    cost = static_cast<uint16_t>(_mm_cvtsi128_si32(low) ^ 0x8000);
    // The byte mask has two bits per lane and one is kept. If lanes 1 and 4 share the minimum,
    // bits 2 and 8 are set and FirstLane gives 2 / 2 = 1.
    lanes = _mm_movemask_epi8(_mm_cmpeq_epi16(biased, low)) & 0x5555;
  }

  int FirstLane() const { return std::countr_zero(lanes) / 2; }

  uint32_t cost;
  unsigned lanes;  // Bit 2n is set if lane n has that cost.
};

[[gnu::always_inline]] inline BestVector Improve(const SadGroup& group, int row, __m128i rates,
                                                 const MvRate& rate, BestVector best) {
  // All eight lanes take part whatever group.count says, so a lane beyond it must hold a cost that
  // cannot win.
  const LowestCost lowest(_mm_adds_epu16(Load(&group.sad[row]), rates));
  if (lowest.cost == kSaturated) [[unlikely]] {
    return ImproveVector(group, row, rate, best);
  }
  // Whether it wins is anybody's guess, so both are formed and one is picked without a branch.
  const auto candidate =
      std::bit_cast<uint64_t>(BestVector{group.mv[lowest.FirstLane()], lowest.cost});
  const auto kept = std::bit_cast<uint64_t>(best);
  // All ones if the candidate is strictly cheaper, else zero; the XOR below then yields the
  // candidate or the kept vector. This needs BestVector to be exactly 64 bits.
  const uint64_t wins = -static_cast<uint64_t>(lowest.cost < best.cost);
  return std::bit_cast<BestVector>(kept ^ ((kept ^ candidate) & wins));
}

// Most groups of a wide pattern lose everywhere before their rates are even counted.
bool AnySadBelowBest(const SadGroup& group, const LargeVectors& best) {
  // A lane becomes nonzero once its SAD is below the best cost of some row. Rates only add to a
  // SAD, so if all lanes stay zero, no row can gain.
  __m128i margins = _mm_setzero_si128();
#pragma GCC unroll 9
  for (int row = 0; row < kLargePartitionRows; ++row) {
    const __m128i bound = Splat(std::min(best[row].cost, kSaturated));
    margins = _mm_or_si128(margins, _mm_subs_epu16(bound, Load(&group.sad[row])));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi16(margins, _mm_setzero_si128())) != 0xFFFF;
}

}  // namespace

BestVector SearchAroundPredictorSSE2(std::span<const SadGroup> groups, int row,
                                     const MvRate& rate) {
  const GroupRates rates(rate);
  // No vector is rated lower than the predictor itself, so a group that fails even with this rate
  // is dropped before its real rates are computed.
  const __m128i least_rate = Splat(rate.Cost(rate.predicted));
  BestVector best;
  __m128i bound = Splat(kSaturated);
  for (const SadGroup& group : groups) {
    const __m128i sads = Load(&group.sad[row]);
    if (!AnyAtMost(_mm_adds_epu16(sads, least_rate), bound)) continue;
    const __m128i costs = _mm_adds_epu16(sads, rates.Of(group, rate.predicted));
    if (!AnyAtMost(costs, bound)) continue;
    // Every lane that shares the lowest cost is offered, because KeepBetter may prefer a later one
    // for its distance. Dearer lanes cannot win.
    for (LowestCost lowest(costs); lowest.lanes != 0; lowest.lanes &= lowest.lanes - 1) {
      KeepBetter({group.mv[lowest.FirstLane()], lowest.cost}, rate.predicted, best);
    }
    bound = Splat(best.cost);
  }
  // Below saturation the result is exact, since any saturated cost was larger. Otherwise, and also
  // when there were no groups, the plain scan decides.
  return best.cost < kSaturated ? best : SearchAroundPredictor(groups, row, rate);
}

BestVector ImproveVectorSSE2(const SadGroup& group, int row, const MvRate& rate, BestVector best) {
  return Improve(group, row, GroupRates(rate).Of(group, rate.predicted), rate, best);
}

void ImproveLargeVectorsSSE2(const SadGroup& group, const LargeRates& rates, LargeVectors& best) {
  if (!AnySadBelowBest(group, best)) return;
  // The rows share lambda and reference bits, so the constants of row 0 serve them all.
  const GroupRates group_rates(rates[0]);
  __m128i row_rates[kLargePartitionRows];
  unsigned gaining_rows = 0;
#pragma GCC unroll 9
  for (int row = 0; row < kLargePartitionRows; ++row) {
    const bool same_predictor = row > 0 && rates[row].predicted == rates[row - 1].predicted;
    row_rates[row] =
        same_predictor ? row_rates[row - 1] : group_rates.Of(group, rates[row].predicted);
    const __m128i costs = _mm_adds_epu16(Load(&group.sad[row]), row_rates[row]);
    // At most cost - 1 means strictly cheaper. A best cost of 0 wraps round and flags the row
    // needlessly, but Improve then keeps the old vector.
    gaining_rows |= AnyAtMost(costs, Splat(std::min(best[row].cost - 1, kSaturated))) << row;
  }
  for (; gaining_rows != 0; gaining_rows &= gaining_rows - 1) {
    const int row = std::countr_zero(gaining_rows);
    best[row] = Improve(group, row, row_rates[row], rates[row], best[row]);
  }
}

}  // namespace jvt
