/*
 * Derives dependent encoder settings from a few given ones: reference counts, QPs, the chroma
 * offset, key-frame periods and the rate-control window. Apart from the pure calculations, the
 * functions change the parameters in place and read fields such as idrIntervalInFrames as they
 * stand, so those must be settled before the call.
 */
#include "encoder/comp_params.h"

#include <algorithm>

#include "core/parameter_sets.h"

namespace jvt {
namespace {

// Temporal direct follows the co-located block to its reference, which may be the oldest that the
// anchor had; the store keeps one frame more, so that it outlives the anchor's own arrival.
int ExtraFramesForTemporalDirect(const compParams& params) {
  // The variable pattern makes B pictures whatever their number was set to.
  const bool has_b = params.num_non_ref_frames > 0 ||
                     params.precompFrameTypeSelection == FrameTypeSelection::kVariable;
  // The condition converts to 0 or 1 frames.
  return params.numberOfActiveRefIdx > 1 && !params.direct_spatial_mv_pred_flag && has_b;
}

// The limits are inclusive: 352x288 still gets 150, and 1280x720 gets 90.
uint32_t IdrIntervalForArea(int64_t area) {
  if (area <= kAreaCif) return 150;
  if (area <= kAreaSd) return 120;
  if (area <= kArea720p) return 90;
  return 60;
}

void SetRcWindow(compParams& params, uint32_t frames, uint32_t delay, float idr_limit_factor) {
  params.numFrmsToCode = static_cast<int>(std::min<uint32_t>(frames, INT32_MAX));
  params.numDelayFramesForRCdecision = static_cast<int>(delay);
  params.limitFactorForQpOfIdrInRC = idr_limit_factor;
}

}  // namespace

// A request for 16 with temporal direct in use becomes 15, so that NumRefFrames comes to 16 with
// the extra frame. Requests below 1 become 1.
int ActiveReferenceCount(const compParams& params) {
  return std::clamp(params.numberOfActiveRefIdx, 1,
                    kMaxNumRefFrames - ExtraFramesForTemporalDirect(params));
}

int NumRefFrames(const compParams& params) {
  // A B picture needs an anchor on either side.
  return std::max(2, ActiveReferenceCount(params)) + ExtraFramesForTemporalDirect(params);
}

// Two straight lines meet at the middle QP, each rounded to the nearest step by adding about half
// the divisor. The default quality of 767 is a loss of 256, giving 12 + (14 * 256 + 256) / 512 =
// 19.
int ConvertSpatialQualityToQp(int spatial_quality) {
  const int loss = 1023 - std::clamp(spatial_quality, 0, 1023);
  if (loss <= 511) {
    return kQpAtBestQuality + ((kQpAtMiddleQuality - kQpAtBestQuality) * loss + 256) / 512;
  }
  return kQpAtMiddleQuality + ((kQpAtWorstQuality - kQpAtMiddleQuality) * (loss - 511) + 255) / 511;
}

void SetSpatialQualityMode(compParams& params) {
  params.numFrmsToCode = static_cast<int>(params.numberOfFramesToEncode);
  // Either of these two zeros is enough for IsRateControlOn to say no.
  params.initialBitsPerSec = 0;
  params.rcType = 0;
  params.passes = std::min(params.passes, 1);
  params.SetAllQps(ConvertSpatialQualityToQp(params.spatialQuality));
}

void SetRCWindowFromIdrInterval(compParams& params) {
  params.rcQpLimitMode = true;
  const uint32_t period = params.idrIntervalInFrames;
  if (period <= 5) {
    // A period of 5 gives a window and a delay of 3; a period of 0 still gives 1.
    SetRcWindow(params, period / 2 + 1, period / 2 + 1, 1.5f);
  } else if (period <= kDefaultRcWindow) {
    SetRcWindow(params, period, 5, 1.25f);
  } else {
    SetRcWindow(params, kDefaultRcWindow, kDefaultRcWindow, 1.25f);
  }
}

void SetRCWindowFromKeyFrameIntervals(compParams& params) {
  const uint32_t idr = params.idrIntervalInFrames;
  const uint32_t intra = params.ifrmIntervalInFrames;
  if (idr == 1 || intra == 1) {
    SetRcWindow(params, 1, 1, 1.5f);
  } else if (idr == kIntervalNotSet) {
    SetRcWindow(params, kDefaultRcWindow, 30, 1.5f);
  } else {
    SetRcWindow(params, intra > 1 && intra < idr ? intra : idr, 30, 1.5f);
  }
}

void SetChromaQpOffsetFromBitRate(compParams& params) {
  const uint32_t rate = params.initialBitsPerSec;
  // Without a bit rate, or above 6 Mbit/s, the offset keeps the value it had.
  if (rate == 0 || rate > 6'000'000) return;
  params.chroma_qp_index_offset = rate <= 100'000 ? -8 : rate <= 1'500'000 ? -5 : -3;
}

void SetIdrIntervalFromPictureSize(compParams& params) {
  params.idrIntervalInFrames = IdrIntervalForArea(params.Area());
  params.numFrmsToCode = static_cast<int>(params.idrIntervalInFrames);
}

void SetMultiPassKeyFrameDefaults(compParams& params) {
  params.precompFrameTypeSelection = FrameTypeSelection::kFixed;
  params.maxShiftOfIdrAndI = 1;
  params.precompMotion = true;
  // A longer look-ahead that is already set is kept. Unlike SetIdrIntervalFromPictureSize, this
  // function leaves numFrmsToCode alone.
  params.precompLookAhead = std::max(params.precompLookAhead, 1);
  params.idrIntervalInFrames = IdrIntervalForArea(params.Area());
}

}  // namespace jvt
