/*
 * Keeps the per-frame records of a multi-pass encode and derives averages, rate errors and the QPs
 * of the next pass from them. Look-ahead findings lie in display order, coded frames of this pass
 * and the one before in decoding order, and current_[i].displayIndex links the two. A pass runs
 * ResetPassSums, AddFrameMetaData for each frame, then ComputePassStatistics; the bit rate can be
 * read after that. Corrections change a frame's extra masking and QP offset, which PlannedQp picks
 * up when BuildQpPlan fills the plan and moves this pass's bits and QPs into previous_.
 */
#include "control/multipass/mp_meta_data.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "control/rate_math.h"
#include "core/qp.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

template <typename Term>
double Sum(FrameRange range, Term term) {
  double sum = 0;
  for (int i = range.start; i <= range.end; ++i) sum += term(i);
  return sum;
}

// Divides by the number of frames, so the range must hold at least one; {0, -1} gives NaN, not 0.
template <typename Term>
double Mean(FrameRange range, Term term) {
  return Sum(range, term) / range.Count();
}

}  // namespace

MPMetaData::MPMetaData(uint32_t frames) : sources_(frames), current_(frames), previous_(frames) {}

bool MPMetaData::CheckIndex(const char* caller, uint32_t display_index) const {
  if (display_index < nFrames()) return true;
  Diagnose("{MPMetaData %s} displayOdrIdx (%u) exceeds expected number of frames (%u)\n", caller,
           display_index, nFrames());
  return false;
}

bool MPMetaData::CheckRange(const char* caller, FrameRange range) const {
  if (range.start >= 0 && range.end <= AllFrames().end) return true;
  Diagnose("{MPMetaData %s} can't access frame bits between frames %d and %d!\n", caller,
           range.start, range.end);
  return false;
}

// Returns a copy, because an empty sequence has no last frame to refer to and answers with a
// default one: type kP, no scene change, strength 0.
MPMetaData::SourceFrame MPMetaData::SourceOrLast(const char* caller, uint32_t display_index) const {
  if (CheckIndex(caller, display_index)) return sources_[display_index];
  return sources_.empty() ? SourceFrame() : sources_.back();
}

FrameTypeCode MPMetaData::GetFrameType(uint32_t display_index) const {
  return SourceOrLast(__func__, display_index).type;
}

void MPMetaData::SetFrameTypeFromPrecomp(uint32_t display_index, FrameTypeCode type) {
  if (CheckIndex(__func__, display_index)) sources_[display_index].type = type;
}

bool MPMetaData::GetSceneChangeFromPrecomp(uint32_t display_index) const {
  return SourceOrLast(__func__, display_index).sceneChange;
}

void MPMetaData::SetSceneChangeFromPrecomp(uint32_t display_index, bool scene_change) {
  if (CheckIndex(__func__, display_index)) sources_[display_index].sceneChange = scene_change;
}

uint32_t MPMetaData::GetFrameMaskingStrength(uint32_t display_index) const {
  return SourceOrLast(__func__, display_index).maskingStrength;
}

void MPMetaData::SetFrameMaskingStrength(uint32_t display_index, uint32_t strength) {
  if (!CheckIndex(__func__, display_index)) return;
  // Capping before the value becomes an int keeps a large uint32_t from turning negative.
  sources_[display_index].maskingStrength = std::min(strength, kMaxMaskingStrength);
}

int MPMetaData::GetFrameExtraMasking(uint32_t display_index) const {
  assert(display_index < nFrames());
  return sources_[display_index].extraMasking;
}

void MPMetaData::SetFrameExtraMasking(uint32_t display_index, int extra_masking) {
  assert(display_index < nFrames());
  sources_[display_index].extraMasking = extra_masking;
}

int MPMetaData::GetFrameQpOffset(uint32_t display_index) const {
  assert(display_index < nFrames());
  return sources_[display_index].qpOffset;
}

void MPMetaData::SetFrameQpOffset(uint32_t display_index, int qp_offset) {
  assert(display_index < nFrames());
  sources_[display_index].qpOffset = qp_offset;
}

