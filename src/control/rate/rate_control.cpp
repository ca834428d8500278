#include "control/rate/rate_control.h"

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

// The targets of the macroblock model, in average pictures.
constexpr ByPictureType<double> kMbModelTargets = {.i = 10, .p = 1.5, .b = 0.5};

// Every controller whose bit is set in rcType sees every picture; the last one sets the picture's
// QP.
class RcState final : public RateControl {
 public:
  explicit RcState(const compParams& params) {
    const int mb_count = params.WidthInMbs() * params.HeightInMbs();
    rate_.Follow(params.initialBitsPerSec, params.initialFramesPerSec);
    if (params.rcType & kRcPictureLevel) picture_level_.emplace(params, rate_);
    if (params.rcType & kRcMacroblockModel) mb_model_.emplace(mb_count);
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
                            TruncateToInt(rate_.BitsPerPicture() * kMbModelTargets[type]));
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
  std::optional<BitAlloc> bit_alloc_;
  bool limit_qps_ = false;
  bool low_rate_ = false;  // Of the rate at the start.
};

}  // namespace

std::unique_ptr<RateControl> RC_Init(const compParams& params) {
  return std::make_unique<RcState>(params);
}

}  // namespace jvt
