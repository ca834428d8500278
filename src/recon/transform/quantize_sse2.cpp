/*
 * Computes the levels and costs of the scalar code eight or sixteen entries at a time. The two
 * pair functions first test 32 coefficients against the dead zones and store zeros if none gets
 * out; otherwise they load the parameters into registers, quantise, and bring the column-major
 * result into zig-zag order as they store it. The DC functions go straight to quantising.
 */
#include <emmintrin.h>

#include <bit>

#include "core/simd_sse2.h"
#include "recon/transform/lanes_sse2.h"
#include "recon/transform/quantize.h"

namespace jvt {
namespace {

bool IsZero(__m128i words) {
  return _mm_movemask_epi8(_mm_cmpeq_epi16(words, _mm_setzero_si128())) == 0xFFFF;
}

class Quantizer {
 public:
  // Chroma has 16 multipliers, of which high_mf_ takes the last eight; luma has eight, so both
  // members hold the same ones.
  template <int kPlanes>
  explicit Quantizer(const BasicQuantParams<kPlanes>& params)
      : low_mf_(sse2::Load(params.mf.data())),
        high_mf_(sse2::Load(params.mf.data() + params.mf.size() - 8)),
        rounding_(_mm_set1_epi32(params.rounding)),
        qbits_(_mm_cvtsi32_si128(params.qbits)) {}

  __m128i Quantize8(const int16_t* coeffs) const { return Quantize(sse2::Load(coeffs), low_mf_); }

  BlockLanes Quantize16(const int16_t* coeffs) const {
    return {Quantize8(coeffs), Quantize(sse2::Load(coeffs + 8), high_mf_)};
  }

 private:
  __m128i Quantize(__m128i coeffs, __m128i mf) const {
    // The sign is 0 or -1, so xor and subtract negate just the negative words, here and again on
    // the levels. A coefficient of -32768 stays 0x8000, which the unsigned multiplication reads as
    // 32768.
    const __m128i sign = _mm_srai_epi16(coeffs, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(coeffs, sign), sign);
    const __m128i low = _mm_mullo_epi16(magnitude, mf), high = _mm_mulhi_epu16(magnitude, mf);
    const __m128i levels =
        _mm_packs_epi32(Round(_mm_unpacklo_epi16(low, high)), Round(_mm_unpackhi_epi16(low, high)));
    return _mm_sub_epi16(_mm_xor_si128(levels, sign), sign);
  }

  __m128i Round(__m128i products) const {
    return _mm_srl_epi32(_mm_add_epi32(products, rounding_), qbits_);
  }

