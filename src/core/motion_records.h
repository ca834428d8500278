// The motion of a partition, and the store that keeps a picture's motion for later readers.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/partition_shape.h"
#include "platform/aligned_memory.h"

namespace jvt {

// In quarter luma samples. Sums wrap in 16 bits, as H.264 8.4.1 has them.
struct alignas(4) MotionVector {
  int16_t x = 0;
  int16_t y = 0;

  friend constexpr bool operator==(MotionVector a, MotionVector b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  }
};

constexpr MotionVector MakeMv(int x, int y) {
  return {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}
constexpr MotionVector operator+(MotionVector a, MotionVector b) {
  return MakeMv(a.x + b.x, a.y + b.y);
}
constexpr MotionVector operator-(MotionVector a, MotionVector b) {
  return MakeMv(a.x - b.x, a.y - b.y);
}

inline constexpr int kMaxRefs = 16;

// The reference index of a list that is not used. It stands for H.264's -1, and is larger than
// every real index, so that a plain minimum is the standard's MinPositive.
inline constexpr uint8_t kNoRef = kMaxRefs;

enum class PredMode : uint8_t {
  kNone,  // Of a macroblock that is split into quadrants, as a whole.
  kIntraNxN,
  kIntraOther,  // Intra 16x16 or I_PCM.
  kDirect,
  kList0,
  kList1,
  kBi,
};

constexpr bool IsIntra(PredMode mode) {
  return mode == PredMode::kIntraNxN || mode == PredMode::kIntraOther;
}
constexpr bool UsesList(PredMode mode, int list) {
  return mode == PredMode::kBi || mode == (list == 0 ? PredMode::kList0 : PredMode::kList1);
}

// One partition; the arrays are by reference list. Once its motion is final, a list that it does
// not use has kNoRef, a zero vector and picture id 0.
struct alignas(16) MotionRecord {
  std::array<MotionVector, 2> mv{};  // While a macroblock is parsed or written: the differences.
  std::array<uint8_t, 2> refIdx = {kNoRef, kNoRef};
  PartitionShape partitionShape = PartitionShape::kNoMotion;  // In a macroblock's record 0.
  std::array<uint8_t, 2> picId{};                             // Frame::poolId of the references.
  uint8_t mbRecordCount = 0;                                  // In a stored record 0.
  PredMode predMode = PredMode::kNone;
};
static_assert(sizeof(MotionRecord) == 16, "the loop filter compares records as SSE2 registers");

using MbMotionRecords = std::array<MotionRecord, kLumaBlocks>;

// The one of a macroblock's records that covers `block` (in block order).
inline const MotionRecord& RecordOfBlock(const MotionRecord* records, int block) {
  return records[LayoutOf(records[0].partitionShape).recordOfBlock[block]];
}

// Points the sixteen entries of a macroblock in the loop filter's grid, the first at `grid`, at its
// stored records, as `record_of_raster` has them for each block.
inline void PointGridAtRecords(const MotionRecord** grid, int grid_stride,
                               const MotionRecord* stored,
                               const std::array<uint8_t, kLumaBlocks>& record_of_raster) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      grid[row * grid_stride + column] = stored + record_of_raster[4 * row + column];
    }
  }
}

// The records of every macroblock of one picture. Slice jobs store into it at once without a
// lock: each pair of slice contexts shares a buffer, which they fill from opposite ends. A buffer
// holds sixteen records for each macroblock, so the ends cannot meet while every macroblock is
// stored at most once between two rewinds.
class MotionRecordPool {
 public:
  MotionRecordPool() = default;
  MotionRecordPool(const MotionRecordPool&) = delete;
  MotionRecordPool& operator=(const MotionRecordPool&) = delete;

  // Size in luma samples. Throws std::bad_alloc.
  void Init(int width, int height, int slice_context_count);

  // Empties the buffers for a new picture.
  void Rewind();

  const MotionRecord* MbRecords(int mb_addr) const { return mb_records_[mb_addr]; }

  // The default record has no motion; its address alone marks a macroblock as intra.
  const MotionRecord* DefaultRecord() const { return &default_record_; }
  bool IsIntraMb(int mb_addr) const { return mb_records_[mb_addr] == &default_record_; }
  void MarkIntraMb(int mb_addr) { mb_records_[mb_addr] = &default_record_; }

  // Files the 1 to 16 records of a macroblock and returns where they now live. `slot` is the index
  // of the calling slice context. `grid` is the loop filter's: a pointer for each 4x4 block of the
  // picture, in raster order. `point_grid` does what PointGridAtRecords does, and is called only
  // when there are several records.
  template <typename PointGrid>
  const MotionRecord* StoreMbMotionRecords(int mb_x, int mb_y, int slot,
                                           const MotionRecord* records, int count,
                                           const MotionRecord** grid, PointGrid point_grid);
  const MotionRecord* StoreMbMotionRecords(int mb_x, int mb_y, int slot,
                                           const MotionRecord* records, int count,
                                           const MotionRecord** grid) {
    return StoreMbMotionRecords(mb_x, mb_y, slot, records, count, grid, PointGridAtRecords);
  }

 private:
  // One end of a buffer, on a cache line of its own. Even slots grow down, odd slots up.
  struct alignas(kCacheAlignment) BufferEnd {
    MotionRecord* next = nullptr;
  };

  size_t BufferSize() const { return mb_records_.size() * kLumaBlocks; }

  int width_in_mbs_ = 0;
  MotionRecord default_record_;
  std::vector<const MotionRecord*> mb_records_;
  AlignedArray<MotionRecord> buffers_;  // One after the other.
  std::vector<BufferEnd> ends_;         // By slot.
};

template <typename PointGrid>
const MotionRecord* MotionRecordPool::StoreMbMotionRecords(int mb_x, int mb_y, int slot,
                                                           const MotionRecord* records, int count,
                                                           const MotionRecord** grid,
                                                           PointGrid point_grid) {
  MotionRecord*& end = ends_[slot].next;
  MotionRecord* const stored = slot & 1 ? end : end - count;
  end = slot & 1 ? stored + count : stored;
  mb_records_[mb_y * width_in_mbs_ + mb_x] = stored;
  stored[0] = records[0];
  stored[0].mbRecordCount = static_cast<uint8_t>(count);

  const int grid_stride = 4 * width_in_mbs_;
  grid += 4 * (mb_y * grid_stride + mb_x);
  if (count == 1) {
    for (int row = 0; row < 4; ++row) std::fill_n(grid + row * grid_stride, 4, stored);
    return stored;
  }
  for (int i = 1; i < count; ++i) stored[i] = records[i];
  point_grid(grid, grid_stride, stored, LayoutOf(records[0].partitionShape).recordOfRaster);
  return stored;
}

}  // namespace jvt
