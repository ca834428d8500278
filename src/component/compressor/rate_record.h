// What the host says about one source frame, as the encoder wants to hear it.
#pragma once

#include <cstdint>

#include "component/compressor/comp_glob.h"

namespace jvt {

// In units of 1 / timeScale seconds.
struct SourceTiming {
  int64_t displayTime = 0;
  int64_t displayDuration = 0;
  int32_t timeScale = 0;
};

// Frames per second: from the frame's duration, or else from its place in the pass and in time, or
// else the expected rate.
float FrameRateOf(const SourceTiming& timing, uint32_t display_index, double expected_frame_rate);

// Also keeps the bit rate and the whole frames per second in the settings.
rateParams MakeRateRecord(CompGlob& glob, lumivex::SourceFrame* frame, float frame_rate);

}  // namespace jvt