  __m128i low_mf_;
  __m128i high_mf_;
  __m128i rounding_;
  __m128i qbits_;
};

// Whether all of 32 coefficients become 0, as most do. It costs a fraction of quantising them.
template <int kPlanes>
bool AllInDeadZone(const int16_t* coeffs, const BasicQuantParams<kPlanes>& params) {
  __m128i excess = _mm_setzero_si128();
  for (int n = 0; n < 32; n += 8) {
    // -z..z becomes 0..2z; everything else is larger as an unsigned word.
    const __m128i zone = sse2::Load(params.deadZone.data() + n % params.deadZone.size());
    // With a zone of 42, -42 and 42 become 0 and 84, and the saturating subtraction of 84 leaves
    // 0. 43 leaves 1, while -43 wraps to 65535 and leaves a large rest.
    const __m128i shifted = _mm_add_epi16(sse2::Load(coeffs + n), zone);
    excess = _mm_or_si128(excess, _mm_subs_epu16(shifted, _mm_add_epi16(zone, zone)));
  }
  return IsZero(excess);
}

// The levels are written here too, because the outputs have to be valid whatever the result.
NonzeroPair StoreEmptyPair(int16_t* levels_a, int16_t* levels_b) {
  const BlockLanes empty = {_mm_setzero_si128(), _mm_setzero_si128()};
  StoreBlock(levels_a, empty);
  StoreBlock(levels_b, empty);
  return {false, false};
}

// Eight column-major entries into the order 0 4 1 2 5 6 3 7.
__m128i ScanHalf(__m128i half) {
  constexpr int kSwapMiddle = _MM_SHUFFLE(3, 1, 2, 0);
  // The pairs go 04 15 26 37, then 04 37 15 26, so that one shuffle of the upper four words turns
  // 15 26 into 12 56; the last step moves 37 to the end.
  const __m128i v_04152637 = _mm_unpacklo_epi16(half, _mm_srli_si128(half, 8));
  const __m128i v_04371526 = _mm_shuffle_epi32(v_04152637, _MM_SHUFFLE(2, 1, 3, 0));
  const __m128i v_04371256 = _mm_shufflehi_epi16(v_04371526, kSwapMiddle);
  return _mm_shuffle_epi32(v_04371256, _MM_SHUFFLE(1, 3, 2, 0));
}

// Stores column-major levels in zig-zag order and tells whether any is not 0.
[[gnu::always_inline]] inline bool StoreScanned(int16_t* levels, BlockLanes block) {
  StoreBlock(levels, ExchangeScanMiddle({ScanHalf(block.low), ScanHalf(block.high)}));
  return !IsZero(_mm_or_si128(block.low, block.high));
}

// One plane of interleaved entries, widened to 32 bits.
__m128i CrOf(__m128i interleaved) { return _mm_srai_epi32(interleaved, 16); }
// Cb is the low word of each pair: moving it up first lets the arithmetic shift extend its sign.
__m128i CbOf(__m128i interleaved) { return CrOf(_mm_slli_epi32(interleaved, 16)); }

__m128i CbOf(BlockLanes v) { return _mm_packs_epi32(CbOf(v.low), CbOf(v.high)); }
__m128i CrOf(BlockLanes v) { return _mm_packs_epi32(CrOf(v.low), CrOf(v.high)); }

}  // namespace

NonzeroPair QuantizeBlockPairSSE2(const int16_t* coeffs, const QuantParams& params,
                                  int16_t* levels_a, int16_t* levels_b) {
  if (AllInDeadZone(coeffs, params)) return StoreEmptyPair(levels_a, levels_b);
  const Quantizer quantizer(params);
  return {StoreScanned(levels_a, quantizer.Quantize16(coeffs)),
          StoreScanned(levels_b, quantizer.Quantize16(coeffs + 16))};
}

NonzeroPair QuantizeChromaPairSSE2(const int16_t* coeffs, const ChromaQuantParams& params,
                                   int16_t* cb_levels, int16_t* cr_levels) {
  if (AllInDeadZone(coeffs, params)) return StoreEmptyPair(cb_levels, cr_levels);
  const Quantizer quantizer(params);
  // Sixteen interleaved entries are two columns of both planes, so the multipliers that serve
  // columns 0 and 1 serve 2 and 3 again.
  const BlockLanes left = quantizer.Quantize16(coeffs), right = quantizer.Quantize16(coeffs + 16);
  return {StoreScanned(cb_levels, {CbOf(left), CbOf(right)}),
          StoreScanned(cr_levels, {CrOf(left), CrOf(right)})};
}

void QuantizeLumaDcSSE2(const int16_t* coeffs, const QuantParams& params, int16_t* levels) {
  StoreScanned(levels, Quantizer(params).Quantize16(coeffs));
}

void QuantizeChromaDcSSE2(const int16_t* coeffs, const QuantParams& params, int16_t* levels) {
  const __m128i interleaved = Quantizer(params).Quantize8(coeffs);
  sse2::Store(levels, _mm_packs_epi32(CbOf(interleaved), CrOf(interleaved)));
}

int BlockCoeffCostSSE2(const int16_t* levels, int start) {
  const BlockLanes block = LoadBlock(levels);
  // Saturation keeps larger levels outside -1..1: 300 becomes 127 and still counts as large.
  const __m128i bytes = _mm_packs_epi16(block.low, block.high);
  // -1, 0 and 1 become 0, 1 and 2; everything else is larger as an unsigned byte.
  const __m128i excess = _mm_subs_epu8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(2));
  const auto nonzero_entries = [start](__m128i v) {
    const unsigned zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return (zeros ^ 0xFFFF) >> start;
  };
  if (nonzero_entries(excess) != 0) return kCoeffCostKeep;

  int cost = 0;
  for (unsigned ones = nonzero_entries(bytes); ones != 0;) {
    // The zeros below the lowest set bit are the run. For 1 0 0 -1 the mask is 0b1001: run 0 adds
    // 3, the shift leaves 0b100, and run 2 adds 2.
    const int run = std::countr_zero(ones);
    cost += CoeffCostTable[run];
    ones >>= run + 1;
  }
  return cost;
}

}  // namespace jvt
