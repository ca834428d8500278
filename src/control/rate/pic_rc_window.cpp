#include "control/rate/pic_rc_window.h"

#include <algorithm>
#include <cmath>

namespace jvt {
namespace {

// Without an infinite GOP a window ends with an anchor picture.
int64_t WindowLength(const compParams& params) {
  if (params.infiniteGOP) return params.numFrmsToCode > 0 ? params.numFrmsToCode : kDefaultRcWindow;
  const int64_t frames = params.numFrmsToCode > 0 ? params.numFrmsToCode : INT32_MAX;
  const int distance = params.num_non_ref_frames + 1;
  const int64_t anchor_count = frames / distance + frames % distance;
  return distance * (anchor_count - 1) + 1;
}

}  // namespace

PicRcRateState::PicRcRateState(const compParams& params, PictureRate rate)
    : infinite_gop_(params.infiniteGOP),
      motion_hint_(params.rcMotionHint),
      anchor_distance_(params.num_non_ref_frames + 1),
      length_(WindowLength(params)),
      planned_length_(length_ + 1 + (motion_hint_ ? (length_ + 1) / 8 : 0)),
      min_target_(rate.BitsPerPicture() / 8),
      bits_per_sec_(static_cast<float>(rate.BitsPerSec())),
      complexity_{.i = 160 * rate.BitsPerSec() / 115,
                  .p = 60 * rate.BitsPerSec() / 115,
                  .b = 42 * rate.BitsPerSec() / 115} {}

PicRcRateState::Target PicRcRateState::PicRC_SetPictureTargets(SliceType type, PictureRate input) {
  FollowFrameRate(input.FramesPerSec());
  if (type == SliceType::kI) {
    OpenWindow();
    return {ShareOf(type), false};
  }
  // The key frame that should have ended the window has not come.
  const bool overrun = pictures_since_i_ >= planned_length_ && p_left_ <= 0;
  if (!infinite_gop_ && type == SliceType::kP && overrun) Refill();

  const double bits = ShareOf(type);
  --(type == SliceType::kP ? p_left_ : b_left_);
  return {bits, infinite_gop_ && Slide(type, input)};
}

void PicRcRateState::PicRC_UpdateComplexity(SliceType type, int qp, double bits) {
  complexity_[type] = bits * std::exp2((qp - 12) / 6.0);
  bits_left_ -= bits;
  ++pictures_since_i_;
}

void PicRcRateState::FollowFrameRate(double input) {
  if (frames_per_sec_ == 0) {
    frames_per_sec_ = static_cast<float>(input);
  } else if (!infinite_gop_) {
    frames_per_sec_ = static_cast<float>(0.1f * input + 0.9f * FramesPerSec());
  }
}

// The bits in the window that were meant for pictures which it will not see.
double PicRcRateState::UnusedAllowance() const {
  if (refilled_) return static_cast<double>(p_left_ + b_left_) * BitsPerPicture();
  const auto unseen = static_cast<double>(planned_length_ - pictures_since_i_);
  return std::trunc(unseen * opening_bits_ / static_cast<double>(planned_length_));
}

// The bits of a new window under the motion hint: beyond a tenth of a window saved or a fifth
// overspent, only half is settled now, so that quality does not jump at the key frame.
double PicRcRateState::ReleaseExcess(double saved) {
  carried_excess_ += saved;
  const double limit = 0.2 * opening_bits_;
  const double within = std::clamp(carried_excess_, -limit, limit / 2);
  const double released = (carried_excess_ - within) / 2 + within;
  const double bits = static_cast<double>(planned_length_) * BitsPerPicture() + released;
  if (bits < 0) return 0;
  carried_excess_ -= released;
  return bits;
}

void PicRcRateState::OpenWindow() {
  const double saved = bits_left_ - UnusedAllowance();
  bits_left_ =
      motion_hint_ ? ReleaseExcess(saved) : saved + static_cast<double>(length_) * BitsPerPicture();
  opening_bits_ = std::trunc(bits_left_ + 0.5);
  planned_bits_per_picture_ = std::trunc(bits_left_ / static_cast<double>(planned_length_));
  p_left_ = length_ / anchor_distance_;
  b_left_ = length_ - 1 - p_left_;
  pictures_since_i_ = 0;
  refilled_ = false;
}

void PicRcRateState::Refill() {
  p_left_ = refill_length_ / anchor_distance_;
  b_left_ = refill_length_ - p_left_;
  bits_left_ += refill_length_ * BitsPerPicture();
  refilled_ = true;
}

// Refills the window of an infinite GOP after its last B picture, or its last P picture if there
// are no B pictures. Returns whether the bit rate changed.
bool PicRcRateState::Slide(SliceType type, PictureRate input) {
  const bool is_b = type == SliceType::kB;
  if (is_b ? b_left_ > 0 : anchor_distance_ > 1 || p_left_ > 0) return false;

  const float old_bits_per_sec = bits_per_sec_;
  bits_per_sec_ = static_cast<float>(input.BitsPerSec());
  frames_per_sec_ = static_cast<float>(input.FramesPerSec());
  if (is_b) {
    frames_per_sec_ = std::clamp(frames_per_sec_, 2.0f, 30.0f);
    refill_length_ = static_cast<int>(std::lround(frames_per_sec_)) / 2 * 2;
  }
  Refill();
  return bits_per_sec_ != old_bits_per_sec;
}

double PicRcRateState::ShareOf(SliceType type) const {
  const auto p = static_cast<double>(p_left_), b = static_cast<double>(b_left_);
  const ByPictureType<double>& x = complexity_;
  // What is left of the window, counted in pictures of this type.
  const double pictures = type == SliceType::kI
                              ? 1 + p * x.p / x.i + b * x.b / (kBQuantiserRatio * x.i)
                          : type == SliceType::kP ? p + b * x.b / (kBQuantiserRatio * x.p)
                                                  : b + p * kBQuantiserRatio * x.p / x.b;
  // The counts run out at the end of a group, but there is always this picture.
  return std::max(bits_left_ / std::fmax(pictures, 1), min_target_);
}

}  // namespace jvt
