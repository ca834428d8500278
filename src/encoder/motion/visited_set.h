// The vectors that a search has been to. It may forget one, which costs only a second visit, but
// never claims one wrongly; and it is emptied without being touched.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "core/motion_records.h"

namespace jvt {

class VisitedSet {
 public:
  void Clear() {
    generation_ += uint64_t{1} << 32;
    if (generation_ == 0) slots_.fill(kNever);
  }

  // Adds the vector, and tells whether it is new.
  bool Insert(MotionVector mv) {
    const uint64_t key = generation_ | std::bit_cast<uint32_t>(mv);
    uint64_t& slot = slots_[(mv.y & (kSide - 1)) * kSide + (mv.x & (kSide - 1))];
    const bool is_new = slot != key;
    slot = key;
    return is_new;
  }

 private:
  static constexpr int kSide = 16;  // Vectors less than four samples apart never share a slot.
  static constexpr uint64_t kNever = uint64_t{1} << 63;

  uint64_t generation_ = uint64_t{1} << 32;
  std::array<uint64_t, kSide * kSide> slots_{};
};

}  // namespace jvt
