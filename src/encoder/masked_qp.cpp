#include "encoder/masked_qp.h"

#include <algorithm>
#include <cstdint>

#include "core/qp.h"

namespace jvt {
namespace {

// The QP moves by `slope_above` steps per `ref_luma_sad` that the strength lies above
// `ref_luma_sad`, and by 8 per `ref_luma_sad` that it lies below; by at most `qp` / `reach` either
// way.
int MaskedQp(int qp, int ref_luma_sad, int masking_strength, int slope_above, int reach) {
  if (ref_luma_sad <= 0) return qp;
  const int64_t excess = int64_t{masking_strength} - ref_luma_sad;
  const int slope = excess > 0 ? slope_above : 8;
  const int64_t limit = std::max(qp, 0) / reach;
  const int64_t delta = std::clamp(excess * slope / ref_luma_sad, -limit, limit);
  return ClipQp(qp + static_cast<int>(delta));
}

}  // namespace

int ComputeMaskedQpAlternate(int qp, int ref_luma_sad, int masking_strength) {
  return MaskedQp(qp, ref_luma_sad, masking_strength, 12, 2);
}

int ComputeMaskedQp(int qp, int ref_luma_sad, int masking_strength, MaskMode mode) {
  if (mode == MaskMode::kAlternate)
    return ComputeMaskedQpAlternate(qp, ref_luma_sad, masking_strength);
  return MaskedQp(qp, ref_luma_sad, masking_strength, 8, 3);
}

}  // namespace jvt
