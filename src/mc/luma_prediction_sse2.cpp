#include "core/simd_sse2.h"
#include "mc/block_width.h"
#include "mc/luma_prediction.h"

namespace jvt {
namespace {

using namespace sse2;

// Sixteen bytes from index `column` on: set for the samples that lie in a block's left tile.
alignas(32) constexpr uint8_t kLeftTileMask[2 * kTileSize] = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// Reads rows of one plane that run into the tile to the right, without a branch. A row is two
// overlapping loads, one running off the end of the left tile's line and one starting before the
// right tile's, and a mask picks the good part of each.
template <int kWidth>
class CrossingRowReader {
 public:
  explicit CrossingRowReader(const TileBlock& block)
      : left_(block.plane + block.column),
        right_(left_ + kTileBytes - kTileSize),
        line_offsets_(block.lineOffsets),
        mask_(LoadUnaligned(kLeftTileMask + block.column)) {}

  __m128i Row(int row) const {
    const ptrdiff_t line = line_offsets_[row];
    const __m128i left = LoadLow<kWidth>(left_ + line);
    const __m128i right = LoadLow<kWidth>(right_ + line);
    return _mm_xor_si128(_mm_and_si128(_mm_xor_si128(left, right), mask_), right);
  }

 private:
  const uint8_t* left_;
  const uint8_t* right_;
  const int32_t* line_offsets_;
  __m128i mask_;
};

// Reads rows of a block that lies in one tile column: one load of its own line for each row, and no
// other memory.
template <int kWidth>
class InTileRowReader {
 public:
  explicit InTileRowReader(const TileBlock& block)
      : samples_(block.plane + block.column), line_offsets_(block.lineOffsets) {}

  __m128i Row(int row) const { return LoadLow<kWidth>(samples_ + line_offsets_[row]); }

 private:
  const uint8_t* samples_;
  const int32_t* line_offsets_;
};

// Calls `body` with the reader for the rows of `block`, chosen once for the block.
template <int kWidth, class Body>
[[gnu::always_inline]] inline void WithRowReader(const TileBlock& block, Body body) {
  if (block.column + kWidth <= kTileSize) {
    body(InTileRowReader<kWidth>(block));
  } else {
    body(CrossingRowReader<kWidth>(block));
  }
}

template <int kWidth, class RowSource>
void StoreRows(uint8_t* dst, ptrdiff_t stride, int height, RowSource row) {
  for (int y = 0; y < height; y += 4) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i, dst += stride) StoreLow<kWidth>(dst, row(y + i));
  }
}

}  // namespace

void FetchLumaBlockSSE2(const BlockRect& rect, const HalfSampleCache& cache, TilePlane plane,
                        uint8_t* dst, ptrdiff_t stride) {
  const TileBlock block(cache, rect, {plane, 0, 0});
  WithBlockWidth(rect.width, [&](auto width) {
    WithRowReader<width>(block, [&](const auto& reader) {
      StoreRows<width>(dst, stride, rect.height, [&](int y) { return reader.Row(y); });
    });
  });
}

void PredictLumaQpelSSE2(const BlockRect& rect, const HalfSampleCache& cache,
                         const PositionCode& code, uint8_t* dst, ptrdiff_t stride) {
  const TileBlock block_a(cache, rect, code.a);
  const TileBlock block_b(cache, rect, code.b);
  WithBlockWidth(rect.width, [&](auto width) {
    WithRowReader<width>(block_a, [&](const auto& a) {
      WithRowReader<width>(block_b, [&](const auto& b) {
        StoreRows<width>(dst, stride, rect.height,
                         [&](int y) { return _mm_avg_epu8(a.Row(y), b.Row(y)); });
      });
    });
  });
}

}  // namespace jvt
