/*
 * Interleaves a luma row and a chroma row into packed 4:2:2 bytes, chroma first, and splits such
 * rows again, 16 luma samples at a time. Packing can send the luma through a table on the way. It
 * writes with non-temporal stores, so FinishPackedRowsSSE2 has to follow the last row before
 * another thread is told that the output is ready.
 */
#include <emmintrin.h>

#include "core/packed_422.h"
#include "core/simd_sse2.h"

namespace jvt {

using namespace sse2;

namespace {

constexpr int kPrefetchBytes = 1024;

// SSE2 has no table look-up. Gathering in registers avoids a stalled load of 16 single stores.
__m128i MapLuma(const uint8_t* luma, const LumaTable& table) {
  const auto eight = [&](const uint8_t* samples) {
    uint64_t mapped = 0;
    for (int i = 0; i < 8; ++i) mapped |= uint64_t{table[samples[i]]} << (8 * i);
    return static_cast<int64_t>(mapped);
  };
  return _mm_set_epi64x(eight(luma + 8), eight(luma));
}

}  // namespace

// Groups are written whole: a width of 20 stores 64 bytes, so the buffers must extend to the next
// multiple of 16 samples. The streaming stores need `packed` on a 16-byte boundary.
void PackRow422SSE2(const uint8_t* luma, const uint8_t* chroma, uint8_t* packed, int width,
                    const LumaTable* luma_table) {
  auto* out = reinterpret_cast<__m128i*>(packed);
  for (int x = 0; x < width; x += 16, out += 2) {
    _mm_prefetch(reinterpret_cast<const char*>(luma + x) + kPrefetchBytes, _MM_HINT_T0);
    const __m128i y = luma_table ? MapLuma(luma + x, *luma_table) : Load(luma + x);
    const __m128i c = Load(chroma + x);
    _mm_stream_si128(out, _mm_unpacklo_epi8(c, y));
    _mm_stream_si128(out + 1, _mm_unpackhi_epi8(c, y));
  }
}

void FinishPackedRowsSSE2() { _mm_sfence(); }

void UnpackRow422SSE2(const uint8_t* packed, uint8_t* luma, uint8_t* chroma, int width) {
  const __m128i even_bytes = _mm_set1_epi16(0xFF);
#pragma GCC unroll 2
  for (int x = 0; x < width; x += 16, packed += 32) {
    _mm_prefetch(reinterpret_cast<const char*>(packed) + kPrefetchBytes, _MM_HINT_T0);
    const __m128i left = LoadUnaligned(packed);
    const __m128i right = LoadUnaligned(packed + 16);
    // The shift leaves luma as words of at most 255, so the saturating pack narrows them
    // unchanged.
    Store(luma + x, _mm_packus_epi16(_mm_srli_epi16(left, 8), _mm_srli_epi16(right, 8)));
    if (!chroma) continue;
    Store(chroma + x,
          _mm_packus_epi16(_mm_and_si128(left, even_bytes), _mm_and_si128(right, even_bytes)));
  }
}

}  // namespace jvt
