// The picture-level rate controller: one QP for each picture.
//
// The window (pic_rc_window.h) gives the picture a target. One of two sets of rules turns that into
// a QP: the group rules, or with an infinite GOP the delay rules. The QP is then held steady round
// scene changes and moved with the picture's motion, as far as the parameters ask for that.
#pragma once

#include <cstdint>
#include <optional>

#include "control/rate/pic_rc_delay_rules.h"
#include "control/rate/pic_rc_group_rules.h"
#include "core/frame.h"
#include "encoder/comp_params.h"

namespace jvt {

class PicRcModel {
 public:
  PicRcModel(const compParams& params, PictureRate rate);
  PicRcModel(const PicRcModel&) = delete;  // The rules refer to its members.
  PicRcModel& operator=(const PicRcModel&) = delete;

  // Returns 12..51. The frame holds its source samples and the look-ahead's analysis; the first one
  // is an I picture. `pending_b` may be null: the B picture shown before `frame` and coded after
  // it.
  int PicRC_ChooseQp(const Frame& frame, const Frame* pending_b, PictureRate input);

  // The QP that the picture was really coded with, and its size.
  void PicRC_UpdateAfterPicture(SliceType type, int qp, double bits);

 private:
  bool DelayRulesApply() const { return delay_rules_ && history_.coded.i.count > 0; }
  int RuleQp(const Frame& frame);
  int SteadyRoundSceneChange(SliceType type, int qp, bool scene_change);

  const bool extra_care_;
  PicRcRateState window_;
  PicRcHistory history_;
  GroupRules group_rules_;
  std::optional<DelayRules> delay_rules_;
  std::optional<MotionHint> motion_hint_;
  int64_t pictures_since_scene_change_ = 0;

  // Of the picture being coded.
  double target_ = 0;
  int chosen_qp_ = 0;
};

}  // namespace jvt
