// The Lagrangian cost by which codings of a macroblock are compared.
#pragma once

#include <algorithm>
#include <cstdint>

namespace jvt {

// The cost of what was not tried, or cannot be used. Every real cost is below it.
inline constexpr uint32_t kNoCost = UINT32_MAX;

struct RdCost {
  uint32_t distortion = kNoCost;  // A sum of squared differences.
  uint32_t cost = kNoCost;        // distortion + lambda * bits
};

// The rate term is truncated.
constexpr RdCost ComputeRdCost(float lambda, uint32_t bits, uint32_t distortion) {
  const int64_t rate = static_cast<int64_t>(static_cast<double>(lambda) * bits);
  return {distortion, static_cast<uint32_t>(std::min<int64_t>(distortion + rate, kNoCost - 1))};
}

// Whether `a` is strictly cheaper, so that among equals the earlier candidate stays.
constexpr bool CompareRdCost(const RdCost& a, const RdCost& b) { return a.cost < b.cost; }

}  // namespace jvt
