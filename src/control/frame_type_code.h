// The look-ahead's decision on a frame's type, as multi-pass work keeps it from pass to pass.
#pragma once

#include <cstdint>

#include "core/slice_type.h"

namespace jvt {

enum class FrameTypeCode : uint8_t {
  kP = 0,
  kB = 1,
  kI = 2,
  kIdr = 15,
  kPInPlaceOfB = 18,  // Closes a run of B pictures before an IDR picture; quantised like them.
};

constexpr bool IsIntra(FrameTypeCode code) {
  return code == FrameTypeCode::kI || code == FrameTypeCode::kIdr;
}

constexpr SliceType SliceTypeOf(FrameTypeCode code) {
  if (IsIntra(code)) return SliceType::kI;
  return code == FrameTypeCode::kB ? SliceType::kB : SliceType::kP;
}

}  // namespace jvt
