#include "encoder/lambda.h"

#include <algorithm>

namespace jvt {

double ComputeModeLambda(int qp, int activity, bool is_b) {
  constexpr int kUnitQp = 12;  // From here lambda doubles every three steps.
  const double base = double{0.68f} * std::exp2((qp - kUnitQp) * (1.0 / 3));
  const double b_factor = std::clamp((qp - kUnitQp) * double{0.16666667f}, 2.0, 4.0);
  return RoundToNearest1024th(is_b && activity > 0 ? base * b_factor : base);
}

}  // namespace jvt
