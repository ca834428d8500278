#include "component/compressor/settings.h"

#include <optional>

#include "platform/diagnostics.h"

namespace jvt {
namespace {

using lumivex::SessionOption;
using lumivex::SessionOptions;
namespace option = lumivex::option;

template <typename Value>
std::optional<Value> ReadOption(SessionOptions* options, SessionOption<Value> which) {
  Value value{};
  const Result read = Host::HubSessionOptionsGetProperty(options, lumivex::kSessionOptionsClass,
                                                         which.id, sizeof value, &value, nullptr);
  return Failed(read) ? std::nullopt : std::optional(value);
}

void TakeAndPrint(const char* name, std::optional<uint32_t> value, uint32_t& setting) {
  if (!value) return;
  setting = *value;
  Diagnose("{GetSettings()}: %s=%3d\n", name, static_cast<int>(setting));
}

void ReadRates(SessionOptions* options, CompSettings& settings) {
  settings.quality = ReadOption(options, option::kQuality).value_or(settings.quality);
  if (const auto rate = ReadOption(options, option::kExpectedFrameRate)) {
    settings.expectedFrameRate = Host::FixedToDouble(*rate);
    Diagnose("{GetSettings()}: glob->expectedFrameRate=%3f\n", settings.expectedFrameRate);
  }
  if (ReadTargetBitRate(options, settings)) {
    Diagnose("{GetSettings()}: glob->targetBitsPerSec=%3f\n",
             static_cast<double>(settings.targetBitsPerSec));
  }
  settings.dataRateLimits =
      ReadOption(options, option::kDataRateLimits).value_or(settings.dataRateLimits);
}

// Multi-pass work needs the exact number of frames, so it counts them itself. Each session decides
// afresh: an option that is not set means a single pass, whatever an earlier session or a restored
// blob left.
void ReadPassesAndLength(SessionOptions* options, CompSettings& settings) {
  settings.isMultiPass = ReadOption(options, option::kMultiPass).value_or(0) != 0 ? 1 : 0;
  if (settings.isMultiPass) return;
  if (const auto count = ReadOption(options, option::kFrameCount)) {
    if (*count != 0) settings.numberOfFramesToEncode = static_cast<uint32_t>(*count);
    Diagnose("{GetSettings()}: glob->numberOfFramesToEncode=%3f\n",
             static_cast<double>(settings.numberOfFramesToEncode));
  }
}

void ReadKeyFrames(SessionOptions* options, CompSettings& settings) {
  TakeAndPrint("glob->maxKeyFrameInterval", ReadOption(options, option::kMaxKeyFrameInterval),
               settings.maxKeyFrameInterval);
  TakeAndPrint("glob->maxPartialSyncFrameInterval",
               ReadOption(options, option::kMaxPartialSyncFrameInterval),
               settings.maxPartialSyncFrameInterval);
  if (const auto allow = ReadOption(options, option::kAllowTemporalCompression)) {
    TakeAndPrint("allowTemporalCompression", *allow & 0xFF, settings.allowTemporalCompression);
  }
  if (settings.maxKeyFrameInterval == 0 && !settings.allowTemporalCompression) {
    settings.maxKeyFrameInterval = 1;
  }
}

}  // namespace

bool ReadTargetBitRate(SessionOptions* options, CompSettings& settings) {
  const auto bytes_per_second = ReadOption(options, option::kAverageBytesPerSecond);
  if (bytes_per_second) settings.targetBitsPerSec = *bytes_per_second * 8;
  return bytes_per_second.has_value();
}

void GetSettings(SessionOptions* options, CompSettings& settings) {
  ReadRates(options, settings);
  TakeAndPrint("allowFrameReordering", ReadOption(options, option::kAllowFrameReordering),
               settings.allowFrameReordering);
  ReadPassesAndLength(options, settings);
  ReadKeyFrames(options, settings);
}

}  // namespace jvt
