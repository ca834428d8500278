#include <emmintrin.h>

#include <cstddef>

#include "core/simd_sse2.h"
#include "recon/deblock/boundary_strengths.h"
#include "recon/deblock/strength_pass.h"

namespace jvt {
namespace {

using sse2::Load;

// A record is loaded whole: its vectors are words 0..3, its picture ids the bytes of word 6.
static_assert(alignof(MotionRecord) == sizeof(__m128i));
static_assert(offsetof(MotionRecord, mv) == 0 && offsetof(MotionRecord, picId) == 12);

// Four predictions, each from one list of one block.
struct Predictions {
  __m128i vectors;
  __m128i pictures;  // Each id in all four bytes of its lane.
};

// Zero in the 32-bit lanes whose predictions are alike. The vectors of unused lists do not count.
__m128i Mismatch(const Predictions& q, const Predictions& p) {
  // The difference saturates, so extreme vectors stay far apart. The bias then maps the smooth
  // range to 0..6 and everything else to larger unsigned values.
  const __m128i biased =
      _mm_add_epi16(_mm_subs_epi16(q.vectors, p.vectors), _mm_set1_epi16(kMaxSmoothMvDifference));
  const __m128i far = _mm_subs_epu16(biased, _mm_set1_epi16(2 * kMaxSmoothMvDifference));
  const __m128i unused = _mm_cmpeq_epi32(q.pictures, _mm_setzero_si128());
  return _mm_or_si128(_mm_andnot_si128(unused, far), _mm_xor_si128(q.pictures, p.pictures));
}

// All ones in the lanes where both mismatches are zero.
__m128i BothAlike(__m128i first, __m128i second) {
  return _mm_cmpeq_epi32(_mm_or_si128(first, second), _mm_setzero_si128());
}

// The lists of one record that kLists, a lane selector, names.
template <int kLists>
Predictions SelectLists(const MotionRecord& record) {
  const __m128i whole = Load(&record);
  const __m128i doubled = _mm_unpackhi_epi8(whole, whole);
  return {_mm_shuffle_epi32(whole, kLists),
          _mm_shuffle_epi32(_mm_unpackhi_epi16(doubled, doubled), kLists)};
}

// The four blocks along one side of an edge, a block per lane.
struct EdgeSide {
  Predictions list0, list1;
};

EdgeSide LoadEdgeSide(const MotionRecord* const* blocks, ptrdiff_t along) {
  const __m128i a = Load(blocks[0]);
  const __m128i b = Load(blocks[along]);
  const __m128i c = Load(blocks[2 * along]);
  const __m128i d = Load(blocks[3 * along]);
  const __m128i vectors_ab = _mm_unpacklo_epi32(a, b);
  const __m128i vectors_cd = _mm_unpacklo_epi32(c, d);
  // Four list 0 ids, then four list 1 ids.
  const __m128i ids = _mm_unpackhi_epi16(_mm_unpackhi_epi8(a, b), _mm_unpackhi_epi8(c, d));
  const __m128i doubled = _mm_unpacklo_epi8(ids, ids);
  return {{_mm_unpacklo_epi64(vectors_ab, vectors_cd), _mm_unpacklo_epi16(doubled, doubled)},
          {_mm_unpackhi_epi64(vectors_ab, vectors_cd), _mm_unpackhi_epi16(doubled, doubled)}};
}

// Both pairings of the lists, straight and crosswise, are always tried: that is cheaper than a
// branch on motion, which no predictor learns.
struct Sse2Motion {
  static bool Differs(const MotionRecord& q, const MotionRecord& p) {
    const __m128i mismatch =
        Mismatch(SelectLists<_MM_SHUFFLE(1, 0, 1, 0)>(q), SelectLists<_MM_SHUFFLE(0, 1, 1, 0)>(p));
    const __m128i other_list = _mm_shuffle_epi32(mismatch, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_movemask_epi8(BothAlike(mismatch, other_list)) == 0;
  }

  static EdgeStrengths CompareEdge(const MotionRecord* const* blocks, ptrdiff_t along,
                                   ptrdiff_t across) {
    const EdgeSide q = LoadEdgeSide(blocks, along);
    const EdgeSide p = LoadEdgeSide(blocks - across, along);
    const __m128i alike =
        _mm_or_si128(BothAlike(Mismatch(q.list0, p.list0), Mismatch(q.list1, p.list1)),
                     BothAlike(Mismatch(q.list0, p.list1), Mismatch(q.list1, p.list0)));
    const __m128i words = _mm_packs_epi32(alike, alike);
    return ~static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi16(words, words))) &
           UniformEdge(1);
  }
};

}  // namespace

[[gnu::flatten]] void ComputeBoundaryStrengthsSSE2(LoopFilterContext& context,
                                                   const MotionRecordPool& motion_pool,
                                                   int first_row, int end_row) {
  StrengthPass<Sse2Motion>(context, motion_pool).Run(first_row, end_row);
}

}  // namespace jvt
