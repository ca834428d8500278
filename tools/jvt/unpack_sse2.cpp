/*
 * Splits packed rows, two at a time, into three planes. Luma sits in the odd bytes and chroma in
 * the even ones, Cb and Cr by turns. UnpackRowPair takes 16 pixels a step with SSE2, then the rest
 * singly.
 */
#include "core/simd_sse2.h"
#include "jvt/unpack.h"

namespace jvt::tool {
namespace {

constexpr int kStep = 16;  // Pixels.

// The odd or the even bytes of 32.
__m128i OddBytes(__m128i first, __m128i second) {
  return _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
}
__m128i EvenBytes(__m128i first, __m128i second) {
  // With the high bytes cleared, each word is at most 255, so the saturating pack changes no
  // value.
  const __m128i low = _mm_set1_epi16(0xFF);
  return _mm_packus_epi16(_mm_and_si128(first, low), _mm_and_si128(second, low));
}

void UnpackRowPair(const uint8_t* upper, const uint8_t* lower, int width, uint8_t* luma,
                   uint8_t* cb, uint8_t* cr) {
  using namespace sse2;
  // The decompressor writes round the cache, so every row comes from memory.
  const ptrdiff_t ahead = 2 * (lower - upper);
  int x = 0;
  for (; x + kStep <= width; x += kStep) {
    __builtin_prefetch(upper + 2 * x + ahead);
    __builtin_prefetch(lower + 2 * x + ahead);
    const __m128i first = LoadUnaligned(upper + 2 * x);
    const __m128i second = LoadUnaligned(upper + 2 * x + 16);
    StoreUnaligned(luma + x, OddBytes(first, second));
    StoreUnaligned(luma + width + x,
                   OddBytes(LoadUnaligned(lower + 2 * x), LoadUnaligned(lower + 2 * x + 16)));
    // These 16 bytes still alternate Cb and Cr, so a second split parts them; only the low 8
    // results are stored.
    const __m128i chroma = EvenBytes(first, second);
    StoreLow<8>(cb + x / 2, EvenBytes(chroma, chroma));
    StoreLow<8>(cr + x / 2, OddBytes(chroma, chroma));
  }
  // At width 18 this does x = 16 and 17: packed bytes 32 and 34 go to cb[8] and cr[8].
  for (; x < width; ++x) {
    luma[x] = upper[2 * x + 1];
    luma[width + x] = lower[2 * x + 1];
    uint8_t* chroma = x % 2 == 0 ? cb : cr;
    chroma[x / 2] = upper[2 * x];
  }
}

}  // namespace

void UnpackRows(const uint8_t* packed, ptrdiff_t row_bytes, int width, int height, uint8_t* luma,
                uint8_t* cb, uint8_t* cr) {
  for (int y = 0; y < height; y += 2) {
    UnpackRowPair(packed, packed + row_bytes, width, luma, cb, cr);
    packed += 2 * row_bytes;
    luma += 2 * width;
    cb += width / 2;
    cr += width / 2;
  }
}

}  // namespace jvt::tool
