/*
 * Derives the direct motion of one quadrant's four 4x4 blocks and measures the SAD of predicting
 * the quadrant with it. Where the four blocks move alike, one 8x8 measurement replaces four small
 * ones.
 */
#include "encoder/motion/direct_quadrant.h"

#include <algorithm>

#include "encoder/motion/block_matcher.h"

namespace jvt {

std::array<MotionRecord, 4> DeriveDirectMotion(const MbContext& mb, const DirectPrediction& direct,
                                               int quadrant) {
  const int first_block = 4 * quadrant;
  std::array<MotionRecord, 4> motion;
  motion.fill(direct.DeriveDirectBlockMotion(first_block));
  // With inference the loop does not run, and all four keep the motion of the first block. Without
  // it, quadrant 2 for example derives blocks 8 to 11 one by one.
  for (int i = 1; i < 4 && !mb.direct_8x8_inference_flag; ++i) {
    motion[i] = direct.DeriveDirectBlockMotion(first_block + i);
  }
  return motion;
}

DirectQuadrant DeriveDirectQuadrant(const EncoderMbContext& mb, const DirectPrediction& direct,
                                    int quadrant) {
  DirectQuadrant result;
  result.motion = DeriveDirectMotion(mb, direct, quadrant);
  const MotionRecord& first = result.motion[0];
  const bool alike = std::all_of(result.motion.begin() + 1, result.motion.end(),
                                 [&first](const MotionRecord& motion) {
                                   // Both lists' vectors and reference indices must match, or a
                                   // single 8x8 prediction would read other samples than the four
                                   // blocks do.
                                   return motion.mv == first.mv && motion.refIdx == first.refIdx;
                                 });
  if (alike) {
    result.sad = PartitionSad(mb, LayoutOf(PartitionShape::kAll8x8).rect[quadrant], first);
    return result;
  }
  const int first_block = 4 * quadrant;
  const PartitionLayout& blocks = LayoutOf(PartitionShape::kAll4x4);
  for (int i = 0; i < 4; ++i) {
    result.sad += PartitionSad(mb, blocks.rect[first_block + i], result.motion[i]);
  }
  return result;
}

}  // namespace jvt
