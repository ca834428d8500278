/*
 * Predicts a chroma block one sample at a time. Each source row is first gathered into a 32-byte
 * window whose missing columns are already filled from the edge, and each output row then blends
 * two neighbouring windows. The reference's edge tables settle all clamping beforehand, so the
 * blending loop has no edge test.
 */
#include "mc/chroma_prediction.h"

#include <array>
#include <cstring>

namespace jvt {
namespace {

constexpr int kColumnBytes = ChromaBlock::kColumnBytes;

using SourceWindow = std::array<uint8_t, 2 * kColumnBytes>;

void RepeatPair(const uint8_t* pair, uint8_t* half) {
  for (int at = 0; at < kColumnBytes; at += 2) std::memcpy(half + at, pair, 2);
}

SourceWindow ReadWindow(const uint8_t* row, ChromaColumnFlags flags) {
  const uint8_t* column = row + flags.baseColumn * kColumnBytes;
  SourceWindow window;
  if (flags.edge == ChromaColumnFlags::kLeft) {
    RepeatPair(column, &window[0]);
    std::memcpy(&window[kColumnBytes], column, kColumnBytes);
  } else if (flags.edge == ChromaColumnFlags::kRight) {
    std::memcpy(&window[0], column, kColumnBytes);
    RepeatPair(column + kColumnBytes - 2, &window[kColumnBytes]);
  } else {
    std::memcpy(&window[0], column, window.size());
  }
  return window;
}

}  // namespace

void PredictChroma(const BlockRect& rect, const PictureBuffer& reference, int fx, int fy,
                   uint8_t* dst, ptrdiff_t stride) {
  const ChromaBlock block(rect, reference);
  const ChromaColumnFlags flags = block.Window();
  const int width = rect.width;
  SourceWindow upper = ReadWindow(block.plane + block.rowOffsets[0], flags);
  for (int row = 0; row < block.rows; ++row) {
    const SourceWindow lower = ReadWindow(block.plane + block.rowOffsets[row + 1], flags);
    // The offset is even and at most 14, so for a width of 16 the furthest read is 14 + 15 + 2 =
    // 31, the window's last byte.
    const uint8_t* a = &upper[block.OffsetInWindow()];
    const uint8_t* c = &lower[block.OffsetInWindow()];
    uint8_t* out = dst + row * stride;
    for (int i = 0; i < width; ++i) {
      // Cb and Cr alternate, so the next sample of the same component is two bytes on.
      const int above = (8 - fx) * a[i] + fx * a[i + 2];
      const int below = (8 - fx) * c[i] + fx * c[i + 2];
      // The four weights sum to 64. With fx 4 and fy 0, samples 10 and 20 give above = 120 and (8
      // * 120 + 32) >> 6 = 15.
      out[i] = ((8 - fy) * above + fy * below + 32) >> 6;
    }
    upper = lower;
  }
}

}  // namespace jvt
