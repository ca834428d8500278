/*
 * Reduces a picture to the numbers that the QP rules work with: its activity beside the picture
 * before, a texture index, a rate class and an offset for motion. RelativeActivity and MotionHint
 * carry averages from call to call, so they must see each picture once and in order; TextureIndex
 * and RateClass keep nothing.
 */
#include "control/rate/pic_rc_measures.h"

#include <algorithm>
#include <cmath>

#include "control/rate/pic_rc_tables.h"
#include "control/rate/qstep.h"
#include "encoder/block_statistics.h"
#include "platform/processor.h"

namespace jvt {
namespace {

// Ten times the square of a / b, at most 20, in whole-number arithmetic.
int64_t HintStrength(double a, double b) {
  // For 1000 and 1000 the two steps give 9 and then 8, not 10, as each rounds down. Adding 1 keeps
  // a size of 0 from dividing by zero.
  const double strength = std::trunc(std::trunc(a * 10 / (b + 1)) * a / (b + 1));
  return static_cast<int64_t>(std::min(strength, 20.0));
}

}  // namespace

double RelativeActivity::PicRC_ActivityPass(const PrecompAnalysis& analysis) {
  double sum = 0, normalised_sum = 0;
  for (const MbAnalysis& mb : analysis.mbs) {
    const double activity = 1.0 + *std::min_element(mb.variance8x8.begin(), mb.variance8x8.end());
    sum += activity;
    // A macroblock at the previous mean counts as 1; an activity of 1600 against a mean of 400
    // counts as 1.5.
    normalised_sum += (2 * activity + previous_mean_) / (activity + 2 * previous_mean_);
  }
  const auto mb_count = static_cast<double>(analysis.mbs.size());
  previous_mean_ = sum / mb_count;
  return normalised_sum / mb_count;
}

int TextureIndex(const PictureBuffer& picture) {
  const auto mb_activity = UseSse2() ? ComputeMbActivitySSE2 : ComputeMbActivity;
  const int columns = picture.WidthInMbs(), rows = picture.HeightInMbs();
  int64_t sum = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) sum += mb_activity(picture.MbLuma(x, y), picture.stride);
  }
  return NearestEntry(kTextureLevels, static_cast<double>(sum) / (columns * rows));
}

int RateClass(double bits_per_pixel) {
  int rate_class = 0;
  // A rate of 0.03 passes 0.01052 and 0.02104 but not 0.04208, so its class is 2.
  while (rate_class + 1 < kComplexityClassCount &&
         bits_per_pixel > kLowestRateClassBpp * (1 << rate_class)) {
    ++rate_class;
  }
  return rate_class;
}

MotionHint::MotionHint(PictureRate rate)
    : smoothed_bits_(std::trunc(rate.BitsPerSec() / (rate.FramesPerSec() + 0.001))) {}

int MotionHint::PicRC_MotionHint(uint32_t motion_masking, double planned_bits) {
  const int64_t average = average_motion_.value_or(motion_masking);
  // Updated before the return below, so that the average can leave 0; the change is still measured
  // against the old average.
  average_motion_ = (7 * average + motion_masking + 4) >> 3;
  if (average == 0) return 0;
  const int64_t change = motion_masking - average;
  const int64_t strength = change > 0 ? HintStrength(smoothed_bits_, planned_bits)
                                      : HintStrength(planned_bits, smoothed_bits_);
  return static_cast<int>(std::clamp<int64_t>(change * strength / average, -3, 5));
}

void MotionHint::NoteBits(double bits) {
  smoothed_bits_ = std::trunc((3 * smoothed_bits_ + bits + 2) / 4);
}

}  // namespace jvt
