/*
 * Builds the encoder's parameters in layers, of which the later ones win. SetCompParameters copies
 * profile, colour and intervals, lets the preferences change the settings, and then branches to
 * multi-pass or to the preset of the usage. Each preset first applies an option string made from
 * picture size and bit rate, and then lays the host's frame rate, bit rate or quality over it. The
 * multi-pass buffer step comes last, since it relies on the frame rate and the target that the
 * steps before it have settled.
 */
#include "component/compressor/presets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "component/compressor/buffer_limits.h"
#include "component/compressor/option_string.h"
#include "component/compressor/preferences.h"
#include "control/rate_math.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// Each class reaches up to the size that names it. The portrait classes are columns of stacked
// conference pictures.
enum class SizeClass {
  k80x60 = 1,
  kQcif,
  kCif,
  kVga,
  k720p,
  kLarger,
  kPortrait80,
  kPortrait160,
  kPortrait320,
};

SizeClass PictureSizeClass(const compParams& params) {
  const int width = params.width, height = params.height;
  const auto is_stack = [&](int stack_width, int two, int three, int four) {
    return width == stack_width && (height == two || height == three || height == four);
  };
  // Stacks are matched by exact size before the area is looked at: 80x192 has 15360 pixels, far
  // more than 80x60, yet belongs to kPortrait80.
  if (is_stack(80, 128, 192, 256)) return SizeClass::kPortrait80;
  if (is_stack(160, 256, 384, 512)) return SizeClass::kPortrait160;
  if (is_stack(320, 480, 720, 960)) return SizeClass::kPortrait320;
  const int64_t area = params.Area();
  if (area <= 80 * 60) return SizeClass::k80x60;
  if (area <= kAreaQcif) return SizeClass::kQcif;
  if (area <= kAreaCif) return SizeClass::kCif;
  if (area <= kAreaVga) return SizeClass::kVga;
  return area <= kArea720p ? SizeClass::k720p : SizeClass::kLarger;
}

const char* DefaultBitRateOption(const compParams& params) {
  switch (PictureSizeClass(params)) {
    case SizeClass::kCif:
    case SizeClass::kPortrait160:
      return "-20 500000  ";
    case SizeClass::kVga:
    case SizeClass::kPortrait320:
      return "-20 1500000 ";
    case SizeClass::k720p:
      return "-20 6000000 ";
    case SizeClass::kLarger:
      return "-20 8000000 ";
    // The small classes k80x60, kQcif and kPortrait80 end up here.
    default:
      return "-20 200000  ";
  }
}

const char* PalaverBitRateOption(const compParams& params) {
  const SizeClass size = PictureSizeClass(params);
  if (size == SizeClass::kVga) return "-20 1500000 ";
  // All classes other than these two get 800000, the larger ones included.
  return size == SizeClass::kPortrait320 ? "-20 1500000  " : "-20 800000  ";
}

Result ApplyPreset(const char* keys, const char* bit_rate_option, compParams& params) {
  // Two numbers of 11 characters each and the longest option texts make 49 characters, so nothing
  // is cut off. A longer key text has to stay within the 64 bytes.
  char options[64];
  std::snprintf(options, sizeof options, " %d %d %s %s", params.width, params.height, keys,
                bit_rate_option);
  return ApplyOptionString(options, params);
}

void ApplyColorInfo(const CompSettings& settings, compParams& params) {
  // CheckStatableBuffer looks at this flag later, so colour information from the host also makes
  // the buffer limits subject to its test.
  params.writeVuiAndHrd = true;
  params.video_full_range_flag = settings.videoFullRange != 0;
  params.colour_primaries = settings.colorPrimaries;
  params.transfer_characteristics = settings.transferFunction;
  params.matrix_coefficients = settings.colorMatrix;
  params.aspect_ratio_idc = settings.pixelAspectRatio;
  params.video_format = settings.videoFormat;
}

void ApplyFrameCount(const CompSettings& settings, compParams& params) {
  // Read as signed, a count of 0 or of 2^31 and more counts as unknown, and the frame counts in
  // `params` stay as they are.
  const auto count = static_cast<int32_t>(settings.numberOfFramesToEncode);
  if (count <= 0) return;
  params.numFrmsToCode = count;
  params.numberOfFramesToEncode = count;
}

