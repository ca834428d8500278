// Uncompressed pictures of one plane.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "lumivex/client.h"
#include "object.h"

namespace lumivex {

struct PixelBuffer : Object {
  PixelBufferLayout layout{};
  int32_t rowBytes = 0;
  std::vector<uint8_t> pixels;
  std::atomic<int> locks = 0;
};

Status RxBufferNew(PixelBufferLayout layout, PixelBuffer** buffer);

}  // namespace lumivex
