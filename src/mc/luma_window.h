// Reference luma as the motion searches read it: in place, or from a small copy with plain rows.
// A search matches dozens of blocks within a few samples of each other, so it pays to resolve the
// tiles and the picture's edges once for all of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/picture_buffer.h"
#include "mc/luma_prediction.h"

namespace jvt {

// A predicted block that has not been formed: each sample is the average of `a` and `b`, rounded
// up. At whole- and half-sample positions the two are the same.
struct LumaView {
  const uint8_t* a;
  const uint8_t* b;
  ptrdiff_t stride;
};

// Room for a 16x16 block that reaches over the edge of the picture.
struct alignas(16) EdgeBlock {
  static constexpr int kStride = 2 * kMbSize;
  uint8_t samples[kMbSize * kStride];
};

LumaView GatherEdgeBlock(const PictureBuffer& picture, int left, int top, EdgeBlock& room);

// The 16x16 block at any whole-sample position. Needs no half-sample cache.
inline LumaView WholeSampleBlock(const PictureBuffer& picture, int left, int top, EdgeBlock& room) {
  if (static_cast<unsigned>(left) > static_cast<unsigned>(picture.paddedWidth - kMbSize) ||
      static_cast<unsigned>(top) > static_cast<unsigned>(picture.paddedHeight - kMbSize)) {
    return GatherEdgeBlock(picture, left, top, room);
  }
  const uint8_t* samples = picture.lumaPlane + top * picture.stride + left;
  return {samples, samples, picture.stride};
}

// The four half-sample planes round one 16x16 block. Positions are those of a block's corner in the
// picture, in quarter samples, and may lie anywhere.
class HalfSampleWindow {
 public:
  void Forget() { left_ = kNowhere; }

  // Covers at least two samples each way from the position.
  void Load(const PictureBuffer& picture, int x, int y);

  // Whether it holds every block within `reach` of the position.
  bool Covers(int x, int y, int reach) const {
    return (x - reach) >> 2 >= left_ && (x + reach) >> 2 < left_ + kStride - kMbSize &&
           (y - reach) >> 2 >= top_ && (y + reach) >> 2 < top_ + kRows - kMbSize;
  }

  LumaView Block(int x, int y) const {
    const uint8_t* corner = samples_ + ((y >> 2) - top_) * kStride + ((x >> 2) - left_);
    const auto& offsets = kPhaseOffsets[(x & 3) * 4 + (y & 3)];
    return {corner + offsets[0], corner + offsets[1], kStride};
  }

 private:
  static constexpr int kNowhere = INT32_MIN / 2;
  static constexpr int kTileColumns = 3;
  static constexpr int kStride = kTileColumns * kTileSize;
  static constexpr int kRowsAbove = 2;
  static constexpr int kRows = kMbSize + 2 * kRowsAbove + 1;  // Some phases read one row down.
  static constexpr int kPlaneBytes = kRows * kStride;

  static constexpr auto kPhaseOffsets = [] {
    const auto offset = [](PlaneRead read) {
      return static_cast<int>(read.plane) * kPlaneBytes + read.down * kStride + read.right;
    };
    std::array<std::array<int, 2>, kPositionCodes.size()> offsets{};
    for (size_t phase = 0; phase < offsets.size(); ++phase) {
      offsets[phase] = {offset(kPositionCodes[phase].a), offset(kPositionCodes[phase].b)};
    }
    return offsets;
  }();

  int left_ = kNowhere;  // Of the first sample, in whole samples.
  int top_ = 0;
  alignas(16) uint8_t samples_[kTilePlanes * kPlaneBytes];
};

}  // namespace jvt
