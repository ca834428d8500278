/*
 * Decides after each pass whether buffer underflows need local correction, and carries that
 * correction out. Examine fills the segment list and answers with a verdict; on kCorrect,
 * ProcessBufferControlPass turns each segment's lateness into a rate reduction, that into a target
 * AMQP, and that into a correction applied to the shared frame data. It then marks the groups of
 * pictures to code again. The segments, bits and PSNR of the pass before are kept for
 * interpolation and for the progress report, so the two calls must alternate with the passes in
 * that order.
 */
#include "control/multipass/buffer_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/multipass/amqp_search.h"
#include "control/rate_math.h"
#include "core/qp.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// Aiming for less would take a pass for each small step.
constexpr double kLeastRateReduction = 0.035;

// The groups of pictures, from IDR picture to IDR picture, that `range` touches.
FrameRange EnclosingGops(const MPMetaData& frames, FrameRange range) {
  // Both ends of a range are inclusive and count in decoding order. With IDR pictures at 0, 30, 60
  // and 90, a range of 35 to 62 grows to 30 to 89. Prediction does not cross an IDR picture, so
  // such groups can be coded again on their own.
  const auto is_idr = [&frames](int i) { return frames.TypeOf(i) == FrameTypeCode::kIdr; };
  while (range.start > 0 && !is_idr(range.start)) --range.start;
  while (range.end < frames.AllFrames().end && !is_idr(range.end + 1)) ++range.end;
  return range;
}

}  // namespace

// Call it once per finished pass, before ProcessBufferControlPass, which works on the segments
// found here. `started_` is never reset, so once local correction has begun the verdict is no
// longer kSearchGoesOn.
BufferControl::Verdict BufferControl::Examine(PassOutcome& outcome, const QpSearch& search) {
  Underflows found = FindUnderflowSegments(cpb_, frames_, skip_count_);
  segments_ = std::move(found.segments);
  outcome.bigIError = found.bigIError;

  // ShouldStart changes the outcome and the flags, so the order of these tests matters: it runs
  // only while there are underflows and correction has not begun.
  if (HasSegments() && !started_ && ShouldStart(outcome, search)) {
    started_ = true;
    Diagnose(
        "{PrepareForNextPass} Coarse search and fine search phase terminated in pass %d.  Start "
        "buffer control.\n",
        outcome.pass);
    // This choice is made only at the start of buffer control, so masking switches at most once. A
    // single severe segment is enough.
    if (std::any_of(segments_.begin(), segments_.end(),
                    [this](const auto& segment) { return IsSevereUnderflow(cpb_, segment); })) {
      Diagnose("{PrepareForNextPass} Switch to alternate masking after pass %d.\n", outcome.pass);
      mask_mode_ = MaskMode::kAlternate;
      masking_just_switched_ = true;
      // These segments were found with the old masking and say nothing about the repeated pass.
      segments_.clear();
      return Verdict::kSwitchMasking;
    }
  }
  if (!prevSegments.empty()) ReportPreviousSegments();
  // Having no underflow ends the work only if buffer control or big I-frame processing has taken
  // over; otherwise the rate search is still under way.
  if (!HasSegments() && (started_ || big_i_frames_seen_)) {
    Diagnose("{PrepareForNextPass} No underflow\n");
    return Verdict::kNoUnderflow;
  }
  return started_ ? Verdict::kCorrect : Verdict::kSearchGoesOn;
}

// Local corrections begin when the search over the whole sequence has done what it can.
bool BufferControl::ShouldStart(PassOutcome& outcome, const QpSearch& search) {
  // The I-frame error matters only while it exceeds the pass's own rate error; otherwise it is
  // dropped and the usual tests below decide.
  if (outcome.bigIError && outcome.error >= *outcome.bigIError) outcome.bigIError.reset();
  if (outcome.bigIError && !search.inRefLumaSadPhase()) {
    big_i_frames_seen_ = true;
    Diagnose("Doing big I-Frame processing with error = %g percent\n", *outcome.bigIError);
    return false;
  }
  if (big_i_frames_seen_ || outcome.RateIsClose()) return true;
  // With the rate still off, correction starts only if the search is stuck at one of its limits.
  if (!search.CannotGoLower(outcome.error) && !search.CannotGoHigher(outcome.error)) return false;
  search.PrintFinalQp(outcome);
  Diagnose("{PrepareForNextPass} We cannot possibly reach the requested bit rate!\n");
  return true;
}

