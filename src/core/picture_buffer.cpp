/*
 * Allocates, pads and copies pictures whose luma and chroma planes lie back to back in one block,
 * and marks their half-sample cache as stale. Because the stride equals the padded width and
 * chroma follows luma directly, a whole picture is one contiguous run of bytes. Allocation leaves
 * the samples undefined and padding fills only the margin, so the picture itself must be written
 * separately.
 */
#include "core/picture_buffer.h"

#include <cassert>
#include <cstring>

namespace jvt {
namespace {

// The six-tap filter reaches three samples further than chroma interpolation does.
constexpr int kLumaReach = 3;

constexpr uint8_t kMarginSample = 0x80;
constexpr uint8_t kChromaRightMarginSample = 0x10;

// Fills what lies right of and below the `width` x `height` corner of a plane.
void PadPlane(uint8_t* plane, int stride, int width, int height, int padded_height,
              uint8_t right_sample) {
  if (width < stride) {
    for (int y = 0; y < height; ++y) {
      std::memset(plane + y * stride + width, right_sample, stride - width);
    }
  }
  // These are full rows, so the bottom right corner takes kMarginSample in chroma too. A luma
  // height of 1080, padded to 1088, has eight of them.
  std::memset(plane + height * stride, kMarginSample, (padded_height - height) * stride);
}

}  // namespace

void AllocPictureBuffer(int width, int height, PictureBuffer& picture) {
  picture.width = width;
  picture.height = height;
  picture.paddedWidth = picture.stride = kMbSize * RoundUpToMbs(width);
  picture.paddedHeight = kMbSize * RoundUpToMbs(height);

  picture.planeBlock = AllocSamples(picture.LumaBytes() + picture.ChromaBytes());
  picture.lumaPlane = picture.planeBlock.get();
  picture.chromaPlane = picture.lumaPlane + picture.LumaBytes();

  for (int block = 0; block < kLumaBlocks; ++block) {
    picture.blockOffset[block] = BlockOffset(block, picture.stride);
  }
  const int right = picture.paddedWidth - 1, bottom = picture.paddedHeight - 1;
  // A padded size of 1920 x 1088 lets luma x run from -19 to 1922 and chroma x from -16 to 1919.
  picture.clampMin = {-kMbSize - kLumaReach, -kMbSize, -kMbSize - kLumaReach, -kMbSize};
  picture.clampMax = {right + kLumaReach, right, bottom + kLumaReach, bottom};
}

void PadPictureBuffer(PictureBuffer& picture) {
  PadPlane(picture.lumaPlane, picture.stride, picture.width, picture.height, picture.paddedHeight,
           kMarginSample);
  // The last column and row of an odd size have chroma samples of their own.
  PadPlane(picture.chromaPlane, picture.stride, (picture.width + 1) & ~1, (picture.height + 1) / 2,
           picture.paddedHeight / 2, kChromaRightMarginSample);
}

void CopyPictureBuffer(PictureBuffer& destination, const PictureBuffer& source) {
  assert(destination.stride == source.stride && destination.paddedHeight == source.paddedHeight);
  std::memcpy(destination.lumaPlane, source.lumaPlane, source.LumaBytes() + source.ChromaBytes());
}

void InvalidateHalfSampleCache(const PictureBuffer& picture) {
  picture.halfSampleStaleness.topDirty = true;
  picture.halfSampleStaleness.bottomDirty = true;
  // Set last, so that a reader whose acquire load finds it set by this call also sees both halves
  // marked dirty.
  picture.halfSampleStaleness.pending = true;
}

}  // namespace jvt
