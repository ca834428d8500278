#include "control/rate/pic_rc_group_rules.h"

#include <algorithm>
#include <cmath>

#include "control/rate/pic_rc_tables.h"
#include "control/rate/pic_rc_window.h"
#include "control/rate/qstep.h"
#include "control/rate_math.h"
#include "encoder/frame_data.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

constexpr int kLowestBufferQp = 18;
constexpr int kHighestBufferQp = kLowestBufferQp + 30;
constexpr int kMaxQpStep = 2;
constexpr ByPictureType<int> kInitialQp = {.i = 29, .p = 29, .b = 30};

using RecentP = decltype(PicRcHistory::recentP);

// A P picture's QP may rise a little faster than it falls.
int StepToward(int from, int to) { return from + std::clamp(to - from, -4, 5); }

// Fits bits = a + b / QP to the pictures by least squares, and solves that for `target`.
int RegressionQp(const RecentP& pictures, double target) {
  constexpr double kAgainstZero = 0.000001;
  double sum_x = 0, sum_y = 0, sum_xx = 0, sum_xy = 0;
  for (const auto& picture : pictures) {
    const double x = 1.0f / static_cast<float>(picture.qp);
    sum_x += x;
    sum_y += picture.bits;
    sum_xx += x * x;
    sum_xy += x * picture.bits;
  }
  const auto n = static_cast<double>(pictures.size());
  const double mean_x = sum_x / n, mean_y = sum_y / n;
  const double slope =
      (sum_xy - n * mean_x * mean_y) / (sum_xx - n * mean_x * mean_x + kAgainstZero);
  const double intercept = mean_y - slope * mean_x;
  const double x_at_target = (target - intercept) / (slope + kAgainstZero);
  return TruncateToInt(1 / x_at_target + 0.5);
}

int MedianQp(const RecentP& pictures) {
  const auto [low, high] = std::minmax(pictures[0].qp, pictures[1].qp);
  return std::clamp(pictures[2].qp, low, high);
}

}  // namespace

int PicRC_QuantiserToQp(double quantiser, SliceType type, int last_qp) {
  int qp = std::clamp(QstepToQp(quantiser), kLowestBufferQp, kHighestBufferQp);
  if (std::isnan(quantiser)) {
    const bool is_b = type == SliceType::kB;
    if (is_b)
      Diagnose("ZR: Error in qnt index.. should be quitting but as a kludge reset to 1!!\n");
    qp = is_b ? kLowestBufferQp : kLowestBufferQp - 1;
  }
  const int stepped = std::clamp(qp, last_qp - kMaxQpStep, last_qp + kMaxQpStep);
  return stepped == qp ? qp : std::clamp(stepped, kLowestBufferQp, kHighestBufferQp);
}

int IntraModelQp(int texture_index, int mb_count, double target_bits) {
  constexpr int kCifMbCount = kAreaCif / (kMbSize * kMbSize);
  const auto size_scale = static_cast<float>(mb_count * (1.0 / kCifMbCount));
  const IntraBitsModel& model = kIntraBitsModels[texture_index];
  return TruncateToInt(model.scale / (target_bits / size_scale - model.offset) + 0.75);
}

GroupRules::GroupRules(const compParams& params, PictureRate rate, const PicRcHistory& history)
    : history_(history),
      regression_(params.rcLinRegression),
      mb_count_(params.WidthInMbs() * params.HeightInMbs()),
      rate_class_(RateClass(BitsPerPixel(rate.BitsPerPicture(), mb_count_))),
      reaction_(2 * rate.BitsPerPicture()),
      initial_fullness_(10 * reaction_ / 31),
      fullness_{initial_fullness_, initial_fullness_, kBQuantiserRatio * initial_fullness_} {}

int GroupRules::PicRC_ChooseQpI(const Frame& frame, double target) {
  const int buffer_qp = BufferQp(frame, target);
  const int texture = TextureIndex(frame.picture);
  // The intra model moves the QP by one, and only if it disagrees by four or more.
  const int nudge = std::clamp(IntraModelQp(texture, mb_count_, target) - buffer_qp, -4, 4) / 4;
  return std::min(buffer_qp + nudge, QpCeiling(texture));
}

int GroupRules::PicRC_ChooseQpP(const Frame& frame, double target) {
  const int buffer_qp = BufferQp(frame, target), last_qp = history_.AnchorQp();
  const RecentP& recent = history_.recentP;
  if (!regression_ || history_.coded.p.count < std::ssize(recent)) {
    return StepToward(last_qp, buffer_qp);
  }
  // A fit that asks for less than any usable QP has the wrong slope, or none.
  const int fitted = RegressionQp(recent, target);
  const int qp = fitted < kMinControlledQp ? StepToward(MedianQp(recent), buffer_qp)
                                           : std::clamp(std::clamp(fitted, kLowestBufferQp, kMaxQp),
                                                        last_qp - kMaxQpStep, last_qp + kMaxQpStep);
  return qp <= QpCeiling(0) ? qp : std::min(qp, QpCeiling(TextureIndex(frame.picture)));
}

int GroupRules::PicRC_ChooseQpB(const Frame& frame, double target) {
  const int anchor_qp = history_.LargerAnchorQp();
  const int increase = std::max(BufferQp(frame, target) - anchor_qp, 0);
  const auto& limits = kMaxBQpIncrease[rate_class_];  // They rise with the texture.
  if (increase <= limits[0]) return anchor_qp + increase;
  return anchor_qp + std::min<int>(increase, limits[TextureClass(TextureIndex(frame.picture))]);
}

// Brings the virtual buffer of the frame's type up to date, and returns the QP that it asks for.
int GroupRules::BufferQp(const Frame& frame, double target) {
  const SliceType type = frame.pixInfo.sliceType;
  const PicRcHistory::Coded& coded = history_.coded[type];
  double& fullness = fullness_[type];
  if (coded.count > 0) fullness += coded.lastBits - target;
  if (fullness < 0) fullness = type == SliceType::kI ? initial_fullness_ : 0;

  const double quantiser =
      31 * fullness / reaction_ * activity_.PicRC_ActivityPass(frame.encoder->precompAnalysis);
  return PicRC_QuantiserToQp(quantiser, type, coded.count > 0 ? coded.lastQp : kInitialQp[type]);
}

// Flat pictures at a high rate do not get the coarsest steps.
int GroupRules::QpCeiling(int texture_index) const {
  return 55 - rate_class_ + TextureClass(texture_index);
}

}  // namespace jvt
