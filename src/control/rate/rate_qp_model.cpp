#include "control/rate/rate_qp_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "control/rate/qstep.h"
#include "control/rate_math.h"
#include "core/qp.h"

namespace jvt {
namespace {

constexpr int kMbSamples = kMbSize * kMbSize;
constexpr double kMinBitsPerPixel = 0.05f;
constexpr double kMinQstep = 1.0;

// The range of the model's parameter, and of the correction to one observation of it.
constexpr double kMinFactor = 0.01f;
constexpr double kMaxFactor = 100;

// In squared steps, detailed video needs a parameter of a few thousandths: its complexity counts
// five times its activity. The floor only keeps the parameter from vanishing over a run of empty
// macroblocks, each of which takes a fifth of it away.
constexpr double kMinParameter = 1e-4;

// An intra macroblock costs about as much as an inter one with five times the error.
constexpr int kIntraWeight = 5;

int PerSample(uint32_t mb_sum) { return static_cast<int>((mb_sum + kMbSamples / 2) / kMbSamples); }

}  // namespace

RateQpClassModel::RateQpClassModel(int mb_count, const Tuning& tuning)
    : tuning_(tuning),
      smoothing_(std::max(0.02 * mb_count, 1.0)),
      mbs_(mb_count),
      parameter_(tuning.parameter),
      targets_{.mbs = std::vector<int>(mb_count)} {}

void RateQpClassModel::BeginFrame(const MbMotionResults& motion, const PrecompAnalysis& analysis,
                                  int target_bits) {
  const int target = std::max(target_bits, 1);  // Deviations are measured in parts of it.
  mbs_left_ = static_cast<int>(mbs_.size());
  targets_.perMb = static_cast<double>(target) / mbs_left_;

  WeighMbs(motion, analysis);
  const double total = SmoothComplexities();
  CarryParameterOver(std::max(targets_.perMb / kMbSamples, kMinBitsPerPixel));

  // Half as much again of both, so that the last macroblocks do not answer for every error alone.
  complexity_left_ = 1.5 * total;
  bits_left_ = int64_t{target} + target / 2;
  targets_.underTarget = 0;
  for (size_t addr = 0; addr < mbs_.size(); ++addr) {
    targets_.mbs[addr] = TruncateToInt(target * mbs_[addr].weightedComplexity / total);
  }
}

// At a low rate complex macroblocks weigh more; from half a bit per pixel all weigh the same.
void RateQpClassModel::WeighMbs(const MbMotionResults& motion, const PrecompAnalysis& analysis) {
  const double evenness = std::min(2 * bits_per_pixel_, 1.0);
  for (size_t addr = 0; addr < mbs_.size(); ++addr) {
    const int intra = kIntraWeight * PerSample(analysis.mbs[addr].activity);
    Mb& mb = mbs_[addr];
    mb.complexity = 1 + (motion.valid ? std::min(PerSample(motion.mbs[addr].sad), intra) : intra);
    mb.weight = (1 - evenness) * mb.complexity + evenness;
    mb.weightedComplexity = mb.complexity * mb.weight;
  }
}

// Draws the weighted complexities toward their mean, and returns their new sum.
double RateQpClassModel::SmoothComplexities() {
  double sum = 0;
  for (const Mb& mb : mbs_) sum += mb.weightedComplexity;
  const double mean = sum / static_cast<double>(mbs_.size());

  double total = 0;
  for (Mb& mb : mbs_) {
    double& own = mb.weightedComplexity;
    const double toward = tuning_.ownWeight * own + tuning_.meanWeight * mean;
    const double against = tuning_.meanWeight * own + tuning_.ownWeight * mean;
    own = mean <= 1 ? 1 : (mean * toward + 0.5 * against) / against;
    total += own;
  }
  return total;
}

// Rescales the parameter that the last picture left, by the complexity at the top of this picture
// and by the change of target.
void RateQpClassModel::CarryParameterOver(double bits_per_pixel) {
  if (bits_per_pixel_ == 0) {
    mean_bits_per_pixel_ = bits_per_pixel;
  } else {
    mean_bits_per_pixel_ = (mean_bits_per_pixel_ + bits_per_pixel_) / 2;
    const int count = TruncateToInt(smoothing_ + 0.5);
    double sum = 0;
    for (int addr = 0; addr < count; ++addr) sum += mbs_[addr].weightedComplexity;
    parameter_ =
        sum / count * mean_bits_per_pixel_ * parameter_ / (reference_complexity_ * bits_per_pixel);
  }
  bits_per_pixel_ = bits_per_pixel;
  reference_complexity_ = mbs_.front().weightedComplexity;
}

int RateQpClassModel::ComputeQp(int mb_addr) {
  const Mb& mb = mbs_[mb_addr];
  const double available = static_cast<double>(bits_left_) - mbs_left_ * header_bits_;
  last_qp_ = kMaxQp;
  if (available > 0) {
    const double squared = parameter_ * kMbSamples * (mb.complexity + double{0.1f}) *
                           complexity_left_ / (available * mb.weight);
    last_qp_ = QstepToQp(squared <= 1 ? kMinQstep : std::sqrt(squared));
  }
  return last_qp_;
}

void RateQpClassModel::UpdateMb(int mb_addr, const MbBits& bits) {
  const Mb& mb = mbs_[mb_addr];
  --mbs_left_;
  bits_left_ -= bits.total;
  complexity_left_ -= mb.weightedComplexity;
  targets_.underTarget += int64_t{targets_.mbs[mb_addr]} - bits.total;

  if (bits.texture >= 0) {
    const double gain = tuning_.deviationGain;
    const double slack =
        static_cast<double>(targets_.underTarget) / targets_.perMb * gain + smoothing_;
    const double correction =
        slack > 0 ? std::clamp((smoothing_ + gain) / slack, kMinFactor, kMaxFactor) : kMaxFactor;
    // The inverse of the rule that gives the step, so that both hold the parameter in one unit: the
    // quantiser step, not the QP.
    // The model's latest QP, which a slice coded beside this one may have chosen.
    const double step = QstepTable[ClipQp(last_qp_ + bits.qpRise)];
    const double observed =
        (bits.texture + 0.1) * step * step / (double{kMbSamples} * mb.complexity * mb.complexity);
    const double trusted = std::clamp(correction * observed, parameter_ / 4, 4 * parameter_);
    parameter_ = std::clamp(0.75 * parameter_ + 0.25 * trusted, kMinParameter, kMaxFactor);
  }
  const int header = bits.total - bits.texture - bits.skip;
  if (header > 0) header_bits_ = 0.25 * header + 0.75 * header_bits_;
}

RateQpModel::RateQpModel(int mb_count)
    : models_{.i = {mb_count,
                    {.parameter = 1, .ownWeight = 10, .meanWeight = 1, .deviationGain = 20}},
              .p = {mb_count,
                    {.parameter = 1, .ownWeight = 2, .meanWeight = 1, .deviationGain = 0.5}},
              .b = {mb_count,
                    {.parameter = 1.5, .ownWeight = 3, .meanWeight = 2, .deviationGain = 0.5}}},
      mb_qps_(mb_count) {}

void RateQpModel::BeginFrame(const MbMotionResults& motion, const PrecompAnalysis& analysis,
                             SliceType type, int target_bits) {
  type_ = type;
  models_[type].BeginFrame(motion, analysis, target_bits);
}

int RateQpModel::ComputeMbQp(int mb_addr) {
  const std::lock_guard lock(mutex_);
  const int qp = models_[type_].ComputeQp(mb_addr);
  mb_qps_[mb_addr] = static_cast<int8_t>(qp);
  return qp;
}

void RateQpModel::UpdateMb(int mb_addr, const MbBits& bits) {
  const std::lock_guard lock(mutex_);
  mb_qps_[mb_addr] = static_cast<int8_t>(mb_qps_[mb_addr] + bits.qpRise);
  models_[type_].UpdateMb(mb_addr, bits);
}

double RateQpModel::GetAverageQp() const {
  const double sum = std::accumulate(mb_qps_.begin(), mb_qps_.end(), 0.0);
  return RoundToNearest1024th(sum / static_cast<double>(mb_qps_.size()));
}

}  // namespace jvt
