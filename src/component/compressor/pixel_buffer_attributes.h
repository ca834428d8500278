// What the compressor asks of the host's source buffers.
#pragma once

#include <span>

#include "host/host.h"
#include "platform/result.h"

namespace jvt {

enum class MatrixKind { k601, k709 };

// A dictionary that asks for pictures of this size, extended to whole macroblocks.
Result BuildPixelBufferAttributes(int width, int height, MatrixKind matrix,
                                  std::span<const Code> pixel_formats, HostObject& attributes);

}  // namespace jvt
