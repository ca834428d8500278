#include "component/compressor/buffer_limits.h"

namespace jvt {

// A size of kMaxPeakRate bits a second for kMaxBufferSeconds is below 2^40 bits, or 2^26 units of
// cpb_size_scale 10, far from the 2^32 - 1 units that cpb_size_value_minus1 states.
BufferLimitFault FindUnstatableBuffer(uint64_t peak, double seconds) {
  if (peak > kMaxPeakRate) return BufferLimitFault::kPeakRate;
  // Truncated to whole ticks in the SEI. Reckoned in double, as the compressor reckons the delay,
  // so that the two agree on which seconds make 1 tick.
  const double ticks = seconds * kHrdClockHz;
  const bool fits = ticks >= 1 && ticks < kMaxInitialCpbRemovalDelay + 1.0;
  return fits ? BufferLimitFault::kNone : BufferLimitFault::kLength;
}

}  // namespace jvt
