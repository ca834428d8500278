// From the packed 4:2:2 that the decompressor draws back to the planar 4:2:0 that it decoded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jvt::tool {

// Unpacks `height` rows: their luma to `luma`, in rows of `width` bytes, and the chroma of the
// upper row of each pair to `cb` and `cr`, in rows of `width / 2`. The width and the height are
// even.
void UnpackRows(const uint8_t* packed, ptrdiff_t row_bytes, int width, int height, uint8_t* luma,
                uint8_t* cb, uint8_t* cr);

}  // namespace jvt::tool
