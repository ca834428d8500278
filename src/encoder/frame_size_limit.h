// The guard against a picture many times the average size: once the slices together have spent the
// budget, the remaining macroblocks are quantised far more coarsely.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/aligned_memory.h"

namespace jvt {

class FrameSizeLimit {
 public:
  // Sets the budget to `factor` average pictures of the job's initial rate, and reports it.
  void SetBudget(uint32_t bits_per_sec, float frames_per_sec, uint32_t factor);

  // The same for each picture's rate, reported only if the picture before had another. A factor of
  // 0 leaves the budget as it is.
  void FollowRate(uint32_t bits_per_sec, float frames_per_sec, uint32_t factor);

  void BeginPicture(bool enforced) {
    enforced_ = enforced && max_bits_per_frame_;
    picture_bits_ = 0;
  }

  // From any slice job.
  void Spend(int bits) {
    if (enforced_) picture_bits_.fetch_add(bits, std::memory_order_relaxed);
  }
  bool Exceeded() const {
    return enforced_ && picture_bits_.load(std::memory_order_relaxed) > *max_bits_per_frame_;
  }

 private:
  // `reporter` names the caller in the message; null for no message.
  void Settle(const char* reporter, uint32_t bits_per_sec, float frames_per_sec, uint32_t factor);

  std::optional<int64_t> max_bits_per_frame_;
  bool enforced_ = false;
  uint32_t last_bits_per_sec_ = 0;
  float last_frames_per_sec_ = 0;
  alignas(kCacheAlignment) std::atomic<int64_t> picture_bits_ = 0;
};

}  // namespace jvt
