// The picture-level controller's QP rules for a live stream (an infinite GOP). Bits spent over
// target wait in the sender's queue; the QP goes by how much of the allowed delay they use up.
#pragma once

#include "control/rate/pic_rc_history.h"
#include "control/rate/pic_rc_tables.h"
#include "control/rate/pic_rc_window.h"
#include "core/picture_buffer.h"
#include "encoder/comp_params.h"

namespace jvt {

// The QPs that the rules return are not clipped.
class DelayRules {
 public:
  DelayRules(const compParams& params, PictureRate rate, const PicRcRateState& window,
             const PicRcHistory& history);

  int PicRC_ChooseQpI(const PictureBuffer& picture, double target);  // Not the stream's first.
  int PicRC_ChooseQpP();
  int PicRC_ChooseQpB();

  // Sizes the delay budget for a rate.
  void SetBudget(double bits_per_sec, double frames_per_sec);

  // The size of a coded picture other than the stream's first.
  void NoteBits(double bits, double target);

 private:
  // Bits spent beyond some allowance.
  struct Backlog {
    float kbit = 0;
    float share = 0;  // Per cent of the budget, when it was last measured.
  };

  void MeasureShares();
  int Offset(const DelayOffsets& offsets) const;
  int OpeningQpP() const;
  int BufferRuleQpP() const;
  double BitsPerAnchor() const { return anchor_distance_ * window_.BitsPerPicture(); }

  const PicRcRateState& window_;
  const PicRcHistory& history_;
  const bool regression_;
  const bool good_camera_;
  const int anchor_distance_;
  const int delay_frames_;
  const double idr_qp_factor_;

  float budget_kbit_ = 0;
  Backlog over_target_;
  Backlog over_average_;
};

}  // namespace jvt
