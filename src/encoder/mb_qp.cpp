/*
 * Shifts a QP by a macroblock's relative distance from the average activity.
 */
#include "encoder/mb_qp.h"

#include <algorithm>

#include "core/qp.h"

namespace jvt {

int OffsetQpByActivity(int qp, int average_activity, int activity, float scale) {
  if (average_activity < 1) return qp;
  const int limit = static_cast<int>(qp * std::min(double{scale}, 1.0) / 4);
  // At qp 32, scale 1, average 100 and activity 150, the offset is 2, within the limit of 8.
  const double offset = 4.0 * (activity - average_activity) * scale / average_activity;
  return ClipQp(qp + std::clamp(static_cast<int>(offset), -limit, limit));
}

}  // namespace jvt