Result MPMetaData::AddFrameMetaData(const FrameMetaData& frame) {
  // The count of frames added so far is the decoding index of this one, so both indices are tested
  // before current_ is written. The overrun flag keeps PassIsComplete() false even when the count
  // equals nFrames().
  if (sums_.frames >= nFrames() || frame.displayIndex >= nFrames()) {
    sums_.overrun = true;
    return Refuse(Result::kParamErr,
                  "{MPMetaData AddFrameMetaData()} decodeOdrIdx (%u) or displayOdrIdx (%u) equals "
                  "or exceeds number of frames (%u)!\n",
                  sums_.frames, frame.displayIndex, nFrames());
  }
  current_[sums_.frames++] = {frame.displayIndex, frame.frameBits, frame.pictureQp, frame.psnr};
  const double coded_share = 1.0 - frame.skippedShare;
  sums_.bits += frame.frameBits;
  sums_.qp += frame.pictureQp;
  // Skipped macroblocks carry no weight: QP 30 with nothing skipped and QP 40 with half skipped
  // average (30 + 20) / 1.5 = 33.3, not 35.
  sums_.weightedQp += frame.pictureQp * coded_share;
  sums_.codedShare += coded_share;
  // The first frame has no motion; its word holds its spatial activity, which stands in for the
  // motion only when there is no other frame.
  if (frame.displayIndex > 0 || nFrames() == 1) sums_.motion += frame.precompMotionCost;
  if (!(sums_.secondsPerUnit > 0)) {
    // The host's time scale is not in the record: take the first frame to last one frame period.
    statistics_.frameRate = frame.framesPerSec;
    // A duration of 1001 units at 29.97 frames per second means about 30000 units per second.
    // While the product is not positive, secondsPerUnit stays 0 and the next frame is tried.
    const double units_per_second = frame.displayDuration * statistics_.frameRate;
    sums_.secondsPerUnit = units_per_second > 0 ? 1 / units_per_second : 0;
  }
  sums_.duration += frame.displayDuration;
  return Result::kOk;
}

void MPMetaData::ComputePassStatistics() {
  assert(PassIsComplete() && nFrames() > 0);
  // The first frame of several adds no motion, so the divisor leaves it out. Half the divisor is
  // added to round to nearest: a sum of 11 over 4 frames gives (11 + 2) / 4 = 3.
  const uint32_t frames_with_motion = std::max(nFrames() - 1, 1u);
  statistics_.avgMotion = (sums_.motion + frames_with_motion / 2) / frames_with_motion;
  statistics_.avgQp = sums_.qp / nFrames();
  statistics_.weightedAvgQp =
      sums_.codedShare > 0 ? sums_.weightedQp / sums_.codedShare : statistics_.avgQp;
  const double seconds = sums_.duration * sums_.secondsPerUnit;
  if (seconds > 0) statistics_.frameRate = nFrames() / seconds;
  // The strengths come from the look-ahead, not from coding, so once their mean has reached 1 the
  // result is kept for later passes.
  if (statistics_.maskingMean < 1) ComputeMaskingStatistics();
}

void MPMetaData::ComputeMaskingStatistics() {
  const auto strength = [this](int i) -> double { return sources_[i].maskingStrength; };
  const double mean = Mean(AllFrames(), strength);
  const double mean_square = Mean(AllFrames(), [&](int i) { return strength(i) * strength(i); });
  statistics_.maskingMean = mean;
  // Mean square minus squared mean can round to just below 0 when the strengths are equal, and the
  // floor keeps the root defined.
  statistics_.maskingSdev = std::sqrt(std::max(mean_square - mean * mean, 0.0));
}

// Divides by nFrames(), not by the frames added, so the pass must be complete: 3,000,000 bits in
// 300 frames at 30 fps make 300,000 bit/s.
double MPMetaData::GetActualBitRate() const {
  return sums_.bits / nFrames() * statistics_.frameRate;
}

double MPMetaData::GetBitRateErrorPercent(uint32_t target) const {
  return target == 0 ? 0 : RoundToNearest1024th((GetActualBitRate() - target) * 100 / target);
}

double MPMetaData::GetCurrBitsForFrames(FrameRange range) const {
  if (!CheckRange(__func__, range)) return 0;
  return Sum(range, [this](int i) { return current_[i].bits; });
}

double MPMetaData::GetPrevBitsForFrames(FrameRange range) const {
  if (!CheckRange(__func__, range)) return 0;
  return Sum(range, [this](int i) { return previous_[i].bits; });
}

double MPMetaData::GetAvgCurrQp(FrameRange range) const {
  return Mean(range, [this](int i) { return current_[i].qp; });
}

