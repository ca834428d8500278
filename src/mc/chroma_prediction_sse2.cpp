/*
 * Predicts a chroma block with vector arithmetic, reading the reference plane directly wherever
 * the block lies within its columns. A block that crosses the left or right edge has its rows
 * copied into padded windows first, and the kernels then read those through the same base and
 * offsets. Whole-sample motion is a plain copy, and other motion is mixed horizontally, then
 * vertically.
 */
#include "core/simd_sse2.h"
#include "mc/block_width.h"
#include "mc/chroma_prediction.h"

namespace jvt {
namespace {

using namespace sse2;

constexpr int kColumnBytes = ChromaBlock::kColumnBytes;
constexpr int kWindowBytes = 2 * kColumnBytes;
// The tallest block's eight rows and the one below them, which the vertical mix needs.
constexpr int kMaxSourceRows = 9;

// The source rows of a block, each starting at its first Cb.
struct SourceRows {
  const uint8_t* base;
  const int32_t* offsets;

  const uint8_t* operator[](int row) const { return base + offsets[row]; }
};

// The two weights of one direction, in every lane.
class LinearWeights {
 public:
  explicit LinearWeights(int fraction)
      : second_(_mm_set1_epi16(static_cast<int16_t>(fraction))),
        first_(_mm_sub_epi16(_mm_set1_epi16(8), second_)) {}

  // Both passes fit 16-bit lanes: samples reach 8 * 255 = 2040 after the first and 8 * 2040 =
  // 16320 after the second.
  __m128i Mix(__m128i first, __m128i second) const {
    return _mm_add_epi16(_mm_mullo_epi16(first, first_), _mm_mullo_epi16(second, second_));
  }

 private:
  // The order matters: first_ is computed from second_, so second_ must be declared, and thus
  // initialized, before it.
  __m128i second_, first_;
};

// Each source row is mixed horizontally once and serves the output rows above and below it.
template <int kWidth>
void Interpolate(SourceRows source, int rows, int fx, int fy, uint8_t* dst, ptrdiff_t stride) {
  const LinearWeights horizontal(fx), vertical(fy);
  // Reads two bytes beyond the block's width, because each sample is mixed with the next one of
  // its component.
  const auto mix_row = [&](int row, int at) {
    constexpr int kBytes = kWidth == 4 ? 4 : 8;
    return horizontal.Mix(WidenLow(LoadLow<kBytes>(source[row] + at)),
                          WidenLow(LoadLow<kBytes>(source[row] + at + 2)));
  };
  // Leaves the lower row's mix in `upper` for the next call, so the calls for one `at` must go
  // down the rows without a gap.
  const auto next_samples = [&](__m128i& upper, int row, int at) {
    const __m128i lower = mix_row(row + 1, at);
    const __m128i sum = _mm_add_epi16(vertical.Mix(upper, lower), _mm_set1_epi16(32));
    upper = lower;
    return _mm_srli_epi16(sum, 6);
  };
  __m128i upper_low = mix_row(0, 0);
  __m128i upper_high = kWidth == 16 ? mix_row(0, 8) : upper_low;
  // Two rows are written in each pass, so `rows` must be even.
  for (int pair = 0; pair < rows; pair += 2) {
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i, dst += stride) {
      const __m128i low = next_samples(upper_low, pair + i, 0);
      // For widths 8 and 4 the upper half of the packed result is not stored, so `low` merely
      // fills the place.
      const __m128i high = kWidth == 16 ? next_samples(upper_high, pair + i, 8) : low;
      StoreLow<kWidth>(dst, _mm_packus_epi16(low, high));
    }
  }
}

template <int kWidth>
void Copy(SourceRows source, int rows, uint8_t* dst, ptrdiff_t stride) {
  for (int row = 0; row < rows; row += 2, dst += 2 * stride) {
    StoreLow<kWidth>(dst, LoadLow<kWidth>(source[row]));
    StoreLow<kWidth>(dst + stride, LoadLow<kWidth>(source[row + 1]));
  }
}

// Copies of the source rows of a block that reaches over the left or the right edge.
class EdgeWindows {
 public:
  // Takes every flag but kLeft as the right edge, so it must be called only for blocks that cross
  // an edge. The result points into this object.
  SourceRows Fill(const ChromaBlock& block) {
    const ChromaColumnFlags flags = block.Window();
    const uint8_t* base_column = block.plane + flags.baseColumn * kColumnBytes;
    for (int row = 0; row <= block.rows; ++row) {
      const __m128i column = Load(base_column + block.rowOffsets[row]);
      // A Cb/Cr pair is one 16-bit lane: the first shuffle spreads it over four lanes, the second
      // over all eight.
      const __m128i first_pair = _mm_shuffle_epi32(_mm_shufflelo_epi16(column, 0x00), 0x00);
      const __m128i last_pair = _mm_shuffle_epi32(_mm_shufflehi_epi16(column, 0xFF), 0xFF);
      const bool left = flags.edge == ChromaColumnFlags::kLeft;
      Store(windows_ + kOffsets[row], left ? first_pair : column);
      Store(windows_ + kOffsets[row] + kColumnBytes, left ? column : last_pair);
    }
    return {windows_ + block.OffsetInWindow(), kOffsets};
  }

 private:
  static constexpr int32_t kOffsets[kMaxSourceRows] = {0, 32, 64, 96, 128, 160, 192, 224, 256};

  alignas(kWindowBytes) uint8_t windows_[kMaxSourceRows * kWindowBytes];
};

}  // namespace

void PredictChromaSSE2(const BlockRect& rect, const PictureBuffer& reference, int fx, int fy,
                       uint8_t* dst, ptrdiff_t stride) {
  const ChromaBlock block(rect, reference);
  const bool whole_samples = (fx | fy) == 0;
  // One past the last byte read in a row. With a padded width of 64, a block of 8 bytes at 56 ends
  // at 64 for whole samples and is read directly; with a fraction it ends at 66 and needs the
  // windows.
  const int end = block.firstByte + rect.width + (whole_samples ? 0 : 2);
  SourceRows source = {block.plane + block.firstByte, block.rowOffsets};
  // Declared out here because `source` may point into it until the kernel returns.
  EdgeWindows windows;
  if (block.firstByte < 0 || end > reference.paddedWidth) [[unlikely]] {
    source = windows.Fill(block);
  }
  WithBlockWidth(rect.width, [&](auto width) {
    if (whole_samples) {
      Copy<width>(source, block.rows, dst, stride);
    } else {
      Interpolate<width>(source, block.rows, fx, fy, dst, stride);
    }
  });
}

}  // namespace jvt
