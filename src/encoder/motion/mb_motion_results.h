// A picture's motion as the full frame pass found it, for the fast inter decision.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/motion_records.h"

namespace jvt {

// The full pass matches whole macroblocks, so each result is one partition. Arrays are by list.
struct MbMotionResult {
  static constexpr uint32_t kUnset = INT32_MAX;

  uint32_t cost = kUnset;  // The SAD and the rate term.
  uint32_t sad = 0;
  std::array<MotionVector, 2> mv{};
  std::array<uint8_t, 2> refIdx = {kNoRef, kNoRef};
};

struct MbMotionResults {
  MbMotionResults(int width_in_mbs, int height_in_mbs) : mbs(width_in_mbs * height_in_mbs) {}

  bool valid = false;  // A full pass has run over this picture; nothing below counts until then.
  std::vector<MbMotionResult> mbs;
  std::array<int, 2> highestRefIdx{};
};

}  // namespace jvt
