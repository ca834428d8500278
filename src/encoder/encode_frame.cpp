// The way of one picture through the core.
#include <algorithm>
#include <utility>

#include "core/qp.h"
#include "encoder/coding_order.h"
#include "encoder/comp_core.h"
#include "encoder/lambda.h"
#include "encoder/masked_qp.h"
#include "encoder/motion/frame_motion_passes.h"
#include "encoder/motion/mv_limits.h"
#include "mc/half_sample_cache.h"
#include "platform/diagnostics.h"
#include "platform/job_batches.h"

namespace jvt {
namespace {

constexpr float kStaticCorrelation = 0.99f;

void ClampActiveRefCountL0(int count, BufMgtRefLists& lists) {
  // Never more than were built: a count of 3 with 2 built leaves 2 active.
  lists.activeSize[0] = std::min(count, lists.builtSize[0]);
}

void ClampActiveRefCountL1(int count, BufMgtRefLists& lists) {
  lists.activeSize[1] = std::min(count, lists.builtSize[1]);
}

void ClampActiveRefCounts(std::array<int, 2> highest_index, BufMgtRefLists& lists) {
  // The indices are zero-based, so a highest index of 0 keeps one reference.
  ClampActiveRefCountL0(highest_index[0] + 1, lists);
  ClampActiveRefCountL1(highest_index[1] + 1, lists);
}

// The reconstruction will overwrite it.
void KeepSourceForPsnr(CompCore& core) {
  CopyPictureBuffer(core.psnrFrame->picture, core.currentFrame->picture);
}

// What the slices need done before they start, beside the motion analysis. A reference's
// half-sample cache would be built by the first two of them while the others waited.
struct SlicePreparation {
  static constexpr int kJobs = 3;

  void operator()(int job) const {
    // The last job copies the source, for intra pictures too. The other two both walk the same
    // pair of lists and touch only the first reference of each.
    if (job == kJobs - 1) return KeepSourceForPsnr(core);
    if (IsIntraSlice(core.currentFrame->pixInfo.sliceType)) return;
    for (const RefList& list : core.refStore.refLists.refFrameList) {
      if (list[0]) CurrentHalfSampleCache(list[0]->picture);
    }
  }

