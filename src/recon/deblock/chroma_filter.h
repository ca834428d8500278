// The deblocking of the interleaved Cb/Cr plane (H.264 8.7.2.3 and 8.7.2.4, chromaEdgeFlag 1).
// Chroma has the luma edges 0 and 2 of each direction, and takes their strengths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recon/deblock/edge_walk.h"

namespace jvt {

// Filters every macroblock. May run while the luma of the same picture is being filtered.
void DeblockChromaPicture(const LoopFilterContext& context, PictureBuffer& picture);

// Its two forms. For SSE2, `plane` and `stride` are multiples of 16.
void DeblockChromaWindowPlain(const LoopFilterContext& context, uint8_t* plane, ptrdiff_t stride,
                              MbWindow window);
void DeblockChromaWindowSSE2(const LoopFilterContext& context, uint8_t* plane, ptrdiff_t stride,
                             MbWindow window);

}  // namespace jvt
