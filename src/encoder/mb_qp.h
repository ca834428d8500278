// The QP of a macroblock from its activity: texture hides errors that a flat area would show.
#pragma once

#include "encoder/precomp_analysis.h"

namespace jvt {

// Four steps for each multiple of the average, limited to a quarter of `qp`; `scale` shrinks both.
int OffsetQpByActivity(int qp, int average_activity, int activity, float scale);

inline int GetMbQp(const PrecompAnalysis& analysis, int picture_qp, int mb_addr) {
  return OffsetQpByActivity(picture_qp, static_cast<int>(analysis.rootMeanActivity),
                            analysis.mbs[mb_addr].rootActivity, analysis.activityScale);
}

}  // namespace jvt
