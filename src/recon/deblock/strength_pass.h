// The part of the strength pass that its plain and its SSE2 form share: everything but the
// comparison of motion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/motion_records.h"
#include "recon/deblock/loop_filter.h"

namespace jvt {

// Vectors whose components differ by no more than this many quarter samples count as the same.
constexpr int kMaxSmoothMvDifference = 3;

// `Motion` supplies the comparison:
//   static bool Differs(const MotionRecord& q, const MotionRecord& p);
//   static EdgeStrengths CompareEdge(const MotionRecord* const* q, ptrdiff_t along,
//                                    ptrdiff_t across);
// The second gives Differs(*q[s * along], *q[s * along - across]) for each segment s.
template <typename Motion>
class StrengthPass {
 public:
  StrengthPass(LoopFilterContext& context, const MotionRecordPool& motion_pool)
      : width_(context.widthInMbs),
        grid_(context.mbRecordGrid.data()),
        slices_(context.sliceRecords.data()),
        mbs_(context.mbs.data()),
        masks_(context.codedBlockMasks.data()),
        motion_(motion_pool),
        map_(context.bsMap.get()) {}

  void Run(int first_row, int end_row) const {
    for (int y = first_row; y < end_row; ++y) {
      for (int x = 0; x < width_; ++x) ComputeMb(x, y);
    }
  }

 private:
  static constexpr EdgeDirection kVertical = EdgeDirection::kVertical;
  static constexpr EdgeDirection kHorizontal = EdgeDirection::kHorizontal;

  struct Mb {
    int address;
    DeblockIdc mode;
    const MotionRecord* record;         // The first one.
    uint32_t mask;                      // Of coded blocks.
    const MotionRecord* const* blocks;  // Its top left entry of the grid.
  };

  static constexpr int kMotionStrength = 1;
  static constexpr int kCodedStrength = 2;
  static constexpr int kIntraStrength = 3;

  // bS 2 on the segments that a nibble of the coded-block mask names.
  static constexpr auto kCodedEdge = [] {
    std::array<EdgeStrengths, 16> edges{};
    for (int nibble = 0; nibble < 16; ++nibble) {
      for (int segment = 0; segment < 4; ++segment) {
        if (nibble & (8 >> segment)) edges[nibble] |= kCodedStrength << (8 * segment);
      }
    }
    return edges;
  }();

  static EdgeStrengths Strongest(EdgeStrengths coded, EdgeStrengths moved) {
    return coded | (moved & ~(coded >> 1));
  }

  void ComputeMb(int x, int y) const {
    const int address = y * width_ + x;
    const Mb mb{address, slices_[mbs_[address].mbSliceIndex].disable_deblocking_filter_idc,
                motion_.MbRecords(address), masks_[address],
                grid_ + 16 * ptrdiff_t{y} * width_ + 4 * x};
    MbStrengths& out = map_[address];
    if (mb.mode == DeblockIdc::kOff) {
      out = {{kMbOff}, {}};
      return;
    }
    const bool left = x > 0 && MayCross(mb, address - 1);
    const bool top = y > 0 && MayCross(mb, address - width_);
    if (mb.record == motion_.DefaultRecord()) {
      out = {IntraEdges(left), IntraEdges(top)};
    } else if (mb.mask == 0 && mb.record->mbRecordCount == 1) {
      // Skipped macroblocks come here, and they are most of a picture.
      out = {OnlyOuterEdge<kVertical>(mb, left), OnlyOuterEdge<kHorizontal>(mb, top)};
    } else {
      out = {InterEdges<kVertical>(mb, left), InterEdges<kHorizontal>(mb, top)};
    }
  }

  bool MayCross(const Mb& mb, int neighbour) const {
    return mb.mode != DeblockIdc::kInsideSlice ||
           mbs_[neighbour].mbSliceIndex == mbs_[mb.address].mbSliceIndex;
  }

