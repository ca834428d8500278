// Finds the levels of a block that are not zero, so that the writers can step from one to the next.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "core/bits.h"

namespace jvt {

// Bit i tells whether levels[i] is not zero. Takes 4 levels, or 13 to 16.
[[gnu::always_inline]] inline uint32_t NonZeroMask(std::span<const int16_t> levels) {
  const auto four_from = [levels](size_t first) {
    constexpr uint64_t kLowBits = 0x7FFF'7FFF'7FFF'7FFF;
    constexpr uint64_t kGather = 0x0000'2000'4000'8001;  // Moves bit 16 i + 15 to bit 60 + i.
    uint64_t lanes;
    std::memcpy(&lanes, levels.data() + first, sizeof lanes);
    const uint64_t top_bits = (((lanes & kLowBits) + kLowBits) | lanes) & ~kLowBits;
    return static_cast<uint32_t>(top_bits * kGather >> 60) << first;
  };
  if (levels.size() == 4) return four_from(0);
  return four_from(0) | four_from(4) | four_from(8) | four_from(levels.size() - 4);
}

}  // namespace jvt