double MPMetaData::GetAvgPrevQp(FrameRange range) const {
  return Mean(range, [this](int i) { return previous_[i].qp; });
}

double MPMetaData::GetAvgCurrPsnr(FrameRange range) const {
  return Mean(range, [this](int i) { return current_[i].psnr; });
}

double MPMetaData::GetAvgPrevPsnr(FrameRange range) const {
  return Mean(range, [this](int i) { return previous_[i].psnr; });
}

// Separate from BuildQpPlan, which saves bits and QPs but leaves the PSNR alone.
void MPMetaData::SavePsnrAsPrevious() {
  for (uint32_t i = 0; i < nFrames(); ++i) previous_[i].psnr = current_[i].psnr;
}

// The multiplier acts on strength and extra together, so the corrections of successive passes
// compound: 100 + 20 at 1.5 gives 180.
int MPMetaData::ScaledMasking(uint32_t display_index, double multiplier) const {
  const int masking = sources_[display_index].maskingStrength + GetFrameExtraMasking(display_index);
  return std::min<int>(TruncateToInt(masking * multiplier), kMaxMaskingStrength);
}

// Not clipped.
int MPMetaData::PlannedQp(QpSetting setting, uint32_t display_index) const {
  // With masking off the frame's offset is left out as well, and the nominal QP stands alone.
  if (setting.refLumaSad <= 0) return setting.nominalQp;
  const int masking = sources_[display_index].maskingStrength + GetFrameExtraMasking(display_index);
  return ComputeMaskedQp(setting.nominalQp, setting.refLumaSad, masking, mask_mode_) +
         GetFrameQpOffset(display_index);
}

double MPMetaData::GetSegmentAvgMaskedQp(QpSetting setting, FrameRange range) const {
  return Mean(range, [&](int i) { return ClipQp(PlannedQp(setting, DisplayIndexOf(i))); });
}

double MPMetaData::GetAvgMaskedQp(QpSetting setting) const {
  return GetSegmentAvgMaskedQp(setting, AllFrames());
}

double MPMetaData::EstimateSegmentAvgMaskedQp(QpSetting setting, SegmentCorrection correction,
                                              FrameRange range) const {
  const int qp = setting.nominalQp;
  if (setting.refLumaSad <= 0) return qp;
  return Mean(range, [&](int i) {
    const uint32_t display_index = DisplayIndexOf(i);
    // The clip falls on the nominal QP with its offsets, not on the masked QP: 48 with offset 2
    // and delta 4 is 54, clipped to 51, which leaves an offset of 3.
    const int offset = ClipQp(qp + GetFrameQpOffset(display_index) + correction.qpDelta) - qp;
    const int masking = ScaledMasking(display_index, correction.multiplier);
    return ComputeMaskedQp(qp, setting.refLumaSad, masking, mask_mode_) + offset;
  });
}

void MPMetaData::ApplySegmentCorrection(QpSetting setting, SegmentCorrection correction,
                                        FrameRange range) {
  const int qp = setting.nominalQp;
  for (int i = range.start; i <= range.end; ++i) {
    const uint32_t display_index = DisplayIndexOf(i);
    const int masking = ScaledMasking(display_index, correction.multiplier);
    const int offset = GetFrameQpOffset(display_index) + correction.qpDelta;
    // The extra is stored as the difference from the look-ahead's strength, which stays untouched:
    // with strength 100, a scaled 180 stores 80 and a scaled 60 stores -40. ScaledMasking reads
    // the old extra, so it has to run before this.
    SetFrameExtraMasking(display_index, masking - sources_[display_index].maskingStrength);
    SetFrameQpOffset(display_index, std::clamp(qp + offset, 0, kMaxQp - 1) - qp);
  }
}

void MPMetaData::BuildQpPlan(QpSetting setting, MaskMode mode, FrameQpPlan& plan) {
  // Set first, because PlannedQp reads it in the loop below.
  mask_mode_ = mode;
  plan.nominalQp = setting.nominalQp;
  plan.refLumaSad = setting.refLumaSad;
  // Here i is a decoding index for the two records and a display index for the plan; both cover
  // the whole sequence, so one loop serves. The records must be saved before the next pass
  // overwrites current_.
  for (uint32_t i = 0; i < nFrames(); ++i) {
    previous_[i].bits = current_[i].bits;
    previous_[i].qp = current_[i].qp;
    plan.SetFrameQp(i, PlannedQp(setting, i));
  }
}

}  // namespace jvt
