// Where the blocks of a macroblock lie, and in which order blocks and coefficients are coded.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace jvt {

inline constexpr int kMbSize = 16;       // Luma samples each way; also bytes of a chroma row.
inline constexpr int kMbChromaRows = 8;  // Cb and Cr alternate within each of these rows.
inline constexpr int kMbLumaSamples = kMbSize * kMbSize;
inline constexpr int kMbChromaSamples = kMbSize * kMbChromaRows;  // Both components.
inline constexpr int kLumaBlocks = 16;                            // 4x4 blocks of a macroblock.
inline constexpr int kChromaBlocks = 4;  // 4x4 blocks of one chroma component.
inline constexpr int kBlockCoeffs = 16;
inline constexpr int kAllQuadrants = 15;  // As a luma coded block pattern.

// The macroblocks that cover `samples` samples.
constexpr int RoundUpToMbs(int samples) { return (samples + kMbSize - 1) >> 4; }

constexpr uint8_t ClipSample(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Prediction plus residual. The sum wraps in 16 bits before it is clipped, as in the SSE2 forms.
constexpr uint8_t ReconSample(int prediction, int residual) {
  return ClipSample(static_cast<int16_t>(prediction + residual));
}

// "Block order" is luma4x4BlkIdx (H.264 6.4.3): quadrant by quadrant, each in raster order.
// Columns and rows count 4x4 blocks.
constexpr int BlockColumn(int block) { return (block & 1) | (block >> 1 & 2); }
constexpr int BlockRow(int block) { return (block >> 1 & 1) | (block >> 2 & 2); }
constexpr int BlockAt(int column, int row) {
  return (column & 1) | (row & 1) << 1 | (column & 2) << 1 | (row & 2) << 2;
}

// Offset of a block's first sample in an array whose rows are `stride` apart.
constexpr int BlockOffset(int block, int stride = kMbSize) {
  return 4 * (BlockRow(block) * stride + BlockColumn(block));
}

// The block beside another: in the same macroblock, or else in the macroblock on that side.
struct BlockNeighbour {
  bool inside;
  uint8_t block;
};

struct LeftAndTop {
  BlockNeighbour left;
  BlockNeighbour top;
};

// By luma block in block order.
inline constexpr auto Luma4x4NeighbourTable = [] {
  std::array<LeftAndTop, kLumaBlocks> table{};
  for (int block = 0; block < kLumaBlocks; ++block) {
    const int column = BlockColumn(block), row = BlockRow(block);
    table[block] = {{column > 0, static_cast<uint8_t>(BlockAt((column + 3) % 4, row))},
                    {row > 0, static_cast<uint8_t>(BlockAt(column, (row + 3) % 4))}};
  }
  return table;
}();

// The four blocks of a chroma component are numbered in raster order.
constexpr BlockNeighbour ChromaBlockLeftNeighbour(int block) {
  return {(block & 1) != 0, static_cast<uint8_t>(block ^ 1)};
}
constexpr BlockNeighbour ChromaBlockTopNeighbour(int block) {
  return {(block & 2) != 0, static_cast<uint8_t>(block ^ 2)};
}

// Offset of such a block in a macroblock's interleaved chroma.
constexpr int ChromaBlockOffset(int block) { return (block >> 1) * 4 * kMbSize + (block & 1) * 8; }

// The frame zig-zag scan (H.264 8.5.6): 4 * row + column of each scan position.
inline constexpr std::array<uint8_t, kBlockCoeffs> kZigZagScan = {0, 1,  4,  8,  5, 2,  3,  6,
                                                                  9, 12, 13, 10, 7, 11, 14, 15};
constexpr int ZigZagRow(int scan) { return kZigZagScan[scan] / 4; }
constexpr int ZigZagColumn(int scan) { return kZigZagScan[scan] % 4; }

}  // namespace jvt
