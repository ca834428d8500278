/*
 * Luma is summed sixteen bytes at a time in 32-bit lanes, which are added together only at the end
 * of a quadrant, macroblock or chunk. The texture kernel rearranges rows so that each 64-bit half
 * holds samples of one 4x4 block, and AddBlockPair then handles two blocks at once. The
 * correlation kernel cuts its input into chunks that the lanes can hold.
 */
#include <algorithm>

#include "control/lookahead/luma_measures.h"
#include "core/simd_sse2.h"

namespace jvt {
namespace {

using namespace sse2;

// One sum in each 64-bit half.
__m128i SumBytes(__m128i bytes) { return _mm_sad_epu8(bytes, _mm_setzero_si128()); }

// The products of sixteen pairs of bytes, four to a 32-bit lane.
__m128i SumProducts(__m128i a, __m128i b) {
  // Each lane gains at most 4 * 255 * 255 = 260100.
  return _mm_add_epi32(_mm_madd_epi16(WidenLow(a), WidenLow(b)),
                       _mm_madd_epi16(WidenHigh(a), WidenHigh(b)));
}

// Running sums in 32-bit lanes.
struct TextureLanes {
  __m128i deviation = _mm_setzero_si128();
  __m128i means = _mm_setzero_si128();
};

struct MomentLanes {
  __m128i sum = _mm_setzero_si128();
  __m128i squares = _mm_setzero_si128();

  Moments Total() const {
    return {static_cast<uint32_t>(SumLanes(sum)), static_cast<uint32_t>(SumLanes(squares))};
  }
};

// Two 4x4 blocks, one in each half of the registers: `upper` has their first two rows.
inline void AddBlockPair(__m128i upper, __m128i lower, TextureLanes& texture,
                         MomentLanes& moments) {
  const __m128i sums = _mm_add_epi32(SumBytes(upper), SumBytes(lower));
  // Adding 8 before the shift rounds the mean of 16 samples: a sum of 104 gives 112 >> 4 = 7.
  const __m128i means = _mm_srli_epi32(_mm_add_epi32(sums, _mm_set1_epi64x(8)), 4);
  // The mean is doubled into a 16-bit word, which then fills its half, so a mean of 7 becomes
  // eight bytes of 7.
  const __m128i doubled = _mm_or_si128(means, _mm_slli_epi16(means, 8));
  const __m128i spread = _mm_shufflehi_epi16(_mm_shufflelo_epi16(doubled, 0), 0);
  texture.deviation = _mm_add_epi32(
      texture.deviation, _mm_add_epi32(_mm_sad_epu8(upper, spread), _mm_sad_epu8(lower, spread)));
  texture.means = _mm_add_epi32(texture.means, means);
  moments.sum = _mm_add_epi32(moments.sum, sums);
  moments.squares = _mm_add_epi32(
      moments.squares, _mm_add_epi32(SumProducts(upper, upper), SumProducts(lower, lower)));
}

// The most bytes whose products still add up to less than 2^31.
constexpr size_t kCorrelationChunk = 1 << 15;

// `size` has to be a multiple of 16. A full chunk of 255s gives 32768 * 65025 = 2130739200, below
// 2^31 = 2147483648, so even the four lanes together fit.
void AddCorrelationChunk(const uint8_t* a, const uint8_t* b, size_t size, CorrelationSums& sums) {
  MomentLanes of_a, of_b;
  __m128i cross = _mm_setzero_si128();
  for (size_t i = 0; i < size; i += 16) {
    const __m128i x = Load(a + i), y = Load(b + i);
    of_a = {_mm_add_epi32(of_a.sum, SumBytes(x)), _mm_add_epi32(of_a.squares, SumProducts(x, x))};
    of_b = {_mm_add_epi32(of_b.sum, SumBytes(y)), _mm_add_epi32(of_b.squares, SumProducts(y, y))};
    cross = _mm_add_epi32(cross, SumProducts(x, y));
  }
  sums.a += SumLanes(of_a.sum);
  sums.b += SumLanes(of_b.sum);
  sums.aa += SumLanes(of_a.squares);
  sums.bb += SumLanes(of_b.squares);
  sums.ab += SumLanes(cross);
}

}  // namespace

MbTexture MeasureMbTextureSSE2(const uint8_t* luma, int stride) {
  MbTexture texture;
  TextureLanes lanes;
  for (int half = 0; half < 2; ++half) {
    MomentLanes left, right;
    for (int band = 0; band < 2; ++band, luma += 4 * stride) {
      const __m128i row0 = Load(luma), row1 = Load(luma + stride);
      const __m128i row2 = Load(luma + 2 * stride), row3 = Load(luma + 3 * stride);
      // Interleaving puts columns 0 to 3 of both rows in the low half and columns 4 to 7 in the
      // high one, so `left` gathers the left quadrant.
      AddBlockPair(_mm_unpacklo_epi32(row0, row1), _mm_unpacklo_epi32(row2, row3), lanes, left);
      AddBlockPair(_mm_unpackhi_epi32(row0, row1), _mm_unpackhi_epi32(row2, row3), lanes, right);
    }
    texture.quadrants[2 * half] = left.Total();
    texture.quadrants[2 * half + 1] = right.Total();
  }
  texture.deviation = SumLanes(lanes.deviation);
  texture.sumOfMeans = SumLanes(lanes.means);
  return texture;
}

CorrelationSums SumForCorrelationSSE2(const uint8_t* a, const uint8_t* b, size_t size) {
  const size_t whole = size - size % 16;
  // Of 100 bytes, the scalar loop takes the last 4 and the chunks the first 96.
  CorrelationSums sums = SumForCorrelation(a + whole, b + whole, size - whole);
  for (size_t at = 0; at < whole; at += kCorrelationChunk) {
    AddCorrelationChunk(a + at, b + at, std::min(kCorrelationChunk, whole - at), sums);
  }
  return sums;
}

}  // namespace jvt
