// Hands out the slots of a small cache in order, and finds them again by key in one step.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "core/motion_records.h"

namespace jvt {

// A key may be lost when another has the same hash; it then gets a second slot. Once all are given
// out, each new key gets slot kSlots and is not remembered.
template <int kSlots>
class SlotIndex {
 public:
  struct Slot {
    int index;
    bool isNew;
  };

  void Clear() { count_ = 0; }

  Slot Find(MotionVector mv, int tag) {
    constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;  // Spreads near keys over the top bits.
    const uint64_t key = static_cast<uint64_t>(tag) << 32 | std::bit_cast<uint32_t>(mv);
    uint8_t& hint = hints_[key * kGoldenRatio >> 56];
    if ((hint < count_) & (keys_[hint] == key)) return {hint, false};
    if (count_ == kSlots) return {kSlots, true};
    hint = static_cast<uint8_t>(count_);
    keys_[count_] = key;
    return {count_++, true};
  }

 private:
  int count_ = 0;
  std::array<uint64_t, kSlots> keys_{};
  std::array<uint8_t, 256> hints_{};  // By hash. A stale one fails the comparison with the key.
};

}  // namespace jvt
