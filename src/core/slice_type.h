// The kind of a slice (H.264 Table 7-6).
#pragma once

#include <cstdint>

namespace jvt {

enum class SliceType : uint8_t { kP, kB, kI, kSP, kSI };

// A coded slice_type of 5 to 9 only adds that the picture's other slices are of the same kind.
inline constexpr int kSliceTypeCount = 5;
constexpr SliceType SliceTypeOf(int slice_type) {
  return static_cast<SliceType>(slice_type % kSliceTypeCount);
}

constexpr bool IsIntraSlice(SliceType type) {
  return type == SliceType::kI || type == SliceType::kSI;
}

// The reference lists that a slice of this kind uses.
constexpr int RefListCount(SliceType type) {
  if (IsIntraSlice(type)) return 0;
  return type == SliceType::kB ? 2 : 1;
}

}  // namespace jvt
