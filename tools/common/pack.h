// From planar 4:2:0 to the packed 4:2:2 that the encoder reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/block_geometry.h"

namespace jvt::tool {

// Of the Y, Cb and Cr planes one after the other. An odd size has chroma for its last sample too.
constexpr size_t PlanarBytes(size_t width, size_t height) {
  return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
}

constexpr int ExtendedSize(int size) { return kMbSize * RoundUpToMbs(size); }

// Writes the picture extended to whole macroblocks by repeating its edges, which is cheap to code.
void PackPlanar(const uint8_t* planar, int width, int height, uint8_t* packed, ptrdiff_t row_bytes);

}  // namespace jvt::tool
