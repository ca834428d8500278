#include "control/rate/pic_rc_delay_rules.h"

#include <algorithm>

#include "control/rate/pic_rc_group_rules.h"
#include "control/rate/pic_rc_measures.h"
#include "control/rate_math.h"
#include "core/qp.h"

namespace jvt {
namespace {

// The rules need this many P pictures before they trust what these took.
constexpr int kSettlingPictures = 3;
constexpr double kMaxBacklogKbit = 100;

// How far the QP falls after a P picture that took `bits` of its `target`.
int DecreaseAfterSmallPicture(double bits, double target) {
  if (bits < 0.1 * target) return 4;
  if (bits < 0.25 * target) return 3;
  if (bits < 0.5 * target) return 2;
  return bits <= 0.75 * target ? 1 : 0;
}

}  // namespace

DelayRules::DelayRules(const compParams& params, PictureRate rate, const PicRcRateState& window,
                       const PicRcHistory& history)
    : window_(window),
      history_(history),
      regression_(params.rcLinRegression),
      good_camera_(params.captureQuality),
      anchor_distance_(params.num_non_ref_frames + 1),
      delay_frames_(params.numDelayFramesForRCdecision),
      idr_qp_factor_(params.limitFactorForQpOfIdrInRC) {
  SetBudget(rate.BitsPerSec(), rate.FramesPerSec());
}

int DelayRules::PicRC_ChooseQpI(const PictureBuffer& picture, double target) {
  MeasureShares();
  const int mb_count = picture.WidthInMbs() * picture.HeightInMbs();
  const int texture = TextureIndex(picture);
  const auto [rate_class, texture_class] =
      PicRC_ComplexityClasses(BitsPerPixel(window_.BitsPerPicture(), mb_count), texture);
  const int offset =
      kIntraQpOffset[rate_class][texture_class] - (good_camera_ ? 0 : 2) + Offset(kDelayOffsetsI);
  const int qp = std::max<int>(IntraModelQp(texture, mb_count, target) + std::max(offset, 0),
                               kLowestIntraQp[rate_class]);
  return std::min(qp, TruncateToInt(history_.lastQp * idr_qp_factor_));
}

int DelayRules::PicRC_ChooseQpP() {
  MeasureShares();
  if (history_.coded.p.count < kSettlingPictures) return OpeningQpP();
  return regression_ ? BufferRuleQpP() : history_.AnchorQp() + Offset(kDelayOffsetsP);
}

int DelayRules::PicRC_ChooseQpB() {
  const int anchor_qp = history_.LargerAnchorQp();
  if (regression_ && history_.coded.b.count >= kSettlingPictures * (anchor_distance_ - 1)) {
    MeasureShares();
    if (history_.LastP().bits >= BitsPerAnchor()) return kMaxQp;  // It left nothing for this one.
    return anchor_qp + (anchor_qp >= 36 ? 2 : 1) + Offset(kDelayOffsetsB);
  }
  // Here the share is still the one that the anchor picture saw.
  const int64_t p_count = history_.coded.p.count;
  const int64_t caution = p_count > 0 ? std::max<int64_t>(kSettlingPictures + 1 - p_count, 0) : 0;
  return anchor_qp + Offset(kDelayOffsetsB) + static_cast<int>(caution);
}

void DelayRules::SetBudget(double bits_per_sec, double frames_per_sec) {
  const auto seconds = static_cast<float>(delay_frames_ / frames_per_sec);
  budget_kbit_ = static_cast<float>(seconds * bits_per_sec * 0.001f);
}

void DelayRules::NoteBits(double bits, double target) {
  const auto add = [](Backlog& backlog, double excess) {
    backlog.kbit =
        static_cast<float>(std::clamp(backlog.kbit + excess * 0.001, 0.0, kMaxBacklogKbit));
  };
  add(over_target_, bits - target);
  add(over_average_, bits - window_.BitsPerPicture());
}

void DelayRules::MeasureShares() {
  for (Backlog* backlog : {&over_target_, &over_average_}) {
    // Where no delay is allowed, any backlog is too much.
    const double share = budget_kbit_ > 0    ? 100.0 * backlog->kbit / budget_kbit_
                         : backlog->kbit > 0 ? 100
                                             : 0;
    backlog->share = static_cast<float>(std::min(share, 100.0));
  }
}

int DelayRules::Offset(const DelayOffsets& offsets) const {
  return offsets[static_cast<size_t>(double{0.2f} * over_target_.share)];
}

// The first P picture is coded cautiously; the next two give that back if there is room.
int DelayRules::OpeningQpP() const {
  const int qp = history_.AnchorQp() + std::max(Offset(kDelayOffsetsP), 0);
  switch (history_.coded.p.count) {
    case 0:
      return qp + 3;
    case 1:
      return over_average_.share < 40 ? qp - 2 : qp;
    default:
      return over_average_.share < 20 ? qp - 1 : qp;
  }
}

int DelayRules::BufferRuleQpP() const {
  const PicRcHistory::PPicture& last = history_.LastP();
  const double target = std::min(last.target, 0.9 * BitsPerAnchor());
  // The lower the QP, the more bits one step down costs.
  if (const int decrease = DecreaseAfterSmallPicture(last.bits, target); decrease > 0) {
    return last.qp - std::min(decrease, last.qp <= 32 ? 1 : last.qp <= 38 ? 2 : 4);
  }
  int change = Offset(kDelayOffsetsP);
  if (change < 0 && (last.qp < 23 || last.bits >= 0.8 * target)) change = 0;
  if (change == 0 && last.bits >= 1.25 * BitsPerAnchor()) change = 1;
  return last.qp + change;
}

}  // namespace jvt
