// What the encoder keeps with each of its frames, beyond the records that it shares with the
// decoder.
#pragma once

#include <cstdint>

#include "core/frame.h"
#include "encoder/motion/mb_motion_results.h"
#include "encoder/motion/motion_field.h"
#include "encoder/precomp_analysis.h"

namespace jvt {

// The values that describe one picture; a new picture starts from these defaults.
struct EncoderFrameWords {
  // From the caller, with the source picture.
  uint32_t displayIndex = 0;
  int32_t displayDuration = 0;
  int32_t displayTime = 0;
  bool forceKeyFrame = false;
  uint32_t bitsPerSec = 0;
  float framesPerSec = 0;

  // From the look-ahead. The picture's type is in its PixInfo.
  bool sceneChangeFlag = false;  // Predicting it costs more than its own texture.
  bool sceneCutFlag = false;     // It hardly correlates with the picture before.
  float sceneCorrelation = 0;
  uint32_t framesSinceIdr = 0;
  bool bTreatment = false;  // A reference picture that stands where a B picture would.

  // From the core: the caller's flags since the last P picture. Any flag codes a P picture intra.
  uint32_t frameFlags = 0;

  // From rate control.
  bool isSkipped = false;  // Every macroblock is to be skipped.
  int bitAllocQpIndex = 0;
};

struct EncoderFrameData : EncoderFrameWords {
  EncoderFrameData(int width_in_mbs, int height_in_mbs)
      : precompAnalysis(width_in_mbs, height_in_mbs),
        motionField(width_in_mbs, height_in_mbs),
        mbMotionResults(width_in_mbs, height_in_mbs) {}

  PrecompAnalysis precompAnalysis;
  MotionField motionField;
  MbMotionResults mbMotionResults;
};

// The outfitter of the encoder's frame pool: attaches the half-sample cache and the record above.
void OutfitEncoderFrame(Frame& frame);

// Forgets the last picture of a frame that has come from the pool. What is coded must not depend
// on which frame the pool happened to hand out.
void ResetEncoderFrame(Frame& frame);

// Whether bits weigh in this picture as they do in a B picture.
inline bool TreatedAsB(const Frame& frame) {
  return frame.pixInfo.sliceType == SliceType::kB || frame.encoder->bTreatment;
}

}  // namespace jvt
