// The command `jvt encode`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jvt::tool {

enum class EncodeUsage { kSingle, kMulti, kConference, kBroadcast, kCapture };

inline constexpr int kMaxBitRate = 2'000'000'000;
inline constexpr int kMaxQuality = 1023;

struct EncodeOptions {
  std::string input;   // See Y4mReader.
  std::string output;  // H.264 Annex B.
  EncodeUsage usage = EncodeUsage::kSingle;
  int quality = 767;
  std::optional<int> bFrames;
  // 0: not given.
  int bitRate = 0;
  int keyInterval = 0;
  int peakRate = 0;
  float bufferSeconds = 0;
};

// Codes every frame and ends with a line of figures on standard error, or throws Failure.
void Encode(const EncodeOptions& options);

}  // namespace jvt::tool
