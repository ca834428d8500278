#include "encoder/masked_qp.h"

#include <algorithm>
#include <cstdint>

#include "core/qp.h"

namespace jvt {

int ComputeMaskedQp(int qp, int ref_luma_sad, int masking_strength, MaskMode mode) {
  if (ref_luma_sad <= 0) return qp;
  const bool alternate = mode == MaskMode::kAlternate;
  const int64_t excess = int64_t{masking_strength} - ref_luma_sad;
  const int slope = alternate && excess > 0 ? 12 : 8;  // QP steps per `ref_luma_sad` of excess.
  const int64_t limit = std::max(qp, 0) / (alternate ? 2 : 3);
  const int64_t delta = std::clamp(excess * slope / ref_luma_sad, -limit, limit);
  return ClipQp(qp + static_cast<int>(delta));
}

}  // namespace jvt
