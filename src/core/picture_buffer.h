// The samples of one picture, in the form that every pixel kernel works on.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/attached.h"
#include "core/block_geometry.h"
#include "platform/aligned_memory.h"

namespace jvt {

struct HalfSampleCache;  // Motion compensation's.

// Which parts of the half-sample cache no longer match the samples. A reader tests `pending`
// (with acquire ordering) and, if it is clear, reads the cache without a lock.
struct HalfSampleStaleness {
  std::atomic<bool> pending{true};
  std::atomic<bool> topDirty{true};
  std::atomic<bool> bottomDirty{true};
};

// 8-bit 4:2:0: a luma plane, and one chroma plane of half the height in which Cb and Cr alternate.
// Both are padded to whole macroblocks and have the same stride; every macroblock row starts on a
// 16-byte boundary. There is no border round the padded picture.
struct PictureBuffer {
  int width = 0;  // Luma samples of the picture itself.
  int height = 0;
  int paddedWidth = 0;
  int paddedHeight = 0;
  int stride = 0;

  AlignedArray<uint8_t> planeBlock;  // Holds both planes.
  uint8_t* lumaPlane = nullptr;
  uint8_t* chromaPlane = nullptr;

  // From a macroblock's first luma sample to that of each 4x4 block, in block order.
  std::array<int, kLumaBlocks> blockOffset{};

  // Motion compensation clamps the whole-sample position of a block to these; further out every
  // sample repeats the edge anyway. In luma samples: luma x, chroma x, luma y, chroma y.
  alignas(16) std::array<int, 4> clampMin{};
  alignas(16) std::array<int, 4> clampMax{};

  // The cache is derived from the samples, so it may be brought up to date through a const picture.
  Attached<HalfSampleCache> halfSampleCache;
  mutable HalfSampleStaleness halfSampleStaleness;

  int WidthInMbs() const { return paddedWidth / kMbSize; }
  int HeightInMbs() const { return paddedHeight / kMbSize; }
  int LumaBytes() const { return stride * paddedHeight; }
  int ChromaBytes() const { return LumaBytes() / 2; }

  uint8_t* MbLuma(int mb_x, int mb_y) const { return lumaPlane + kMbSize * (mb_y * stride + mb_x); }
  uint8_t* MbChroma(int mb_x, int mb_y) const {
    return chromaPlane + kMbChromaRows * mb_y * stride + kMbSize * mb_x;
  }
};

// Gives an empty record its planes, whose contents are undefined. Throws std::bad_alloc.
void AllocPictureBuffer(int width, int height, PictureBuffer& picture);

// Fills the margin between the picture and its padded size with constant samples.
void PadPictureBuffer(PictureBuffer& picture);

// Copies both padded planes between pictures of one size.
void CopyPictureBuffer(PictureBuffer& destination, const PictureBuffer& source);

// Whoever changes the luma of a picture that has been predicted from calls this, while no job runs.
void InvalidateHalfSampleCache(const PictureBuffer& picture);

}  // namespace jvt
