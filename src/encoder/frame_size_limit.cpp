/*
 * Turns a bit rate, a frame rate and a factor into the number of bits a picture may spend before
 * Exceeded() turns true. Both entry points end in Settle, which stores the budget. BeginPicture
 * enforces nothing until a budget has been stored, so a rate must be settled first.
 */
#include "encoder/frame_size_limit.h"

#include <algorithm>
#include <cmath>

#include "platform/diagnostics.h"

namespace jvt {

void FrameSizeLimit::SetBudget(uint32_t bits_per_sec, float frames_per_sec, uint32_t factor) {
  Settle("CompNew", bits_per_sec, frames_per_sec, factor);
}

void FrameSizeLimit::FollowRate(uint32_t bits_per_sec, float frames_per_sec, uint32_t factor) {
  const bool is_new = bits_per_sec != last_bits_per_sec_ || frames_per_sec != last_frames_per_sec_;
  last_bits_per_sec_ = bits_per_sec;
  last_frames_per_sec_ = frames_per_sec;
  Settle(is_new ? "RC_BeforeEncoding" : nullptr, bits_per_sec, frames_per_sec, factor);
}

void FrameSizeLimit::Settle(const char* reporter, uint32_t bits_per_sec, float frames_per_sec,
                            uint32_t factor) {
  // Unusable input keeps the former budget, or none if there was none.
  if (factor == 0 || bits_per_sec == 0 || !std::isfinite(frames_per_sec) || frames_per_sec <= 0)
    return;
  const auto whole_bits = [](double bits) {
    return static_cast<int>(std::min(bits, 1.0 * INT32_MAX));
  };
  // 3,000,000 bits at 30 fps average 100,000 per picture; a factor of 4 allows 400,000.
  const double average = static_cast<float>(bits_per_sec) / frames_per_sec;
  const int budget = whole_bits(average * factor);
  max_bits_per_frame_ = budget;

  if (!reporter) return;
  Diagnose(
      "{%s} bitrate: %5u kbps @ %4.2f fps \tavgFrameSizeInBits: %7d\tnMaxBitsPerFrame(%2u): %7d\n",
      reporter, bits_per_sec / 1000, frames_per_sec, whole_bits(average), factor, budget);
}

}  // namespace jvt
