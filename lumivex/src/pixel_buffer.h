// Uncompressed pictures of one plane.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lumivex/client.h"
#include "object.h"

namespace lumivex {

struct PixelBuffer : Object {
  PixelBufferLayout layout{};
  int32_t rowBytes = 0;
  size_t size = 0;
  // Cleared at the first lock, so that its page faults fall to the thread that fills it.
  std::unique_ptr<uint8_t[]> pixels;
  std::once_flag cleared;
  std::atomic<int> locks = 0;
};

Status RxBufferNew(PixelBufferLayout layout, PixelBuffer** buffer);

}  // namespace lumivex
