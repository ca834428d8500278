/*
 * Forms the block-matching sums one sample at a time, each prediction sample being the rounded
 * average of a view's two sources. Groups are measured in strips: column sums over a strip are
 * added up into its square blocks. The larger partitions are then summed from those blocks, not
 * from samples.
 */
#include "encoder/motion/sad_kernels.h"

#include <cstdlib>
#include <numeric>

namespace jvt {
namespace {

constexpr int Average(int a, int b) { return (a + b + 1) >> 1; }

// Where both pointers of the view are the same, this yields the sample itself: (2s + 1) >> 1 is s.
int SampleOf(const LumaView& view, int x, int y) {
  return Average(view.a[y * view.stride + x], view.b[y * view.stride + x]);
}

// The SAD of each column over `kRows` rows from `top` on.
template <int kRows>
std::array<uint16_t, kMbSize> ColumnSads(const uint8_t* source, const LumaView& view, int top) {
  // Sixteen rows add up to at most 16 * 255 = 4080 in a column.
  std::array<uint16_t, kMbSize> sums{};
  for (int y = top; y < top + kRows; ++y) {
    for (int x = 0; x < kMbSize; ++x) {
      sums[x] += std::abs(source[y * kMbSize + x] - SampleOf(view, x, y));
    }
  }
  return sums;
}

// Measures the square blocks of one size, and from them the larger partitions.
template <int kSide>
void MeasureGroup(const uint8_t* source, const LumaView* predictions, SadGroup& group) {
  for (int lane = 0; lane < kGroupSize; ++lane) {
    // Predictions from the count on are not read, but the first must exist.
    const LumaView& view = predictions[lane < group.count ? lane : 0];
    for (uint8_t y = 0; y < kMbSize; y += kSide) {
      const auto columns = ColumnSads<kSide>(source, view, y);
      for (uint8_t x = 0; x < kMbSize; x += kSide) {
        group.sad[PartitionRow({x, y, kSide, kSide})][lane] =
            std::accumulate(columns.begin() + x, columns.begin() + x + kSide, 0);
      }
    }
  }
  group.detail = kSide == 4 ? SadDetail::kAllPartitions : SadDetail::kLargePartitions;
  // Even the 16x16 row fits its 16 bits: 256 * 255 = 65280.
  SumPartitionSads(group.detail, [&sad = group.sad](int sum, int a, int b) {
    for (int lane = 0; lane < kGroupSize; ++lane) sad[sum][lane] = sad[a][lane] + sad[b][lane];
  });
}

}  // namespace

uint32_t Sad16x16(const uint8_t* source, const LumaView& prediction) {
  const auto columns = ColumnSads<kMbSize>(source, prediction, 0);
  return std::accumulate(columns.begin(), columns.end(), 0u);
}

uint32_t SadBiBlock(const uint8_t* source, const LumaView& first, const LumaView& second, int width,
                    int height) {
  uint32_t sum = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rounding up happens twice, so this is not the plain mean of four samples: the pairs 1, 2
      // and 2, 3 give 2 and 3, then 3, where the mean is 2.
      const int predicted = Average(SampleOf(first, x, y), SampleOf(second, x, y));
      sum += std::abs(source[y * kMbSize + x] - predicted);
    }
  }
  return sum;
}

void Sad8x8Quads(const uint8_t* source, const LumaView* predictions, SadGroup& group) {
  MeasureGroup<8>(source, predictions, group);
}

void Sad4x4x16(const uint8_t* source, const LumaView* predictions, SadGroup& group) {
  MeasureGroup<4>(source, predictions, group);
}

}  // namespace jvt
