#include "control/rate/rate_control.h"

#include <algorithm>
#include <optional>

#include "control/rate/bit_alloc.h"
#include "control/rate/pic_rc.h"
#include "control/rate/qp_limits.h"
#include "control/rate/rate_qp_model.h"
#include "control/rate_math.h"
#include "core/qp.h"
#include "encoder/frame_data.h"

namespace jvt {
namespace {

// The targets of the macroblock model, in average pictures, before MbModelTargetScale.
constexpr ByPictureType<double> kMbModelTargets = {.i = 10, .p = 1.5, .b = 0.5};

using PictureCounts = ByPictureType<int64_t>;

// The pictures of `frames` frames from an I or IDR picture up to the next one. After the intra
// picture, each run of `b_pictures` B pictures is closed by a P picture, and the last run is cut
// short. Before an IDR picture a P picture takes the place of its last B picture, which could not
// come after the IDR picture in decoding order; before an I picture the run takes that as its later
// reference.
PictureCounts CountStretch(int64_t frames, int b_pictures, bool ends_before_idr) {
  const int64_t after_intra = frames - 1;
  int64_t p = after_intra / (b_pictures + 1);
  if (ends_before_idr && after_intra % (b_pictures + 1) != 0) ++p;
  return {.i = 1, .p = p, .b = after_intra - p};
}

double TargetSum(const PictureCounts& counts) {
  return kMbModelTargets.i * counts.i + kMbModelTargets.p * counts.p + kMbModelTargets.b * counts.b;
}

// The periods as the frame-type selection takes them, in frames or else in seconds. A period that a
// known count of frames does not reach brings no I picture after the first. Scene changes and
// requested key frames add IDR pictures, and the variable pattern ends runs of B pictures early
// where the motion asks; the settings give only the regular key frames and the longest runs, so
// the targets plan for those.
KeyFramePattern KeyFramePatternOf(const compParams& params) {
  const auto period = [&params](uint32_t frames, float seconds) -> uint32_t {
    const uint32_t frames_apart = KeyFramePeriod(frames, seconds, params.initialFramesPerSec);
    const uint32_t count = params.numberOfFramesToEncode;
    return count != 0 && frames_apart >= count ? 0 : frames_apart;
  };
  const bool variable = params.precompFrameTypeSelection == FrameTypeSelection::kVariable;
  const int run = params.num_non_ref_frames;
  return {.idrPeriod = period(params.idrIntervalInFrames, params.idrIntervalInSecs),
          .iPeriod = period(params.ifrmIntervalInFrames, params.ifrmIntervalInSecs),
          .bPictures = variable ? std::min(run, kLongestVariableBRun) : run};
}

ByPictureType<double> MbModelTargets(const compParams& params) {
  const double scale = MbModelTargetScale(KeyFramePatternOf(params));
  return {.i = kMbModelTargets.i * scale,
          .p = kMbModelTargets.p * scale,
          .b = kMbModelTargets.b * scale};
}

// Every controller whose bit is set in rcType sees every picture; the last one sets the picture's
// QP.
class RcState final : public RateControl {
 public:
  explicit RcState(const compParams& params) {
    const int mb_count = params.WidthInMbs() * params.HeightInMbs();
    rate_.Follow(params.initialBitsPerSec, params.initialFramesPerSec);
    if (params.rcType & kRcPictureLevel) picture_level_.emplace(params, rate_);
    if (params.rcType & kRcMacroblockModel) {
      mb_model_.emplace(mb_count);
      mb_targets_ = MbModelTargets(params);
    }
    if (params.rcType & kRcBitAlloc) bit_alloc_.emplace(rate_, ActiveReferenceCount(params));
    limit_qps_ = picture_level_ && params.rcQpLimitMode;
    low_rate_ = IsLowRate(rate_, mb_count);
  }

  int RC_BeforeEncoding(const PictureToCode& picture) override {
    Frame& frame = picture.frame;
    EncoderFrameData& data = *frame.encoder;
    const SliceType type = frame.pixInfo.sliceType;
    data.isSkipped = false;
    rate_.Follow(data.bitsPerSec, data.framesPerSec);

    int qp = kUninformedQp;
    if (picture_level_) qp = picture_level_->PicRC_ChooseQp(frame, picture.pendingB, rate_);
    if (mb_model_) {
      qp = picture.lastQps.Before(type).value_or(kUninformedQp);
      mb_model_->BeginFrame(data.mbMotionResults, data.precompAnalysis, type,
                            TruncateToInt(rate_.BitsPerPicture() * mb_targets_[type]));
    }
    if (bit_alloc_) qp = bit_alloc_->ChooseFrameQp(frame, picture.refLists, rate_);
    if (limit_qps_) qp = LimitQpByOtherTypes(type, qp, picture.lastQps, low_rate_);
    return ClipQp(qp);
  }

  float RC_AfterEncoding(Frame& frame, int qp, int64_t bits, int64_t texture_bits) override {
    if (picture_level_) {
      picture_level_->PicRC_UpdateAfterPicture(frame.pixInfo.sliceType, qp,
                                               static_cast<double>(bits));
    }
    if (bit_alloc_) bit_alloc_->Update(frame, qp, bits - texture_bits, texture_bits);
    return static_cast<float>(mb_model_ && !picture_level_ ? mb_model_->GetAverageQp() : qp);
  }

  bool ControlsMacroblocks() const override { return mb_model_.has_value(); }
  int ComputeMbQp(int mb_addr) override { return mb_model_->ComputeMbQp(mb_addr); }
  void UpdateMb(int mb_addr, const MbBits& bits) override { mb_model_->UpdateMb(mb_addr, bits); }

 private:
  PictureRate rate_;  // The last usable one that a frame came with.
  std::optional<PicRcModel> picture_level_;
  std::optional<RateQpModel> mb_model_;
  ByPictureType<double> mb_targets_;  // In average pictures.
  std::optional<BitAlloc> bit_alloc_;
  bool limit_qps_ = false;
  bool low_rate_ = false;  // Of the rate at the start.
};

}  // namespace

double MbModelTargetScale(const KeyFramePattern& pattern) {
  const int b = pattern.bPictures;
  if (pattern.idrPeriod == 0 && pattern.iPeriod == 0) {
    // The first picture, the only I picture, is left out: each P picture and its run of B
    // pictures make a period.
    return (1.0 + b) / (kMbModelTargets.p + kMbModelTargets.b * b);
  }
  if (pattern.idrPeriod == 0) {
    return pattern.iPeriod / TargetSum(CountStretch(pattern.iPeriod, b, false));
  }
  // Each IDR picture starts the I period anew, so the last stretch before it may be shorter.
  const int64_t idr = pattern.idrPeriod;
  const int64_t i = pattern.iPeriod != 0 && pattern.iPeriod < idr ? pattern.iPeriod : idr;
  const int64_t before_i = (idr - 1) / i;  // Stretches that an I picture ends.
  const double sum = before_i * TargetSum(CountStretch(i, b, false)) +
                     TargetSum(CountStretch(idr - before_i * i, b, true));
  return idr / sum;
}

std::unique_ptr<RateControl> RC_Init(const compParams& params) {
  return std::make_unique<RcState>(params);
}

}  // namespace jvt
