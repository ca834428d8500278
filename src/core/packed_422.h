// Conversion between the codec's pictures and the host's packed 4:2:2 ('2vuy'), in which two
// pixels are the four bytes Cb, Y0, Cr, Y1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/picture_buffer.h"
#include "platform/thread_pool.h"

namespace jvt {

// What each luma value becomes on output.
using LumaTable = std::array<uint8_t, 256>;

// Writes the whole padded width of `row_count` rows, rounded up to even; 0 stands for the padded
// height, which is also the limit. Each chroma row serves two rows. `luma_table` may be null.
void ConvertPictureToPacked422(int row_count, const PictureBuffer& picture, uint8_t* destination,
                               ptrdiff_t row_bytes, const LumaTable* luma_table);

// The four forms that ConvertPictureToPacked422 chooses from, without and with a luma table. The
// SSE2 forms need `destination` and `row_bytes` in multiples of 16, besides what PackRow422SSE2
// needs.
void ConvertPictureToPacked422Plain(int row_count, const PictureBuffer& picture,
                                    uint8_t* destination, ptrdiff_t row_bytes);
void ConvertPictureToPacked422Mapped(int row_count, const PictureBuffer& picture,
                                     uint8_t* destination, ptrdiff_t row_bytes,
                                     const LumaTable& luma_table);
void ConvertPictureToPacked422SSE2(int row_count, const PictureBuffer& picture,
                                   uint8_t* destination, ptrdiff_t row_bytes);
void ConvertPictureToPacked422MappedSSE2(int row_count, const PictureBuffer& picture,
                                         uint8_t* destination, ptrdiff_t row_bytes,
                                         const LumaTable& luma_table);

// Reads `width` pixels of each row from `first_row` (even) up to `rows` into the same rows of
// `picture`; chroma comes from the even rows. Odd sizes are made even: an odd width by the Cr and
// Y1 of the last pair where `source_row_bytes` reaches 2 * (`width` + 1), else by repeating the
// last pixel and the Cr before it; odd rows by repeating the last row. Nothing past a row or past
// the last row is read, and the rest of the picture is not touched.
void ConvertPacked422ToPicture(PictureBuffer& picture, const uint8_t* source,
                               ptrdiff_t source_row_bytes, int rows, int width, int first_row = 0);

// The encoder's way in for each source frame: the same for all rows, on the pool's threads.
void LoadSourcePicture(ThreadPool& pool, PictureBuffer& picture, const uint8_t* source,
                       ptrdiff_t source_row_bytes, int rows, int width);

// The kernels convert `width` pixels of one row. For the SSE2 forms `width` and the planar rows'
// addresses are multiples of 16.

// The SSE2 form also needs `packed` aligned. It writes round the cache, so that output does not
// displace the reference pictures; FinishPackedRowsSSE2 orders those writes before later ones.
void PackRow422(const uint8_t* luma, const uint8_t* chroma, uint8_t* packed, int width,
                const LumaTable* luma_table);
void PackRow422SSE2(const uint8_t* luma, const uint8_t* chroma, uint8_t* packed, int width,
                    const LumaTable* luma_table);
void FinishPackedRowsSSE2();

// `chroma` is null for a row whose chroma is dropped.
void UnpackRow422(const uint8_t* packed, uint8_t* luma, uint8_t* chroma, int width);
void UnpackRow422SSE2(const uint8_t* packed, uint8_t* luma, uint8_t* chroma, int width);

}  // namespace jvt
