// The deblocking of luma samples (H.264 8.7.2.3 and 8.7.2.4), by the strengths in the map.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recon/deblock/edge_walk.h"

namespace jvt {

// Filters the macroblocks of `window` in raster order. Those to the left, above, and above and to
// the right of each must be finished. Touches only those to the left and above.
void DeblockLumaWindow(const LoopFilterContext& context, PictureBuffer& picture, MbWindow window);

// Its two forms. For SSE2, `plane` and `stride` are multiples of 16.
void DeblockLumaWindowPlain(const LoopFilterContext& context, uint8_t* plane, ptrdiff_t stride,
                            MbWindow window);
void DeblockLumaWindowSSE2(const LoopFilterContext& context, uint8_t* plane, ptrdiff_t stride,
                           MbWindow window);

}  // namespace jvt