  static DirectionStrengths IntraEdges(bool outer) {
    constexpr EdgeStrengths kInner = UniformEdge(kIntraStrength);
    return {outer ? UniformEdge(kStrongFilter) : kEdgeOff, kInner, kInner, kInner};
  }

  template <EdgeDirection kDirection>
  [[gnu::always_inline]] DirectionStrengths OnlyOuterEdge(const Mb& mb, bool outer) const {
    return {outer ? OuterEdge<kDirection>(mb) : kEdgeOff | kDirectionOff, kEdgeOff, kEdgeOff,
            kEdgeOff};
  }

  template <EdgeDirection kDirection>
  [[gnu::always_inline]] DirectionStrengths InterEdges(const Mb& mb, bool outer) const {
    // The bits of a four-quadrant shape that split some quadrant across this direction's edges.
    constexpr int kQuadrantSplits = kDirection == kVertical ? 0x55 : 0xAA;
    constexpr auto kUncutShape =
        kDirection == kVertical ? PartitionShape::k16x8 : PartitionShape::k8x16;
    const PartitionShape shape = mb.record->partitionShape;
    const bool halved = mb.record->mbRecordCount > 1 && shape != kUncutShape;
    if (!halved && mb.mask == 0) return OnlyOuterEdge<kDirection>(mb, outer);
    const bool quartered = halved && shape < PartitionShape::k16x16 &&
                           (static_cast<int>(shape) & kQuadrantSplits) != 0;
    return {outer ? OuterEdge<kDirection>(mb) : kEdgeOff, InnerEdge<kDirection>(mb, 1, quartered),
            InnerEdge<kDirection>(mb, 2, halved), InnerEdge<kDirection>(mb, 3, quartered)};
  }

  template <EdgeDirection kDirection>
  [[gnu::always_inline]] EdgeStrengths OuterEdge(const Mb& mb) const {
    const int neighbour = mb.address - (kDirection == kVertical ? 1 : width_);
    const MotionRecord* other = motion_.MbRecords(neighbour);
    if (other == motion_.DefaultRecord()) return UniformEdge(kStrongFilter);
    const EdgeStrengths coded = kCodedEdge[CodedNibble(mb.mask, kDirection, 0) |
                                           CodedNibble(masks_[neighbour], kDirection, 3)];
    if ((mb.record->mbRecordCount | other->mbRecordCount) == 1) {
      return Strongest(coded, UniformEdge(kMotionStrength * Motion::Differs(*mb.record, *other)));
    }
    return WithMotion<kDirection>(mb, 0, coded);
  }

  // `between_partitions` is false when the blocks on both sides share their motion records.
  template <EdgeDirection kDirection>
  [[gnu::always_inline]] EdgeStrengths InnerEdge(const Mb& mb, int edge,
                                                 bool between_partitions) const {
    const EdgeStrengths coded = kCodedEdge[CodedNibble(mb.mask | (mb.mask >> 4), kDirection, edge)];
    return between_partitions ? WithMotion<kDirection>(mb, edge, coded) : coded;
  }

  template <EdgeDirection kDirection>
  [[gnu::always_inline]] EdgeStrengths WithMotion(const Mb& mb, int edge,
                                                  EdgeStrengths coded) const {
    if (coded == UniformEdge(kCodedStrength)) return coded;
    const ptrdiff_t along = kDirection == kVertical ? 4 * width_ : 1;
    const ptrdiff_t across = kDirection == kVertical ? 1 : 4 * width_;
    return Strongest(coded, Motion::CompareEdge(mb.blocks + edge * across, along, across));
  }

  // Copies of the context's pointers: the compiler can keep these in registers.
  int width_;
  const MotionRecord* const* grid_;
  const SliceDeblockRecord* slices_;
  const MbDeblockRecord* mbs_;
  const uint32_t* masks_;
  const MotionRecordPool& motion_;
  MbStrengths* map_;
};

}  // namespace jvt
