// What the macroblock drivers and their callers hand to the prediction kernels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jvt {

// Where a macroblock's samples lie: 16 rows of 16 luma samples, and 8 rows of 16 chroma bytes with
// Cb at the even and Cr at the odd ones. Every row starts on a 16-byte boundary. Owns nothing.
struct MbPlanes {
  uint8_t* luma;
  ptrdiff_t lumaStride;
  uint8_t* chroma;
  ptrdiff_t chromaStride;
};

// The whole-sample reference area of one prediction, in luma samples also where chroma is meant.
// Width and height are 16, 8 or 4. The corner has been clamped to the picture's bounds for the
// plane that is read, so no kernel tests it.
struct BlockRect {
  int left;
  int top;
  int width;
  int height;
};

}  // namespace jvt
