/*
 * Turns pictures into packed 4:2:2 rows, and packed source frames into pictures with one chroma
 * row for two luma rows. On the way out, ConvertPictureToPacked422 picks one of four forms by
 * processor, alignment and luma table, and each runs PackRows with its kernel. On the way in,
 * LoadSourcePicture cuts the frame into bands, which ConvertPacked422ToPicture loads in row pairs
 * through LoadRow.
 */
#include "core/packed_422.h"

#include <algorithm>
#include <cassert>

#include "platform/job_batches.h"
#include "platform/processor.h"

namespace jvt {
namespace {

constexpr uint8_t kNeutralChroma = 128;

// The SSE2 kernel takes the largest multiple of 16 pixels and the plain one the rest: of 35
// pixels, 32 and 3. An odd width writes one pixel more than it reads, so the planar rows need room
// for it.
void LoadRow(const uint8_t* packed, uint8_t* luma, uint8_t* chroma, int width) {
  const int done = UseSse2() ? width & ~15 : 0;
  if (done > 0) UnpackRow422SSE2(packed, luma, chroma, done);
  UnpackRow422(packed + 2 * done, luma + done, chroma ? chroma + done : nullptr, width - done);
  if (width % 2 == 0) return;
  // The row ends after the Cb and Y0 of its last pair.
  luma[width] = luma[width - 1];
  // Odd entries of a chroma row are Cr, so `width` - 2 is the Cr of the pair before. A row of one
  // pixel has no such pair and takes the neutral value.
  if (chroma) chroma[width] = width > 1 ? chroma[width - 2] : kNeutralChroma;
}

using PackRowKernel = void(const uint8_t* luma, const uint8_t* chroma, uint8_t* packed, int width,
                           const LumaTable* luma_table);

template <PackRowKernel kPackRow>
void PackRows(int row_count, const PictureBuffer& picture, uint8_t* destination,
              ptrdiff_t row_bytes, const LumaTable* luma_table) {
  const int height = picture.paddedHeight;
  // The limit comes before the rounding: with a height of 1088, a count of 5 gives 6 rows and one
  // of 2000 gives 1088.
  const int rows = row_count == 0 ? height : (std::min(row_count, height) + 1) & ~1;
  for (ptrdiff_t y = 0; y < rows; ++y) {
    kPackRow(picture.lumaPlane + y * picture.stride, picture.chromaPlane + y / 2 * picture.stride,
             destination + y * row_bytes, picture.paddedWidth, luma_table);
  }
}

}  // namespace

void PackRow422(const uint8_t* luma, const uint8_t* chroma, uint8_t* packed, int width,
                const LumaTable* luma_table) {
  for (ptrdiff_t x = 0; x < width; ++x) {
    packed[2 * x] = chroma[x];
    packed[2 * x + 1] = luma_table ? (*luma_table)[luma[x]] : luma[x];
  }
}

void UnpackRow422(const uint8_t* packed, uint8_t* luma, uint8_t* chroma, int width) {
  for (ptrdiff_t x = 0; x < width; ++x) luma[x] = packed[2 * x + 1];
  if (!chroma) return;
  for (ptrdiff_t x = 0; x < width; ++x) chroma[x] = packed[2 * x];
}

void ConvertPictureToPacked422Plain(int row_count, const PictureBuffer& picture,
                                    uint8_t* destination, ptrdiff_t row_bytes) {
  PackRows<PackRow422>(row_count, picture, destination, row_bytes, nullptr);
}

void ConvertPictureToPacked422Mapped(int row_count, const PictureBuffer& picture,
                                     uint8_t* destination, ptrdiff_t row_bytes,
                                     const LumaTable& luma_table) {
  PackRows<PackRow422>(row_count, picture, destination, row_bytes, &luma_table);
}

void ConvertPictureToPacked422SSE2(int row_count, const PictureBuffer& picture,
                                   uint8_t* destination, ptrdiff_t row_bytes) {
  PackRows<PackRow422SSE2>(row_count, picture, destination, row_bytes, nullptr);
  FinishPackedRowsSSE2();
}

void ConvertPictureToPacked422MappedSSE2(int row_count, const PictureBuffer& picture,
                                         uint8_t* destination, ptrdiff_t row_bytes,
                                         const LumaTable& luma_table) {
  PackRows<PackRow422SSE2>(row_count, picture, destination, row_bytes, &luma_table);
  FinishPackedRowsSSE2();
}

void ConvertPictureToPacked422(int row_count, const PictureBuffer& picture, uint8_t* destination,
                               ptrdiff_t row_bytes, const LumaTable* luma_table) {
  // Rows start `row_bytes` apart, so both values must be multiples of 16 for every row to be
  // aligned. Otherwise a plain form runs.
  const bool aligned = reinterpret_cast<uintptr_t>(destination) % 16 == 0 && row_bytes % 16 == 0;
  if (UseSse2() && aligned) {
    if (luma_table) {
      ConvertPictureToPacked422MappedSSE2(row_count, picture, destination, row_bytes, *luma_table);
    } else {
      ConvertPictureToPacked422SSE2(row_count, picture, destination, row_bytes);
    }
  } else if (luma_table) {
    ConvertPictureToPacked422Mapped(row_count, picture, destination, row_bytes, *luma_table);
  } else {
    ConvertPictureToPacked422Plain(row_count, picture, destination, row_bytes);
  }
}

void ConvertPacked422ToPicture(PictureBuffer& picture, const uint8_t* source,
                               ptrdiff_t source_row_bytes, int rows, int width, int first_row) {
  assert(rows <= picture.paddedHeight && width <= picture.paddedWidth);
  // A row of odd width holds the Cr and Y1 of its last pair wherever its bytes reach that far.
  const int pixels = width % 2 != 0 && source_row_bytes >= 2 * (width + 1) ? width + 1 : width;
  for (ptrdiff_t y = first_row; y < rows; y += 2) {
    const uint8_t* upper = source + y * source_row_bytes;
    uint8_t* luma = picture.lumaPlane + y * picture.stride;
    LoadRow(upper, luma, picture.chromaPlane + y / 2 * picture.stride, pixels);
    // With 5 rows, the pair at y = 4 has no second row, so row 4 is read again to fill row 5 of
    // the picture. The null drops the second row's chroma, since the pair shares one chroma row.
    LoadRow(y + 1 < rows ? upper + source_row_bytes : upper, luma + picture.stride, nullptr,
            pixels);
  }
}

void LoadSourcePicture(ThreadPool& pool, PictureBuffer& picture, const uint8_t* source,
                       ptrdiff_t source_row_bytes, int rows, int width) {
  RunInBands(pool, RoundUpToMbs(rows), [&](int first, int end) {
    // Bands start at whole macroblock rows, which keeps `first_row` even and no chroma row shared
    // between threads. The last end is cut to `rows`: 68 macroblock rows reach 1088, but a source
    // of 1080 ends sooner.
    ConvertPacked422ToPicture(picture, source, source_row_bytes, std::min(kMbSize * end, rows),
                              width, kMbSize * first);
  });
}

}  // namespace jvt
