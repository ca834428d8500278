/*
 * Interleaves planar rows into the byte order Cb Y Cr Y, sixteen pixels at a time, with a scalar
 * loop for the rest of each row and for its extension.
 */
#include <algorithm>

#include "common/pack.h"
#include "core/simd_sse2.h"

namespace jvt::tool {
namespace {

void PackRow(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, int width,
             uint8_t* packed) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i y = sse2::LoadUnaligned(luma + x);
    const __m128i chroma =
        _mm_unpacklo_epi8(sse2::LoadLow<8>(cb + x / 2), sse2::LoadLow<8>(cr + x / 2));
    sse2::StoreUnaligned(packed + 2 * x, _mm_unpacklo_epi8(chroma, y));
    sse2::StoreUnaligned(packed + 2 * x + 16, _mm_unpackhi_epi8(chroma, y));
  }
  // With a width of 35 the vectors cover x from 0 to 31. This loop goes on to 47 and repeats luma
  // 34 and chroma 17 past the edge.
  for (; x < ExtendedSize(width); ++x) {
    const int inside = std::min(x, width - 1);
    packed[2 * x] = (x % 2 == 0 ? cb : cr)[inside / 2];
    packed[2 * x + 1] = luma[inside];
  }
}

}  // namespace

void PackPlanar(const uint8_t* planar, int width, int height, uint8_t* packed,
                ptrdiff_t row_bytes) {
  const ptrdiff_t chroma_width = (width + 1) / 2;
  const uint8_t* cb = planar + ptrdiff_t{width} * height;
  const uint8_t* cr = cb + chroma_width * ((height + 1) / 2);
  for (int y = 0; y < ExtendedSize(height); ++y) {
    // Two luma rows share one chroma row, which doubles the chroma vertically.
    const ptrdiff_t inside = std::min(y, height - 1), chroma_row = inside / 2 * chroma_width;
    PackRow(planar + inside * width, cb + chroma_row, cr + chroma_row, width,
            packed + y * row_bytes);
  }
}

}  // namespace jvt::tool
