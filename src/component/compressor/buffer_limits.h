// What the stream's HRD can state of the buffer that a multi-pass session's data-rate limits
// describe: a size reckoned from the peak rate, and an initial delay for each buffering period.
#pragma once

#include <cstdint>

#include "encoder/stream_parameters.h"

namespace jvt {

// The most that the encoder reckons with.
inline constexpr uint64_t kMaxPeakRate = UINT32_MAX;  // bit/s
// The initial delays that the buffering-period SEI can state: from 1 tick, about 11.1 us, to about
// 186.4 s.
inline constexpr double kMinBufferSeconds = 1 / kHrdClockHz;
inline constexpr double kMaxBufferSeconds = kMaxInitialCpbRemovalDelay / kHrdClockHz;

enum class BufferLimitFault {
  kNone,
  kPeakRate,  // Above kMaxPeakRate.
  // Negative, not a number, shorter than kMinBufferSeconds (a delay of 0 ticks, which H.264 D.2.1
  // forbids), or a delay of more than kMaxInitialCpbRemovalDelay ticks.
  kLength,
};

// `peak` in bit/s. At the cpb_size_scale of 10 that the compressor keeps, any size that limits
// without a fault ask for fits cpb_size_value_minus1.
BufferLimitFault FindUnstatableBuffer(uint64_t peak, double seconds);

}  // namespace jvt