double BufferControl::WorstMsecInCPB() const {
  // Starting from 0 and taking minima means that only negative waits, the late ones, can count.
  double worst = 0;
  for (const UnderflowSegment& segment : segments_) worst = std::min(worst, segment.worstMsecInCPB);
  return worst;
}

// Expects a kCorrect verdict from Examine for this same pass. On a false return the plan is
// untouched, but the frame data already carries the corrections.
bool BufferControl::ProcessBufferControlPass(int pass, const QpSearch& search, FrameQpPlan& plan) {
  Diagnose("just finished pass number %d  after  %d buffer control passes\n", pass,
           correction_passes_++);
  const double old_amqp = frames_.statistics().avgQp;
  Diagnose("curAvgMaskedQp = %.7f\n", old_amqp);

  const QpSetting setting = search.setting();
  ComputeSegmentRateReductions();
  for (const UnderflowSegment& segment : segments_) {
    const SegmentCorrection correction = ComputeSegmentTargetAmqp(segment, setting, pass);
    frames_.ApplySegmentCorrection(setting, correction, segment.range);
  }
  // Cleared only after the loop, because ComputeSegmentTargetAmqp reads it for every segment.
  masking_just_switched_ = false;
  // Kept before the next pass overwrites the results, so that Examine can then report what this
  // correction achieved.
  prevSegments = segments_;
  frames_.SavePsnrAsPrevious();

  const double new_amqp = frames_.GetAvgMaskedQp(setting);
  Diagnose(
      "after applying weights, all-frames AMQP will be = %.7f     prevAMQP = %.7f (should be "
      "unchanged)\n\n",
      new_amqp, frames_.GetAvgCurrQp(frames_.AllFrames()));
  search.PrintNewSetting(__func__);
  // An unchanged average means that the corrections had no effect, and another pass would repeat
  // the same result.
  if (new_amqp == old_amqp) {
    Diagnose(
        "Stop iterating since AMQP cannot be changed.  Buffer control FAILED!! "
        "***********************************************************************\n");
    return false;
  }
  ChooseFramesToEncodeAgain(plan);
  return true;
}

void BufferControl::ComputeSegmentRateReductions() {
  for (size_t i = 0; i < segments_.size(); ++i) {
    UnderflowSegment& segment = segments_[i];
    // Lateness is cut to whole milliseconds. A worst wait of -120.7 ms at 4000 bits per ms makes
    // 480,000 bits, which is 5 percent of a segment of 9,600,000 bits.
    const double late_bits = -std::trunc(segment.worstMsecInCPB) * cpb_.bitsPerMs();
    segment.rawRateReduction = late_bits / frames_.GetCurrBitsForFrames(segment.range);
    // In a segment of 24,000,000 bits the same lateness is only 2 percent and is raised to 3.5.
    // Less than 1 ms late gives 0 and is raised too. The raw value is kept for ReportProgress.
    segment.rateReduction = std::max(kLeastRateReduction, segment.rawRateReduction);
    Diagnose("underflow segment %zu: need to reduce the rate by %7g percent over %5d frames\n", i,
             segment.rateReduction * 100, segment.range.Count());
  }
}

