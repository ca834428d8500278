// The Lagrangian cost by which codings of a macroblock are compared.
#pragma once

#include <cstdint>

namespace jvt {

// The cost of what was not tried, or cannot be used. Every real cost is below it.
inline constexpr uint32_t kNoCost = UINT32_MAX;

struct RdCost {
  uint32_t bits = kNoCost;
  uint32_t distortion = kNoCost;  // A sum of squared differences.
  uint32_t cost = kNoCost;        // distortion + lambda * bits
};

// Whether `a` is strictly cheaper, so that among equals the earlier candidate stays.
constexpr bool CompareRdCost(const RdCost& a, const RdCost& b) { return a.cost < b.cost; }

}  // namespace jvt
