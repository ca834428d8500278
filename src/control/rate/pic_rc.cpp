/*
 * Takes each picture through PicRC_ChooseQp and then PicRC_UpdateAfterPicture, in that order: the
 * first leaves target_ and chosen_qp_ behind, and the second books the coded size against them.
 * RuleQp proposes a QP, which the scene-change limit, the motion offset and the final clamp then
 * adjust in turn. Both sets of rules read the same history_, so what one picture took steers the
 * next.
 */
#include "control/rate/pic_rc.h"

#include <algorithm>

#include "core/qp.h"
#include "encoder/frame_data.h"

namespace jvt {
namespace {

// For so many pictures after a scene change the QP does not fall far below that of the I picture.
constexpr int kPicturesToSteady = 3;
constexpr int kHighestHintedQp = 42;

bool StartsScene(const Frame* frame) {
  return frame && (frame->encoder->sceneChangeFlag || frame->encoder->sceneCutFlag);
}

// A reference of 0 is a picture that has not come yet.
int PicRC_LimitQpAround(int qp, int reference, double fraction) {
  if (reference == 0) return qp;
  const int width = static_cast<int>(reference * fraction);
  return std::clamp(qp, reference - width, reference + width);
}

int ApplyMotionOffset(int qp, int offset) {
  const int hinted = qp + std::clamp(offset, -(qp >> 3), qp >> 2);
  // The cap holds back only the offset: a QP of 40 with an offset of 5 becomes 42, while 44 stays
  // 44.
  return std::min(hinted, std::max(qp, kHighestHintedQp));
}

}  // namespace

PicRcModel::PicRcModel(const compParams& params, PictureRate rate)
    : extra_care_(params.rcExtraCareForSceneChange),
      window_(params, rate),
      group_rules_(params, rate, history_) {
  if (params.infiniteGOP) delay_rules_.emplace(params, rate, window_, history_);
  if (params.rcMotionHint) motion_hint_.emplace(rate);
}

int PicRcModel::PicRC_ChooseQp(const Frame& frame, const Frame* pending_b, PictureRate input) {
  const SliceType type = frame.pixInfo.sliceType;
  const PicRcRateState::Target target = window_.PicRC_SetPictureTargets(type, input);
  target_ = target.bits;

  int qp = RuleQp(frame);
  if (extra_care_) {
    // A P picture is coded before the pending B picture, so it can be the first one coded from a
    // new scene.
    const bool scene_change =
        StartsScene(&frame) || (type == SliceType::kP && StartsScene(pending_b));
    qp = SteadyRoundSceneChange(type, qp, scene_change);
  }
  if (motion_hint_ && type != SliceType::kI) {
    // B pictures are passed in too, though their offset is dropped, so that the running average of
    // motion takes them in.
    const int offset = motion_hint_->PicRC_MotionHint(frame.encoder->precompAnalysis.motionMasking,
                                                      window_.PlannedBitsPerPicture());
    if (type == SliceType::kP) qp = ApplyMotionOffset(qp, offset);
  }
  if (delay_rules_ && target.rateChanged) {
    delay_rules_->SetBudget(window_.BitsPerSec(), window_.FramesPerSec());
  }
  chosen_qp_ = std::clamp(qp, kMinControlledQp, kMaxQp);
  return chosen_qp_;
}

void PicRcModel::PicRC_UpdateAfterPicture(SliceType type, int qp, double bits) {
  window_.PicRC_UpdateComplexity(type, qp, bits);
  if (motion_hint_ && type != SliceType::kI) motion_hint_->NoteBits(bits);
  if (DelayRulesApply()) delay_rules_->NoteBits(bits, target_);
  history_.Note(type, chosen_qp_, target_, qp, bits);
}

int PicRcModel::RuleQp(const Frame& frame) {
  const bool by_delay = DelayRulesApply();
  switch (frame.pixInfo.sliceType) {
    case SliceType::kP:
      return by_delay ? delay_rules_->PicRC_ChooseQpP()
                      : group_rules_.PicRC_ChooseQpP(frame, target_);
    case SliceType::kB:
      return by_delay ? delay_rules_->PicRC_ChooseQpB()
                      : group_rules_.PicRC_ChooseQpB(frame, target_);
    default:
      return by_delay ? delay_rules_->PicRC_ChooseQpI(frame.picture, target_)
                      : group_rules_.PicRC_ChooseQpI(frame, target_);
  }
}

// What the last pictures took says little about a new scene, so its QPs stay near known ones. A key
// frame within a scene stays near the P pictures, or it would flicker.
int PicRcModel::SteadyRoundSceneChange(SliceType type, int qp, bool scene_change) {
  const int i_qp = history_.chosenQpI, p_qp = history_.LastP().qp;
  if (type == SliceType::kI) {
    if (!scene_change) return PicRC_LimitQpAround(qp, p_qp, 0.2);
    pictures_since_scene_change_ = 0;
    return qp;
  }
  const bool is_p = type == SliceType::kP;
  if (scene_change) return PicRC_LimitQpAround(qp, is_p ? i_qp : p_qp, 0.1);

  const bool falls_early = pictures_since_scene_change_ < kPicturesToSteady && qp < i_qp;
  if (is_p || falls_early) ++pictures_since_scene_change_;
  return falls_early ? PicRC_LimitQpAround(qp, i_qp, is_p ? 0.15 : 0.2) : qp;
}

}  // namespace jvt
