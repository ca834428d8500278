/*
 * Attaches encoder records sized in macroblocks to a frame; resetting dereferences them, so
 * outfitting must come first.
 */
#include "encoder/frame_data.h"

#include "mc/half_sample_cache.h"

namespace jvt {

void OutfitEncoderFrame(Frame& frame) {
  AttachHalfSampleCache(frame);
  frame.encoder =
      MakeAttached<EncoderFrameData>(frame.picture.WidthInMbs(), frame.picture.HeightInMbs());
}

void ResetEncoderFrame(Frame& frame) {
  EncoderFrameData& data = *frame.encoder;
  // Assigns the base part alone, leaving the members sized by the constructor to be reset below.
  static_cast<EncoderFrameWords&>(data) = {};
  data.precompAnalysis.activityScale = 1.0f;
  data.motionField.Reset();
  data.mbMotionResults.valid = false;
}

}  // namespace jvt
