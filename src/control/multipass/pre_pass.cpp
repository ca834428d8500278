/*
 * Turns the statistics of the pre-pass into the setting from which the search starts, so
 * ComputePassStatistics must have run. The masking reference is set first, because the nominal QP
 * may be matched against it. The nominal QP then comes from the measured average if the pre-pass
 * had rate control, from a fitted formula if there is a target and masking is on, and otherwise
 * from the parameters.
 */
#include "control/multipass/pre_pass.h"

#include <algorithm>
#include <cmath>

#include "control/multipass/amqp_search.h"
#include "control/rate_math.h"
#include "core/qp.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// An empirical fit: the fewer the bits, the more the QP rises with the masking strength, and with
// the share of that strength that comes from motion.
int ComputeInitQp(const PassStatistics& statistics, double bits_per_pixel) {
  const double motion = statistics.avgMotion + 1.0;
  const double masking = statistics.maskingMean;
  Diagnose("precompFrameMotionSad = %g\n", motion);
  Diagnose("bitsPerPixel = %g\n", bits_per_pixel);
  // From one bit per pixel upwards this is 0, which leaves a base of 7.3875, no correction and QP
  // 7.
  const double scarcity = std::max(1 - bits_per_pixel, 0.0);
  // Negative once masking exceeds five times the motion, hence the sign outside the root below.
  // Motion 500, masking 1000 and 0.1 bits per pixel give 2.7, a base of 16.9, a correction of 2.1
  // and QP 19.
  const double unrest = (5 - masking / motion) * scarcity;
  const double base = 7 + 0.3875f * std::sqrt(1 + masking * std::pow(scarcity, 4));
  const double correction = (unrest < 0 ? -1 : 1) * std::sqrt(0.1f * base * std::abs(unrest));
  const int qp = TruncateToInt(base + correction + 0.5);
  Diagnose("initQp: %d = %g + %g\n", qp, base, correction);
  return qp;
}

// The average QP at which the pre-pass would have met the target.
double AdjustedAverageQp(const MPMetaData& frames, uint32_t target) {
  const double error = frames.GetBitRateErrorPercent(target);
  Diagnose(
      "{ProcessPrePass} pass 0 with rate control: actual bit rate = %d kbps, error = %f percent\n",
      TruncateToInt((error * 0.01 + 1) * target * 0.001 + 0.5), error);
  double average = frames.statistics().avgQp;
  const double weighted = frames.statistics().weightedAvgQp;
  Diagnose("{ProcessPrePass} avgQpOverSequence = %g\n", average);
  Diagnose("{ProcessPrePass} weighted average Qp over the sequence = %g\n", weighted);
  if (weighted > average) {
    // An average of 30 with a weighted average of 33 drops by 2 to 28.
    const double decrement = (weighted - average) * (2.0 / 3);
    Diagnose("{ProcessPrePass} decrement avg Qp by a scaled diff. from weighted average Qp (%g)\n",
             decrement);
    average -= decrement;
  }
  // Ten percent too many bits raise the average by 1; too few lower it.
  return ClipAverageQp(average + error * 0.1);
}

}  // namespace

QpSetting ProcessPrePass(const compParams& params, const MPMetaData& frames, bool masking_on) {
  const PassStatistics& statistics = frames.statistics();
  QpSetting setting{params.jvtLibNominalQp};
  if (masking_on) {
    // Mean 100 and deviation 25.3 give 125. If all strengths are 0 so is the reference, which
    // switches masking off.
    setting.refLumaSad = TruncateToInt(statistics.maskingMean + statistics.maskingSdev + 0.5);
    Diagnose("{ProcessPrePass} refLumaSad<%d> = avg<%5.0f>+sdev<%5.0f>\n", setting.refLumaSad,
             statistics.maskingMean, statistics.maskingSdev);
  }
  if (params.rcType != 0) {
    const double average = AdjustedAverageQp(frames, params.initialBitsPerSec);
    setting.nominalQp = TruncateToInt(average + 0.5);
    Diagnose("{ProcessPrePass} adjusted avgQpOverSequence = %g ==> nominalQp = %d \n", average,
             setting.nominalQp);
    // Masking moves frames away from the nominal QP, so the wanted average cannot serve as the
    // nominal QP directly.
    if (masking_on) {
      setting.nominalQp = FindNominalQpThatBestMatchesTargetAmqp(frames, setting, average);
    }
  } else if (params.initialBitsPerSec != 0 && masking_on) {
    // 1280x720 at 30 fps is 27,648,000 pixels per second, so 2,764,800 bit/s make 0.1 bits per
    // pixel.
    const double pixels_per_second = static_cast<double>(params.Area()) * statistics.frameRate;
    setting.nominalQp = ComputeInitQp(statistics, params.initialBitsPerSec / pixels_per_second);
  }
  setting.nominalQp = ClipQp(setting.nominalQp);
  Diagnose("{ProcessPrePass} final nominalQp = %d\n", setting.nominalQp);
  return setting;
}

}  // namespace jvt
