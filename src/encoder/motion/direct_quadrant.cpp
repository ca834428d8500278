#include "encoder/motion/direct_quadrant.h"

#include "encoder/motion/block_matcher.h"

namespace jvt {

DirectQuadrant DeriveDirectQuadrant(const EncoderMbContext& mb, const DirectPrediction& direct,
                                    int quadrant) {
  DirectQuadrant result;
  const int first_block = 4 * quadrant;
  const MotionRecord first = direct.BlockMotion(first_block);
  result.motion.fill(first);
  bool alike = true;
  for (int i = 1; i < 4 && !mb.direct_8x8_inference_flag; ++i) {
    result.motion[i] = direct.BlockMotion(first_block + i);
    alike = alike && result.motion[i].mv == first.mv && result.motion[i].refIdx == first.refIdx;
  }
  if (alike) {
    result.sad = PartitionSad(mb, LayoutOf(PartitionShape::kAll8x8).rect[quadrant], first);
    return result;
  }
  const PartitionLayout& blocks = LayoutOf(PartitionShape::kAll4x4);
  for (int i = 0; i < 4; ++i) {
    result.sad += PartitionSad(mb, blocks.rect[first_block + i], result.motion[i]);
  }
  return result;
}

}  // namespace jvt
