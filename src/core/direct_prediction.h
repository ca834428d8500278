// The motion of B_Skip and direct partitions (H.264 8.4.1.2), for the decoder and the encoder
// alike.
#pragma once

#include <cstdint>
#include <optional>

#include "core/mb_context.h"

namespace jvt {

// DistScaleFactor (H.264 8.4.1.2.3): where `current` lies between `first` (0) and `second` (256) in
// display order. None if that distance is meaningless: `first` is long-term, or the two coincide.
std::optional<int> DistScaleFactor(const PixInfo& current, const PixInfo& first,
                                   const PixInfo& second);

// Spatial or temporal direct prediction of the current macroblock, as the slice chooses. It is made
// once for a macroblock and changes nothing in the context, whose lists both have an entry 0.
class DirectPrediction {
 public:
  explicit DirectPrediction(const MbContext& context);

  // The final motion of the direct partition that begins at `block` (in block order): vectors,
  // reference indices, picture ids and mode. Its partitionShape is left for the caller to set.
  MotionRecord DeriveDirectBlockMotion(int block) const;

  // Writes the final motion of a B_Skip or B_Direct_16x16 macroblock, shape included, and returns
  // the number of records: 1 if all blocks move alike, else 4 with inference and 16 without.
  int DeriveMb(MotionRecord* records) const;

 private:
  // What a co-located block offers: its list-0 motion if it has any, else its list-1 motion.
  struct ColocatedMotion {
    MotionVector mv;
    uint8_t refIdx;  // kNoRef in an intra macroblock.
    uint8_t picId;
  };

  void DeriveSpatialDirectRefs();
  ColocatedMotion GetColocatedMotion(int block) const;
  MotionRecord DeriveSpatialDirectBlock(int block) const;
  MotionRecord ScaleTemporalDirect(int block) const;
  int MapColToList0(const ColocatedMotion& colocated) const;

  const MbContext& context_;
  const Frame& colocated_frame_;
  MotionRecord spatial_;  // The motion of every block whose co-located block moves.
  // The co-located macroblock's records. Null where they cannot change the outcome, which spares
  // most spatially predicted macroblocks a cache miss.
  const MotionRecord* colocated_records_ = nullptr;
};

}  // namespace jvt
