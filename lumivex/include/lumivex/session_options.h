// The options of a compression session (class kSessionOptionsClass), each with its value's type.
#pragma once

#include <cstdint>

#include "lumivex/types.h"

namespace lumivex {

template <typename Value>
struct SessionOption {
  Code id;
};

// What a channel carries, and for how long its buffer plays.
struct DataRateLimits {
  uint32_t bytesPerSecond;
  float seconds;
};

namespace option {

inline constexpr SessionOption<uint32_t> kQuality{FourCC("qual")};  // 0..1023.
inline constexpr SessionOption<Fixed> kExpectedFrameRate{FourCC("fran")};
inline constexpr SessionOption<uint32_t> kAverageBytesPerSecond{FourCC("aver")};
inline constexpr SessionOption<DataRateLimits> kDataRateLimits{FourCC("hard")};
inline constexpr SessionOption<uint8_t> kAllowFrameReordering{FourCC("b ok")};
inline constexpr SessionOption<uint32_t> kMultiPass{FourCC("imps")};
inline constexpr SessionOption<uint64_t> kFrameCount{FourCC("frco")};
inline constexpr SessionOption<uint32_t> kMaxKeyFrameInterval{FourCC("kyfr")};
inline constexpr SessionOption<uint32_t> kMaxPartialSyncFrameInterval{FourCC("psfr")};
// A flag of one to four bytes.
inline constexpr SessionOption<uint32_t> kAllowTemporalCompression{FourCC("p ok")};

}  // namespace option
}  // namespace lumivex
