/*
 * Creates pixel buffers and gives access to their memory. A buffer is laid out once from the
 * requested size and pixel format, with padding on the right and at the bottom only. Its pixels
 * can be reached only between a lock and the matching unlock; locks nest, and the first one also
 * clears the memory.
 */
#include "pixel_buffer.h"

#include <algorithm>
#include <limits>

#include "service.h"

namespace lumivex {
namespace {

constexpr int32_t kRowAlignment = 16;

// The limit of 32767 on each size keeps the row arithmetic in RxBufferNew within 32 bits: (32767 +
// 32767) * 4 is 262136.
bool IsSound(const PixelBufferLayout& layout) {
  for (const int32_t size :
       {layout.width, layout.height, layout.extendedRight, layout.extendedBottom}) {
    if (size < 0 || size > std::numeric_limits<int16_t>::max()) return false;
  }
  return layout.width > 0 && layout.height > 0;
}

Status RxBufferLockBase(PixelBuffer* buffer, uint64_t /*flags*/) {
  if (buffer == nullptr) return Status::kParamErr;
  // The pixels are allocated without being initialised. Clearing them once, here, means later
  // locks keep what was drawn, and threads locking together wait until the clearing is done.
  std::call_once(buffer->cleared, [=] { std::fill_n(buffer->pixels.get(), buffer->size, 0); });
  ++buffer->locks;
  ++tally.locks;
  return Status::kOk;
}

// An unlock too many shows in the census as a negative number.
void RxBufferUnlockBase(PixelBuffer* buffer, uint64_t /*flags*/) {
  if (buffer == nullptr) return;
  if (buffer->locks > 0) --buffer->locks;
  --tally.locks;
}

int32_t RxBufferWidth(PixelBuffer* buffer) { return buffer->layout.width; }
int32_t RxBufferHeight(PixelBuffer* buffer) { return buffer->layout.height; }
Code RxBufferPixelFormat(PixelBuffer* buffer) { return buffer->layout.pixelFormat; }
int32_t RxBufferRowBytes(PixelBuffer* buffer) { return buffer->rowBytes; }

uint8_t* RxBufferBaseAddress(PixelBuffer* buffer) {
  // After the last unlock the address is null again, so a client has to ask for it under each
  // lock.
  return buffer->locks > 0 ? buffer->pixels.get() : nullptr;
}

void RxBufferExtendedPixels(PixelBuffer* buffer, int32_t* left, int32_t* right, int32_t* top,
                            int32_t* bottom) {
  SetOptional(left, 0);
  SetOptional(right, buffer->layout.extendedRight);
  SetOptional(top, 0);
  SetOptional(bottom, buffer->layout.extendedBottom);
}

}  // namespace

Status RxBufferNew(PixelBufferLayout layout, PixelBuffer** buffer) {
  if (!IsSound(layout)) return Status::kParamErr;
  const int32_t pixel_bytes = layout.pixelFormat == kPixelFormat2vuy ? 2 : 4;
  const int32_t used_bytes = (layout.width + layout.extendedRight) * pixel_bytes;
  // Held in a Ref so that the buffer is released if allocating the pixels throws.
  Ref<PixelBuffer> made(new PixelBuffer);
  made->layout = layout;
  // Rounds up to a multiple of 16: a width of 100 with 2 extra pixels of 4 bytes uses 408 bytes,
  // and 423 / 16 * 16 gives 416.
  made->rowBytes = (used_bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  // Widened before multiplying, as the largest layout takes about 17 billion bytes, too many for
  // 32 bits.
  made->size = static_cast<size_t>(made->rowBytes) * (layout.height + layout.extendedBottom);
  made->pixels = std::make_unique_for_overwrite<uint8_t[]>(made->size);
  *buffer = made.release();
  return Status::kOk;
}

std::span<const Service> PixelBufferServices() {
  static constexpr Service kServices[] = {
      Serve<Lumivex::RxBufferNew, RxBufferNew>(),
      Serve<Lumivex::RxBufferRelease, Release<PixelBuffer>>(),
      Serve<Lumivex::RxBufferLockBase, RxBufferLockBase>(),
      Serve<Lumivex::RxBufferUnlockBase, RxBufferUnlockBase>(),
      Serve<Lumivex::RxBufferWidth, RxBufferWidth>(),
      Serve<Lumivex::RxBufferHeight, RxBufferHeight>(),
      Serve<Lumivex::RxBufferPixelFormat, RxBufferPixelFormat>(),
      Serve<Lumivex::RxBufferBaseAddress, RxBufferBaseAddress>(),
      Serve<Lumivex::RxBufferRowBytes, RxBufferRowBytes>(),
      Serve<Lumivex::RxBufferExtendedPixels, RxBufferExtendedPixels>(),
  };
  return kServices;
}

}  // namespace lumivex