  CompCore& core;
};

// Analyses the picture's motion, if it has any, and keeps its source.
void RunFrameMotionAnalysis(CompCore& core) {
  Frame& frame = *core.currentFrame;
  // Nothing here needs motion, but the source must still be copied before the slices reconstruct
  // over it.
  if (frame.pixInfo.isIdr || IsEverySliceForcedIntra(core)) return KeepSourceForPsnr(core);
  EncoderFrameData& data = *frame.encoder;
  BufMgtRefLists& lists = core.refStore.refLists;
  const int range = std::min(core.params.mvr, VerticalMvRange(core.params.mvRangeMax));
  const int qp = core.lastQps.Before(frame.pixInfo.sliceType).value_or(core.lastQps.i);

  if (core.params.interDecision == InterDecision::kFast) {
    RunFrameMotionPass(*core.threadPool, range, qp, lists.refFrameList, lists.activeSize, frame);
    // The lists shrink to the highest index that the pass chose, so the slices do not carry
    // references that no macroblock uses. This can only follow the pass, which searches the longer
    // lists.
    ClampActiveRefCounts(data.mbMotionResults.highestRefIdx, lists);
    return KeepSourceForPsnr(core);
  }
  const int activity = static_cast<int>(data.precompAnalysis.rootMeanActivity);
  // The coarse pass takes these jobs along with its own work, so this path has no separate call
  // that keeps the source.
  SlicePreparation preparation = {core};
  RunCoarseMotionPass(*core.threadPool, range, lists.refFrameList[0][0], lists.refFrameList[1][0],
                      MotionLambda(ComputeModeLambda(qp, activity, TreatedAsB(frame))), frame,
                      data.motionField, core.params.mvRangeMax,
                      JobsOf(SlicePreparation::kJobs, preparation));
}

void SetActivityScaleFromRefSad(uint32_t ref_sad, PrecompAnalysis& analysis) {
  // Without a SAD there is nothing to divide by, and the scale stays as it was.
  if (ref_sad == 0) return;
  // Capped at 1: a masking strength of 50 against a SAD of 200 gives 0.25, while 300 against 200
  // gives 1.
  analysis.activityScale =
      static_cast<float>(std::min(1.0 * analysis.maskingStrength / ref_sad, 1.0));
}

int PlannedQp(QpPlan& plan, EncoderFrameData& data) {
  const int planned = plan.GetFrameQp(data.displayIndex), qp = ClipQp(planned);
  if (qp != planned) {
    Diagnose(
        "{Compressor} Frame #%u: picture qp used (%d) is different from the picture qp "
        "requested(%d)!!!!!\n",
        data.displayIndex, qp, planned);
  }
  // The plan gets the clipped value back, so that it holds the QP the picture is really coded at.
  plan.SetFrameQp(data.displayIndex, qp);
  SetActivityScaleFromRefSad(plan.GetRefLumaSad(), data.precompAnalysis);
  return qp;
}

int FixedQp(const compParams& params, const Frame& frame) {
  const SliceType type = frame.pixInfo.sliceType;
  const int qp = IsIntraSlice(type) ? params.iq : type == SliceType::kB ? params.bq : params.pq;
  return ComputeMaskedQp(ClipQp(qp), params.refLumaSadForQpAdjustment,
                         static_cast<int>(frame.encoder->precompAnalysis.maskingStrength));
}

int ControlledQp(CompCore& core, uint32_t frame_size_limit) {
  Frame& frame = *core.currentFrame;
  const RefStore& store = core.refStore;
  // Only picture-level control lets the frame-size limit follow the rate; other modes leave it
  // untouched here.
  if (core.params.rcType & kRcPictureLevel) {
    core.frameSizeLimit.FollowRate(frame.encoder->bitsPerSec, frame.encoder->framesPerSec,
                                   frame_size_limit);
  }
  // Rate control hears of a waiting picture only when exactly one non-reference frame is pending;
  // otherwise it gets null.
  const Frame* pending_b =
      store.numNonRefFrames == 1 ? PickPendingNonRefFrame(*store.oldestGop) : nullptr;
  return ClipQp(core.rcState->RC_BeforeEncoding(
      {frame, store.refLists.refFrameList, pending_b, core.lastQps}));
}

// Settles the picture's QP, and what the decisions derive from it.
void Compressor(CompCore& core, const CompFrameRequest& request) {
  Frame& frame = *core.currentFrame;
  // Rate control takes precedence over a plan, and a plan over the fixed QPs of the parameters.
  core.pictureQp = core.rcState     ? ControlledQp(core, request.limitFrameSizeInBits)
                   : request.qpPlan ? PlannedQp(*request.qpPlan, *frame.encoder)
                                    : FixedQp(core.params, frame);
  // The classes depend on the QP, so they can be computed only once it is settled, and must be
  // ready before the slices start.
  if (core.params.intraDecision == IntraDecision::kFast) {
    ClassifyMbs(frame.picture, core.pictureQp, frame.encoder->precompAnalysis, core.mbClassMap);
  }
}

void Deblock(CompCore& core) {
  Frame& frame = *core.currentFrame;
  const bool spared = core.params.noLoopFiltB && frame.pixInfo.sliceType == SliceType::kB;
  if (spared || !LoopFilterHasEnabledSlice(*core.loopFilterContext)) {
    // The masks are cleared even when no filtering takes place, so that none are left over for the
    // next picture.
    LoopFilterClearMbMasks(*core.loopFilterContext);
  } else {
    LoopFilterRunPicture(*core.loopFilterContext, frame.picture, frame.motionRecords,
                         *core.threadPool);
  }
}

// Returns the picture's QP as rate control sees it. The picture-level controllers learn at the QP
// that they chose, pictureQp: macroblocks that activity, the frame-size limit or CAVLC's levels
// coded at another QP count only through the bits that they took.
float CompAfterPicture(CompCore& core, int64_t bits) {
  Frame& frame = *core.currentFrame;
  // Noted with or without rate control, since the next picture's motion analysis reads it before
  // its own QP exists.
  core.lastQps.Note(frame.pixInfo.sliceType, core.pictureQp);
  if (!core.rcState) return static_cast<float>(core.pictureQp);
  return core.rcState->RC_AfterEncoding(frame, core.pictureQp, bits,
                                        TextureBits(core.sliceJobTable));
}

float MeasurePsnr(CompCore& core, const FrameMetaData& meta) {
  const Frame& frame = *core.currentFrame;
  const PictureBuffer& source = core.psnrFrame->picture;
  // Without calPSNR the value is still measured, but nothing is added to the running totals.
  if (!core.params.calPSNR) return static_cast<float>(ComputeFramePsnr(frame.picture, source));
  return ReportFramePsnr({frame.pixInfo.poc, frame.pixInfo.sliceType, meta.frameBits, meta.qp},
                         frame.picture, source, core.psnrTotals);
}

// The order matters throughout: the source is saved before reconstruction overwrites it, motion is
// analysed before the QP is chosen, and the QP is settled before the slices are coded. Deblocking
// follows the last slice, and the measurements at the end need both the filtered picture and the
// final bit count.
Result CompEncodePicture(CompCore& core, const CompFrameRequest& request, CompFrameResult& result) {
  Frame& frame = *core.currentFrame;
  ClampActiveRefCounts(core.stream.pps.num_ref_idx_active_minus1, core.refStore.refLists);
  BuildSliceJobTable(core, request.slices);
  if (frame.pixInfo.isReference) core.warmCaches.HandOneTo(frame);
  RunFrameMotionAnalysis(core);
  Compressor(core, request);

  core.frameSizeLimit.BeginPicture(request.limitFrameSizeInBits != 0);
  // A failure leaves here, before the QP is noted or rate control learns from the picture;
  // CodeFrame then clears the deblocking masks.
  JVT_TRY(EncodeSlices(core, result.taggedSlices, result.nalUnits));
  result.cabacBins = CabacBins(core.sliceJobTable);
  Deblock(core);
  // The samples have changed, so half samples interpolated from this buffer's earlier content must
  // not serve later pictures.
  InvalidateHalfSampleCache(frame.picture);

  FrameMetaData& meta = result.meta;
  // Taken from the bytes of the finished slices: 1500 bytes count as 12000 bits.
  meta.frameBits = static_cast<uint32_t>(8 * result.taggedSlices.size());
  // Needs the bits just stored, and must itself precede MeasurePsnr, which reports both. The cast
  // drops any fraction, so 27.8 becomes 27.
  meta.qp = static_cast<int8_t>(CompAfterPicture(core, meta.frameBits));
  meta.pictureQp = static_cast<int8_t>(core.pictureQp);
  meta.psnr = MeasurePsnr(core, meta);
  return Result::kOk;
}

// Makes `frame` the current picture and codes it, unless what it would be predicted from is lost.
Result CodeFrame(CompCore& core, Frame& frame, const CompFrameRequest& request,
                 CompFrameResult& result) {
  const PixInfo& info = frame.pixInfo;
  core.currentFrame = &frame;
  // Counted before the outcome is known, so a picture that fails counts as well.
  if (request.qpPlan) request.qpPlan->CountFrameEncoded();
  core.frameFlags |= request.flags;
  if (info.sliceType == SliceType::kP)
    frame.encoder->frameFlags = std::exchange(core.frameFlags, 0);
  // An IDR picture predicts from nothing earlier, so it ends the refusals that a lost reference
  // began.
  if (info.isIdr) core.referenceLost = false;

  // Applies to any picture but an IDR one, an intra picture included, when list 0 was built empty.
  const bool lacks_reference = !info.isIdr && core.refStore.refLists.builtSize[0] == 0;
  const Result outcome =
      core.referenceLost || lacks_reference
          ? Result::kBadData
          : CatchOutOfMemory([&] { return CompEncodePicture(core, request, result); });
  if (Failed(outcome)) {
    LoopFilterClearMbMasks(*core.loopFilterContext);
    // Losing a reference blocks every picture up to the next IDR one, whereas a failed
    // non-reference picture harms no other. A refused reference picture keeps the state set.
    core.referenceLost |= info.isReference;
  }
  result.coded = !Failed(outcome);
  return outcome;
}

// The part of the metadata that does not depend on the picture having been coded.
void DescribeFrame(const Frame& frame, FrameMetaData& meta) {
  const PixInfo& info = frame.pixInfo;
  const EncoderFrameData& data = *frame.encoder;
  meta.frameFlags = data.frameFlags;
  meta.sliceType = static_cast<int8_t>(info.sliceType);
  meta.idrFlag = meta.syncFlag = info.isIdr;
  meta.nonIdrIntraFlag = info.sliceType == SliceType::kI && !info.isIdr;
  meta.bFlag = info.sliceType == SliceType::kB;
  meta.referenceFlag = !meta.bFlag;
  // Strictly above the threshold: a correlation of exactly 0.99f is not static.
  meta.staticFrameFlag = data.sceneCorrelation > kStaticCorrelation;
  meta.sceneChangeFlag = data.sceneChangeFlag;
  meta.maskingStrength = static_cast<uint16_t>(data.precompAnalysis.maskingStrength);
  meta.meanMotionCost = static_cast<uint16_t>(data.motionField.meanCost);
  meta.precompMotionCost = static_cast<uint16_t>(data.motionField.precompCost);
  meta.displayDuration = data.displayDuration;
  meta.displayTime = data.displayTime;
  meta.poc = info.poc;
  meta.displayIndex = data.displayIndex;
  meta.skippedShare = static_cast<float>(data.motionField.GetSkippedShare());
  meta.framesPerSec = data.framesPerSec;
  meta.bitsPerSec = data.bitsPerSec;
}

// Ends in one of three ways: kept, when the plan lets the picture be skipped; taken, whether coded
// or only analysed; or failed, with the status still kNoneReady.
Result TakeFrame(CompCore& core, Frame& frame, const CompFrameRequest& request,
                 CompFrameResult& result) {
  if (frame.pixInfo.isIdr) core.idrPoc = frame.pixInfo.poc;
  if (request.allowSkipEncoding && request.qpPlan &&
      request.qpPlan->GetSkipEncoding(frame.encoder->displayIndex)) {
    // Returns before the metadata is reset, so `result.meta` still holds what the caller passed
    // in.
    result.status = FrameStatus::kKept;
    return Result::kOk;
  }
  result.meta = {};
  // With precompOnly the picture is described and reported as taken, while `coded` stays false.
  if (!request.precompOnly) JVT_TRY(CodeFrame(core, frame, request, result));
  DescribeFrame(frame, result.meta);
  result.status = FrameStatus::kTaken;
  return Result::kOk;
}

}  // namespace

Result CompEncodeFrame(CompCore& core, const CompFrameRequest& request, CompFrameResult& result) {
  // The results are reset before a frame is sought, so a call that finds none ready returns kOk
  // with empty output rather than the previous picture's.
  result.status = FrameStatus::kNoneReady;
  result.coded = false;
  result.taggedSlices.clear();
  result.nalUnits.clear();
  result.cabacBins = 0;
  Frame* const frame = SelectNextFrameToEncode(core.refStore);
  if (!frame) return Result::kOk;
  const Result outcome = TakeFrame(core, *frame, request, result);
  // Runs after a failure too, so that the store moves on. The coding error is then reported in
  // preference to one from retiring.
  const Result retired = BufMgtRetirePictures(core.refStore);
  return Failed(outcome) ? outcome : retired;
}

}  // namespace jvt
