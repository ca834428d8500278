// The bit allocation of the picture-level controller, after MPEG-2 Test Model 5: the bits left in a
// window of pictures are shared out by how complex the last picture of each type was.
//
// An I picture opens a window, which inherits what the one before saved or overspent. With an
// infinite GOP the window is refilled about once a second, and only then takes up a new bit rate.
#pragma once

#include <cstdint>

#include "control/rate/picture_rate.h"
#include "encoder/comp_params.h"

namespace jvt {

// Kb of Test Model 5: B pictures are quantised this much more coarsely than the others.
inline constexpr double kBQuantiserRatio = 1.4f;

class PicRcRateState {
 public:
  PicRcRateState(const compParams& params, PictureRate rate);

  struct Target {
    double bits;       // Positive and finite.
    bool rateChanged;  // The window took up a new bit rate with this picture.
  };

  // Takes the next picture out of the window. `input` is the rate that came with its frame.
  Target PicRC_SetPictureTargets(SliceType type, PictureRate input);

  void PicRC_UpdateComplexity(SliceType type, int qp, double bits);

  // The rate in use.
  double BitsPerSec() const { return bits_per_sec_; }
  double FramesPerSec() const { return frames_per_sec_; }
  double BitsPerPicture() const { return BitsPerSec() / FramesPerSec(); }

  // What the window had for each picture when it was opened; whole bits.
  double PlannedBitsPerPicture() const { return planned_bits_per_picture_; }

 private:
  void FollowFrameRate(double input);
  double UnusedAllowance() const;
  double ReleaseExcess(double saved);
  void OpenWindow();
  void Refill();
  bool Slide(SliceType type, PictureRate input);
  double ShareOf(SliceType type) const;

  const bool infinite_gop_;
  const bool motion_hint_;
  const int anchor_distance_;
  const int64_t length_;          // Pictures that the bits are shared out among.
  const int64_t planned_length_;  // The same with a margin for a key frame that comes late.
  const double min_target_;

  float bits_per_sec_;
  float frames_per_sec_ = 0;  // 0 before the first picture.
  ByPictureType<double> complexity_;

  double bits_left_ = 0;
  int64_t p_left_ = 0;  // Both counts may fall below 0.
  int64_t b_left_ = 0;
  int64_t pictures_since_i_ = 0;
  double opening_bits_ = 0;
  double planned_bits_per_picture_ = 0;
  double carried_excess_ = 0;  // Saved (or overspent) bits that no window has been given yet.
  int refill_length_ = 30;
  bool refilled_ = false;  // Since the I picture.
};

}  // namespace jvt
