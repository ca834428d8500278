// The picture-level controller's QP rules for a stream of groups of pictures. As in Test Model 5,
// each picture type has a virtual buffer of the bits spent over target, and the quantiser is
// proportional to its fullness.
#pragma once

#include "control/rate/pic_rc_history.h"
#include "control/rate/pic_rc_measures.h"
#include "core/frame.h"
#include "encoder/comp_params.h"

namespace jvt {

// The QP of a quantiser step, within 18..48 and at most 2 from `last_qp`.
int PicRC_QuantiserToQp(double quantiser, SliceType type, int last_qp);

// The QP at which an I picture is expected to take `target_bits`.
int IntraModelQp(int texture_index, int mb_count, double target_bits);

// The QPs that the rules return are not clipped.
class GroupRules {
 public:
  GroupRules(const compParams& params, PictureRate rate, const PicRcHistory& history);

  int PicRC_ChooseQpI(const Frame& frame, double target);
  int PicRC_ChooseQpP(const Frame& frame, double target);
  int PicRC_ChooseQpB(const Frame& frame, double target);

 private:
  int BufferQp(const Frame& frame, double target);
  int QpCeiling(int texture_index) const;

  const PicRcHistory& history_;
  const bool regression_;
  const int mb_count_;
  const int rate_class_;
  const double reaction_;          // The fullness, in bits, that gives a quantiser of 31.
  const double initial_fullness_;  // Gives a quantiser of 10.
  ByPictureType<double> fullness_;
  RelativeActivity activity_;
};

}  // namespace jvt
