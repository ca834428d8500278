/*
 * Gathers what the encoder needs to know about one frame. MakeRateRecord starts from the library's
 * default record and lays over it the session's bit rate, the frame rate, the reasons for a key
 * frame and the options attached to the frame. It updates the settings on the way, so the bit rate
 * has to be read before it is copied.
 */
#include "component/compressor/rate_record.h"

#include <array>
#include <cmath>

#include "component/frame_options.h"
#include "control/rate_math.h"

namespace jvt {
namespace {

using lumivex::FrameOptions;

// In a conference no picture may be more than twice as large as the average.
constexpr uint16_t kPalaverFrameSizeLimit = 2;

// The bytes that the option filled; 0 if it could not be read.
template <typename Value>
uint32_t ReadFrameOption(FrameOptions* options, Code id, Value& value) {
  uint32_t used = 0;
  const Result read = Host::HubFrameOptionsGetProperty(options, kH264PropertyClass, id,
                                                       sizeof value, &value, &used);
  return Failed(read) ? 0 : used;
}

void ReadSliceFeedback(FrameOptions* options, rateParams& rate) {
  // The option is an array of 16-bit slice numbers, so 6 bytes make 3 entries. A failed read
  // counts as 0 bytes and leaves an empty list.
  rate.nReceivedSlices =
      ReadFrameOption(options, kRefreshedSlicesId, rate.receivedSlices) / sizeof(uint16_t);
  rate.nSkippedSlices =
      ReadFrameOption(options, kSkippedSlicesId, rate.skippedSlices) / sizeof(uint16_t);
}

}  // namespace

float FrameRateOf(const SourceTiming& timing, uint32_t display_index, double expected_frame_rate) {
  const double scale = timing.timeScale;
  // A time scale of 30000 and a duration of 1001 give about 29.97.
  if (scale > 0 && timing.displayDuration > 0) return scale / timing.displayDuration;
  // An average over the pass so far: frame 60 at time 60060, scale 30000, also gives about 29.97.
  // Frame 0 has no time behind it to divide by.
  if (scale > 0 && timing.displayTime > 0 && display_index != 0) {
    return display_index * scale / timing.displayTime;
  }
  return UsableFrameRate(expected_frame_rate);
}

rateParams MakeRateRecord(CompGlob& glob, lumivex::SourceFrame* frame, float frame_rate) {
  CompSettings& settings = glob.settings;
  ReadTargetBitRate(glob.sessionOptions.get(), settings);
  // The settings keep 29 for a rate of 29.97, while the record below gets the exact value.
  settings.expectedFrameRate = std::trunc(frame_rate);

  FrameOptions* options = Host::HubSourceFrameOptions(frame);
  rateParams rate = JVTLibCompDefaultRateParams();
  rate.bitsPerSec = settings.targetBitsPerSec;
  rate.framesPerSec = frame_rate;
  rate.forceKeyFrame = !Host::HubSessionOptionsAllowTemporal(glob.sessionOptions.get()) ||
                       Host::HubFrameOptionsForceKey(options) || !settings.allowTemporalCompression;
  if (settings.usage == ClientUsage::kPalaver) {
    // A key frame refers to no earlier picture, so word of which slices arrived is of no use to
    // it.
    if (!rate.forceKeyFrame) ReadSliceFeedback(options, rate);
    rate.limitFrameSizeInBits = kPalaverFrameSizeLimit;
  }
  // Comes last so that a limit given with the frame replaces the conference default.
  ReadFrameOption(options, kFrameSizeLimitId, rate.limitFrameSizeInBits);
  return rate;
}

}  // namespace jvt
