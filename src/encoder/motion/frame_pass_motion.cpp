/*
 * Takes over the 16x16 motion that the full frame pass stored for this macroblock instead of
 * searching, so that pass must have run first.
 */
#include "encoder/motion/frame_pass_motion.h"

#include "encoder/motion/mv_limits.h"

namespace jvt {

uint32_t ApplyFramePassMotion(EncoderMbContext& mb, PartitionCosts& costs) {
  SetMbPrediction(mb.direct_8x8_inference_flag, *mb.typeInfo, *mb.predInfo);
  // Set before the early returns, so that costs[0] and the returned value agree on failure too.
  costs[0] = kNoCost;
  const MbMotionResults& results = mb.FrameData().mbMotionResults;
  if (!results.valid) return kNoCost;
  const MbMotionResult& result = results.mbs[mb.mbAddr];
  for (int list = 0; list < 2; ++list) {
    if (UsesList(mb.predInfo->predKind, list) && result.refIdx[list] == kNoRef) return kNoCost;
  }
  // The pass keeps to the level's range, but knows nothing of sub-frames.
  const MvLimits limits = MvLimits().For(mb);
  StoreCodedPartition(mb, 0, {limits.ClampWhole(result.mv[0]), result.mv[1]}, result.refIdx);
  costs[0] = result.cost;
  return result.cost;
}

}  // namespace jvt
