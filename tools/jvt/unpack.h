// From the packed 4:2:2 that the decompressor draws back to the planar 4:2:0 that it decoded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jvt::tool {

// Writes the Y, Cb and Cr planes one after the other, without padding. Chroma is taken from the
// upper row of each pair. The width and the height are even.
void UnpackToPlanar(const uint8_t* packed, ptrdiff_t row_bytes, int width, int height,
                    uint8_t* planar);

}  // namespace jvt::tool
