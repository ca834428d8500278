// What a client names when it sets up the compressor: properties and frame options of the class
// kH264PropertyClass.
#pragma once

#include <cstdint>

#include "component/property.h"

namespace jvt {

inline constexpr Code kProfileId = FourCC("prof");  // Bit 0 Baseline, bit 1 Main, bit 2 Extended.
inline constexpr Code kClientUsageId = FourCC("usag");
inline constexpr Code kNonReferenceFramesId = FourCC("nrfn");  // B pictures in a row.
// Read only, 16.16: the share of the remaining work that the running pass is.
inline constexpr Code kProgressRatioId = FourCC("rpct");

// A frame option of 16 bits: how many times larger than the average this picture may be.
inline constexpr Code kFrameSizeLimitId = FourCC("lfsz");

inline constexpr int kMaxNonReferenceFrames = 5;

// Any other number counts as the default.
enum class ClientUsage : uint32_t {
  kDefaultSinglePass = 0,
  kPalaver = 1,   // Conferencing.
  kAirstage = 2,  // Live broadcasting.
  kCapture = 4,
};

}  // namespace jvt
