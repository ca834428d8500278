#include "jvt/encode_settings.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "common/failure.h"
#include "component/compressor/buffer_limits.h"
#include "component/compressor/client_interface.h"
#include "jvt/plug_in.h"

namespace jvt::tool {
namespace {

namespace option = lumivex::option;

ClientUsage ClientUsageOf(EncodeUsage usage) {
  switch (usage) {
    case EncodeUsage::kConference:
      return ClientUsage::kPalaver;
    case EncodeUsage::kBroadcast:
      return ClientUsage::kAirstage;
    case EncodeUsage::kCapture:
      return ClientUsage::kCapture;
    default:
      return ClientUsage::kDefaultSinglePass;
  }
}

// The conferencing preset knows no fixed quality, so the quality picks its rate. As with the other
// presets' QPs, about 220 points of quality double the bits.
int ConferenceRateFor(int quality, const ClipFormat& format) {
  constexpr double kBitsPerPixelAtBest = 0.6;
  const double bits_per_pixel = kBitsPerPixelAtBest * std::exp2((quality - kMaxQuality) / 220.0);
  const double rate = bits_per_pixel * format.LumaBytes() * format.rate.PerSecond();
  return static_cast<int>(std::clamp<double>(rate, 1, kMaxBitRate));
}

// 0 for a fixed quality.
int BitRateOf(const EncodeOptions& options, const ClipFormat& format) {
  if (options.usage == EncodeUsage::kCapture) return 0;
  if (options.usage != EncodeUsage::kConference || options.bitRate != 0) return options.bitRate;
  return ConferenceRateFor(options.quality, format);
}

// The host counts whole bytes, and 0 would say "not given".
uint32_t BytesPerSecond(int bit_rate) { return (bit_rate + 7) / 8; }

// Only limits that the run keeps: the compressor states any that it is given in the stream, and
// zeros say "not given".
lumivex::DataRateLimits DataRateLimitsOf(const EncodeOptions& options) {
  if (!ControlsBuffer(options)) return {0, 0};
  return {BytesPerSecond(options.peakRate), options.bufferSeconds};
}

}  // namespace

void Configure(const EncodeOptions& options, const ClipFormat& format,
               lumivex::CompressionSequence& sequence) {
  const auto check = [](lumivex::Status status) { Require(status, "set up the compressor"); };
  check(sequence.SetProperty(kH264PropertyClass, kClientUsageId,
                             static_cast<uint32_t>(ClientUsageOf(options.usage))));
  check(sequence.SetOption(option::kMultiPass, options.usage == EncodeUsage::kMulti));
  check(sequence.SetOption(option::kExpectedFrameRate,
                           lumivex::Lumivex::DoubleToFixed(format.rate.PerSecond())));
  check(sequence.SetOption(option::kQuality, options.quality));
  check(sequence.SetOption(option::kAverageBytesPerSecond,
                           BytesPerSecond(BitRateOf(options, format))));
  check(sequence.SetOption(option::kMaxKeyFrameInterval, options.keyInterval));
  check(sequence.SetOption(option::kDataRateLimits, DataRateLimitsOf(options)));
  if (options.bFrames) {
    check(sequence.SetOption(option::kAllowFrameReordering, *options.bFrames > 0));
    check(sequence.SetProperty(kH264PropertyClass, kNonReferenceFramesId, *options.bFrames));
  }
}

void RequireStatableBuffer(const EncodeOptions& options) {
  static_assert(kMaxBitRate <= kMaxPeakRate, "--peak is never too fast to state");
  // Only the limits that Configure hands on are stated.
  if (!ControlsBuffer(options)) return;
  const lumivex::DataRateLimits limits = DataRateLimitsOf(options);
  const BufferLimitFault fault =
      FindUnstatableBuffer(uint64_t{8} * limits.bytesPerSecond, limits.seconds);
  if (fault == BufferLimitFault::kNone) return;
  // --buffer takes no less than 0.001 s, 90 ticks of the HRD's clock, so of the lengths that the
  // stream cannot state only one too long reaches this.
  std::ostringstream reason;
  // To a tenth of a millisecond, below the longest.
  reason << "--buffer is longer than the stream can state: at most " << std::setprecision(7)
         << std::floor(1e4 * kMaxBufferSeconds) / 1e4 << " seconds";
  throw Failure(reason.str());
}

bool ControlsBuffer(const EncodeOptions& options) {
  return options.usage == EncodeUsage::kMulti && options.bitRate != 0 && options.peakRate != 0;
}

std::string UnusedOptions(const EncodeOptions& options) {
  std::string names;
  if (options.usage == EncodeUsage::kCapture && options.bitRate != 0) names += " --bitrate";
  if (options.usage == EncodeUsage::kConference && options.bFrames > 0) names += " --bframes";
  if (!ControlsBuffer(options) && options.peakRate != 0) names += " --peak --buffer";
  return names.erase(0, 1);
}

}  // namespace jvt::tool
