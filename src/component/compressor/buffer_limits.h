// What the stream's HRD can state of the buffer that a multi-pass session's data-rate limits
// describe: a size reckoned from the peak rate, and an initial delay for each buffering period.
#pragma once

#include <cstdint>

#include "encoder/stream_parameters.h"

namespace jvt {

// The most that the encoder reckons with.
inline constexpr uint64_t kMaxPeakRate = UINT32_MAX;  // bit/s
// The initial delay that the buffering-period SEI can state, about 186.4 s.
inline constexpr double kMaxBufferSeconds = kMaxInitialCpbRemovalDelay / kHrdClockHz;

enum class BufferLimitFault {
  kNone,
  kPeakRate,  // Above kMaxPeakRate.
  kLength,    // Negative, not a number, or a delay of more than kMaxInitialCpbRemovalDelay ticks.
};

// `peak` in bit/s. At the cpb_size_scale of 10 that the compressor keeps, any size that limits
// without a fault ask for fits cpb_size_value_minus1.
BufferLimitFault FindUnstatableBuffer(uint64_t peak, double seconds);

}  // namespace jvt