// Picks the AMQP at which the segment should shrink to its target bits, then searches for a
// correction that gives it. Two passes with different AMQPs give a slope to follow; otherwise a
// general rate-to-QP rule is used.
SegmentCorrection BufferControl::ComputeSegmentTargetAmqp(const UnderflowSegment& segment,
                                                          QpSetting setting, int pass) const {
  const double amqp = frames_.GetAvgCurrQp(segment.range);
  const double bits = frames_.GetCurrBitsForFrames(segment.range);
  const double target_bits = (1 - segment.rateReduction) * bits;
  const bool has_previous = pass > 1 && !masking_just_switched_;
  // Without a usable previous pass, 99 and 0 are only printed and never enter the calculation.
  const double prev_amqp = has_previous ? frames_.GetAvgPrevQp(segment.range) : 99;
  const double prev_bits = has_previous ? frames_.GetPrevBitsForFrames(segment.range) : 0;
  const auto extrapolate = [&] {
    Diagnose("extrapolate AMQP...\n");
    return amqp + QpDeltaForRateChange(segment.rateReduction * 100);
  };

  double target = 0;
  if (has_previous && prev_amqp != amqp) {
    Diagnose("interpolate AMQP...\n");
    // If AMQP 28 took 12,000,000 bits and 30 took 10,000,000, a target of 9,500,000 bits leads to
    // 30.5.
    target = InterpolateLinear(target_bits, bits, prev_bits, amqp, prev_amqp);
  } else {
    target = extrapolate();
  }
  // Fewer bits call for a higher QP, so a result that does not rise comes from passes that do not
  // follow that trend. It is replaced by the extrapolated value, as is one above 49.
  if (target <= amqp || target > 49) {
    Diagnose("\n\ttrouble interpolating\t\tnewAvgMaskedQp<=currAMQP  %g <= %g\n\n", target, amqp);
    target = extrapolate();
  }
  if (target < 0 || target > kMaxQp) Diagnose("illegal AMQP values: clip\n");
  target = ClipAverageQp(target);
  Diagnose(
      "seg  currAMQP = %.7f     prevAMQP = %.7f   currSegBits = %.7f  prevSegBits = %.7f "
      "targetSegBits = %.7f  newTargetAvgMaskedQp = %.7f\n",
      amqp, prev_amqp, bits, prev_bits, target_bits, target);
  std::fflush(stdout);

  // Clipping may bring the target back to the current AMQP or below, and then no search is run.
  if (target > amqp) return FindSegmentMultiplier(frames_, setting, segment.range, amqp, target);
  Diagnose(
      "\n\t\tshouldn't be here\t\t**************\t\t\t\t\tnewAvgMaskedQp<=currAMQP  %g <= %g\n\n",
      target, amqp);
  return {};
}

void BufferControl::ChooseFramesToEncodeAgain(FrameQpPlan& plan) const {
  // Everything is skipped first and the touched groups are then released. Segments that share a
  // group simply release it twice.
  plan.SetAllSkipEncoding();
  for (size_t k = 0; k < segments_.size(); ++k) {
    const FrameRange gops = EnclosingGops(frames_, segments_[k].range);
    // The loop runs in decoding order while the plan is indexed in display order, hence the
    // conversion.
    for (int i = gops.start; i <= gops.end; ++i) plan.ClearSkipEncoding(frames_.DisplayIndexOf(i));
    Diagnose(
        "{MultiPassComp::ChooseFramesToEncodeAgain} seg %zu: gopStrtFrmDecodeOdr=%7d "
        "gopEndFrmDecodeOdr=%7d\n",
        k, gops.start, gops.end);
  }
}

void BufferControl::ReportPreviousSegments() const {
  for (size_t k = 0; k < prevSegments.size(); ++k) {
    const FrameRange outer = prevSegments[k].range;
    Diagnose("Previous segment %1zu (frame %d to %d, total: %6d frames):\n", k,
             outer.start + skip_count_, outer.end + skip_count_, outer.Count());
    for (size_t j = 0; j < segments_.size(); ++j) {
      const FrameRange inner = segments_[j].range;
      // Only segments lying wholly inside the previous one are listed; a partial overlap is passed
      // over.
      if (inner.start < outer.start || inner.end > outer.end) continue;
      Diagnose("\t - contains current segment %1zu (frame %d to %d)\n", j,
               inner.start + skip_count_, inner.end + skip_count_);
    }
    ReportProgress(prevSegments[k]);
  }
  Diagnose("\n");
}

void BufferControl::ReportProgress(const UnderflowSegment& segment) const {
  const int count = segment.range.Count();
  const double prev_bits = frames_.GetPrevBitsForFrames(segment.range);
  const double bits = frames_.GetCurrBitsForFrames(segment.range);
  // Positive when the segment shrank: from 10,000,000 to 9,400,000 bits is 6 percent.
  const double saved = (1 - bits / prev_bits) * 100;
  Diagnose(
      "\t - prevSegBits: %8.0f  currSegBits: %8.0f | rate reduction percentage: aimed for %6.3f "
      "(%6.3f / frame) but got %6.3f (%6.3f / frame) \n",
      prev_bits, bits, segment.rawRateReduction * 100, segment.rateReduction * 100 / count, saved,
      saved / count);
  const double prev_psnr = frames_.GetAvgPrevPsnr(segment.range);
  const double psnr = frames_.GetAvgCurrPsnr(segment.range);
  Diagnose("\t - prevAvgPSNR: %8.3f  currAvgPSNR: %8.3f | chg in dB = %8.3f (%6.3f percent) \n",
           prev_psnr, psnr, psnr - prev_psnr, (psnr - prev_psnr) / prev_psnr * 100);
}

}  // namespace jvt