// Without reordering the count is 0 and the settings stay untouched. Otherwise a count of 0 or
// less becomes 1 in the settings too, while the upper cap applies to `params` alone, so the
// settings may hold the larger wish.
void SetNumberOfNonReferenceFramesFromHub(CompSettings& settings, compParams& params) {
  if (!settings.allowFrameReordering) {
    params.num_non_ref_frames = 0;
    return;
  }
  if (static_cast<int32_t>(settings.numNonReferenceFrames) <= 0) settings.numNonReferenceFrames = 1;
  const auto wanted = static_cast<int32_t>(settings.numNonReferenceFrames);
  if (wanted > kMaxNonReferenceFrames) {
    Diagnose(
        "{SetNumberOfNonReferenceFramesFromHub} capping compParamsPtr->num_non_ref_frames=%d to "
        "%d\n",
        wanted, kMaxNonReferenceFrames);
  }
  params.num_non_ref_frames = std::min(wanted, kMaxNonReferenceFrames);
}

// The key frames and the B pictures. A key-frame interval of the host's is kept exactly.
void ApplyFramePattern(CompSettings& settings, compParams& params) {
  if (settings.maxKeyFrameInterval != 0) {
    // SetCompParameters has stored this interval already, but the option string has been applied
    // since. Storing it again makes the host's value final.
    params.idrIntervalInFrames = settings.maxKeyFrameInterval;
    params.maxShiftOfIdrAndI = 0;
  }
  SetNumberOfNonReferenceFramesFromHub(settings, params);
}

void ApplyFrameRate(const CompSettings& settings, compParams& params) {
  // An unknown frame rate leaves the one already in `params`.
  if (settings.expectedFrameRate > 0) params.initialFramesPerSec = settings.expectedFrameRate;
}

void ChooseRateControl(compParams& params) {
  // Rate control needs both rates. The cast makes a bit rate of 2^31 or more negative, so it
  // counts as none.
  const bool has_rates =
      static_cast<int32_t>(params.initialBitsPerSec) > 0 && params.initialFramesPerSec > 0;
  params.rcType = has_rates ? kRcPictureLevel : 0;
}

void ApplyQuality(const CompSettings& settings, compParams& params) {
  // With rate control off, the QPs derived from the quality decide the result.
  params.rcType = 0;
  params.spatialQuality = static_cast<int32_t>(settings.quality);
  params.SetAllQps(ConvertSpatialQualityToQp(params.spatialQuality));
}

void ApplyRateOrQuality(const CompSettings& settings, compParams& params) {
  // The frame rate goes in first, because ChooseRateControl tests it.
  ApplyFrameRate(settings, params);
  params.initialBitsPerSec = settings.targetBitsPerSec;
  // A target of 0 means that the host asks for a quality instead of a rate.
  if (settings.targetBitsPerSec == 0) return ApplyQuality(settings, params);
  ChooseRateControl(params);
  // If no frame rate is known, rcType is 0 here and this middle QP is what remains in force.
  params.SetAllQps(kQpAtMiddleQuality);
}

Result SetCompParametersForSinglePass(CompSettings& settings, compParams& params) {
  JVT_TRY(ApplyPreset("-74 -101 s", DefaultBitRateOption(params), params));
  ApplyFrameCount(settings, params);
  ApplyFramePattern(settings, params);
  ApplyRateOrQuality(settings, params);
  // Runs after ApplyFramePattern, which may still change the key-frame interval.
  SetRCWindowFromKeyFrameIntervals(params);
  return Result::kOk;
}

Result SetCompParametersForPalaver(const CompSettings& settings, compParams& params) {
  JVT_TRY(ApplyPreset("-68 -101 i", PalaverBitRateOption(params), params));
  ApplyFrameRate(settings, params);
  // Unlike ApplyRateOrQuality, a target of 0 does not switch to quality here; the bit rate in
  // `params` stands. This preset also skips ApplyFramePattern.
  if (settings.targetBitsPerSec != 0) params.initialBitsPerSec = settings.targetBitsPerSec;
  ChooseRateControl(params);
  // These go with the slice lists that MakeRateRecord fills in for this usage.
  params.useReceivedSlices = params.useSkippedSlices = true;
  return Result::kOk;
}

