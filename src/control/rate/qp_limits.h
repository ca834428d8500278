// The limits of compParams::rcQpLimitMode, which keep the QPs of the three picture types together.
#pragma once

#include "control/rate/picture_rate.h"
#include "encoder/rate_seam.h"

namespace jvt {

// Whether a stream has so few bits that a jump in QP would show. False above 60 frames a second.
bool IsLowRate(PictureRate rate, int mb_count);

int LimitQpByOtherTypes(SliceType type, int qp, const LastQps& last, bool low_rate);

}  // namespace jvt
