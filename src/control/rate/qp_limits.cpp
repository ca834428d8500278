/*
 * Judges whether a stream is short of bits for its frame rate and picture size, and pulls a
 * picture's QP back towards those last used for other types.
 */
#include "control/rate/qp_limits.h"

#include <algorithm>

namespace jvt {

bool IsLowRate(PictureRate rate, int mb_count) {
  constexpr struct {
    float upToFramesPerSec;
    float belowBitsPerPixel;
  } kLowRates[] = {{10, 0.2605f}, {12, 0.217f},   {15, 0.1736f}, {24, 0.13025f},
                   {30, 0.1085f}, {50, 0.08683f}, {60, 0.0521f}};
  for (const auto& low : kLowRates) {
    if (rate.FramesPerSec() <= low.upToFramesPerSec) {
      return BitsPerPixel(rate.BitsPerPicture(), mb_count) < low.belowBitsPerPixel;
    }
  }
  return false;
}

int LimitQpByOtherTypes(SliceType type, int qp, const LastQps& last, bool low_rate) {
  // After a P picture at QP 20, a B picture's 35 becomes 22.
  if (type == SliceType::kB && last.p && qp >= 1.75 * *last.p) qp = *last.p + 2;
  if (!low_rate) return qp;

  // A QP beyond `bound` is cut to it, and then to `ceiling` as well.
  const auto cut = [qp](int bound, int ceiling) {
    // The ceiling counts only once the bound is passed: with a bound of 43, QP 43 stays but 44
    // drops to 40.
    return qp > bound ? std::min(bound, ceiling) : qp;
  };
  if (type == SliceType::kP) return cut(last.i + 5, 40);
  if (type == SliceType::kB) return cut(last.i + 7, 42);
  return last.p ? cut(*last.p + 5, 40) : qp;
}

}  // namespace jvt