Result SetCompParametersForAirstage(CompSettings& settings, compParams& params) {
  JVT_TRY(ApplyPreset("-68 -101 b", DefaultBitRateOption(params), params));
  ApplyFramePattern(settings, params);
  ApplyRateOrQuality(settings, params);
  SetRCWindowFromIdrInterval(params);
  return Result::kOk;
}

Result SetCompParametersForCapture(CompSettings& settings, compParams& params) {
  JVT_TRY(ApplyPreset("-68 -101 c", "-20 0  ", params));
  // The target bit rate plays no part in this preset: the quality sets the QPs even when a rate is
  // given.
  ApplyQuality(settings, params);
  ApplyFramePattern(settings, params);
  return Result::kOk;
}

// The average must fit the channel; and a channel of less than half a bit per pixel needs headroom.
uint32_t TargetWithinPeak(uint32_t target, uint32_t peak, const compParams& params) {
  if (peak < target) {
    Diagnose(
        "{SetCompParametersForMultiPass_BufferParamsFromUI} target bit rate (%u bps) is larger "
        "than "
        "peak bit rate (%u bps) - change target bit rate to %u bps\n",
        target, peak, peak);
    target = peak;
  }
  // Up to three quarters of the peak there is headroom enough: with a peak of 2000000, a target of
  // 1500000 returns unchanged. So does a target of 0, which stands for quality. The product is
  // taken in 64 bits because three times the peak can exceed 32.
  if (target <= uint64_t{3} * peak / 4) return target;
  // For 1280x720 at 30 frames per second this is 921600 * 0.5 * 30 = 13824000. A peak of 10000000
  // is below that, so a target of 9000000 drops to 6750000.
  const uint32_t min_peak_rate = TruncateToInt(params.Area() * 0.5 * params.initialFramesPerSec);
  Diagnose("{SetCompParametersForMultiPass_BufferParamsFromUI} peakRate = %u, minPeakRate = %u\n",
           peak, min_peak_rate);
  if (peak > min_peak_rate) return target;
  target = uint64_t{3} * target / 4;
  Diagnose(
      "{SetCompParametersForMultiPass_BufferParamsFromUI} Lower target bit rate for streaming to "
      "%u\n",
      target);
  return target;
}

// Where the stream carries an HRD, it states the buffer of the limits. Limits that it cannot state
// are refused rather than written as another buffer.
Result CheckStatableBuffer(uint64_t peak, double seconds, const compParams& params) {
  // Without an HRD the stream states no buffer, so any limits pass; the caller then has to clamp
  // them itself.
  if (!params.writeVuiAndHrd) return Result::kOk;
  const BufferLimitFault fault = FindUnstatableBuffer(peak, seconds);
  if (fault == BufferLimitFault::kPeakRate) {
    return Refuse(Result::kParamErr,
                  "{SetCompParametersForMultiPass_BufferParamsFromUI} a peak rate of %llu bit/s is "
                  "more than the encoder takes (at most %llu)\n",
                  static_cast<unsigned long long>(peak),
                  static_cast<unsigned long long>(kMaxPeakRate));
  }
  if (fault == BufferLimitFault::kLength) {
    // Each bound is rounded inwards, so that a buffer of either as printed is stated.
    return Refuse(Result::kParamErr,
                  "{SetCompParametersForMultiPass_BufferParamsFromUI} a buffer of %.8g s is not "
                  "one that the HRD can state: its initial_cpb_removal_delay takes 1 to %u ticks "
                  "of 90 kHz (%.7f to %.4f s)\n",
                  seconds, kMaxInitialCpbRemovalDelay, std::ceil(1e7 * kMinBufferSeconds) / 1e7,
                  std::floor(1e4 * kMaxBufferSeconds) / 1e4);
  }
  return Result::kOk;
}

// In the units of cpb_size_scale, and never more than cpb_size_value_minus1 states; limits that
// the HRD can state never come near that.
uint32_t CpbSizeValue(uint32_t peak, double seconds, uint32_t cpb_size_scale) {
  // Rounds to whole bits before the division into units.
  const double bits = std::trunc(peak * seconds + 0.5);
  // A unit is 2^(4 + scale) bits. With scale 0, a peak of 1000000 and 2 s give 2000000 bits, or
  // 125000 units.
  const double units = std::ldexp(bits, -static_cast<int>(cpb_size_scale + 4));
  // The comparison also fails for NaN, so negative and undefined sizes both become 0 before the
  // cast, which could not represent them.
  return units >= 0 ? static_cast<uint32_t>(std::min<double>(units, kMaxCpbSizeValueMinus1)) : 0;
}

Result SetCompParametersForMultiPass_BufferParamsFromUI(CompSettings& settings,
                                                        compParams& params) {
  // Widened first, since the limit is in bytes: 600000000 bytes per second are 4800000000 bits,
  // more than 32 bits hold.
  const uint64_t asked_peak = uint64_t{8} * settings.dataRateLimits.bytesPerSecond;
  const double seconds = settings.dataRateLimits.seconds;
  // Checked before anything is written, so refused limits leave the buffer parameters and the
  // target as they were.
  JVT_TRY(CheckStatableBuffer(asked_peak, seconds, params));
  // Matters where no HRD is written and CheckStatableBuffer let a larger peak through.
  const uint32_t peak = std::min<uint64_t>(asked_peak, UINT32_MAX);
  params.bufferModel = BufferModel::kVbr;
  params.cpbMaxSustainableTransmissionBandWidthInBitPerSec = peak;
  params.cpbSizeInSecOfPlaybackTime = seconds;
  // The comparison selects only the wording of the message; both cases are handled alike.
  Diagnose("%s", peak == settings.targetBitsPerSec
                     ? "{SetCompParametersForMultiPass_BufferParamsFromUI} buffer control "
                       "parameters via streaming UI:"
                     : "{SetCompParametersForMultiPass} buffer control parameters via CD/DVD UI:");
  Diagnose("peak rate = %ld bits/sec, buffer = %g sec\n", long{peak}, seconds);

  // The lowered target goes into the settings first and is then copied to `params`, so that both
  // hold the same rate.
  settings.targetBitsPerSec = TargetWithinPeak(settings.targetBitsPerSec, peak, params);
  params.initialBitsPerSec = settings.targetBitsPerSec;
  params.cpb_size_value_minus1 = CpbSizeValue(peak, seconds, params.cpb_size_scale);
  // In ticks of the HRD clock: at 90 kHz, half a second gives 45000. A negative length becomes 0.
  params.initial_cpb_removal_delay = std::max(0, TruncateToInt(seconds * kHrdClockHz));
  return Result::kOk;
}

Result SetCompParametersForMultiPass(CompSettings& settings, compParams& params) {
  JVT_TRY(ApplyPreset("-74 -101 m", DefaultBitRateOption(params), params));
  ApplyFrameCount(settings, params);
  ApplyFramePattern(settings, params);
  ApplyRateOrQuality(settings, params);
  // The host's limits take precedence: the buffering preferences are consulted only when there are
  // none. This follows ApplyRateOrQuality because the limits may lower the bit rate it has set.
  if (static_cast<int32_t>(settings.dataRateLimits.bytesPerSecond) > 0) {
    JVT_TRY(SetCompParametersForMultiPass_BufferParamsFromUI(settings, params));
  } else {
    ReadBufferingPreferences(params);
  }
  return Result::kOk;
}

}  // namespace

Result SetCompParameters(CompSettings& settings, compParams& params) {
  if (settings.profile != 0) params.profileBits = settings.profile;
  if (settings.colorInfoSet) ApplyColorInfo(settings, params);
  // Has to precede the copy of maxPartialSyncFrameInterval below, which a preference may just have
  // replaced.
  ReadFramePatternPreferences(settings);
  params.idrIntervalInFrames = settings.maxKeyFrameInterval;
  params.ifrmIntervalInFrames = settings.maxPartialSyncFrameInterval;
  if (settings.isMultiPass) return SetCompParametersForMultiPass(settings, params);

  // Read for single-pass encoding only, since multi-pass has returned by now. The preference
  // overrides a usage set as a property.
  ReadUsagePreference(settings);
  switch (settings.usage) {
    case ClientUsage::kPalaver:
      return SetCompParametersForPalaver(settings, params);
    case ClientUsage::kAirstage:
      return SetCompParametersForAirstage(settings, params);
    case ClientUsage::kCapture:
      return SetCompParametersForCapture(settings, params);
    default:
      return SetCompParametersForSinglePass(settings, params);
  }
}

}  // namespace jvt
