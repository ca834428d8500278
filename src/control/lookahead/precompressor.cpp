/*
 * Moves a window of source frames forward by one step per ProcessFrame call. The newest frame is
 * measured against the one before it, then the current frame gets its masking strength and the
 * selector settles types, and finally the ring hands back the frames that may leave. In a later
 * pass the scene flags and masking strengths come from the multi-pass metadata, which the first
 * pass filled. Results travel in each frame's encoder data, so measuring has to come before
 * deciding.
 */
#include "control/lookahead/precompressor.h"

#include "control/lookahead/picture_analysis.h"
#include "encoder/frame_data.h"
#include "encoder/motion/frame_motion_passes.h"
#include "platform/job_batches.h"

namespace jvt {
namespace {

// The variable pattern searches the newest frame in the anchor before its run of B pictures.
int SlotsForAnchorSearch(const compParams& params) {
  const bool variable = params.precompFrameTypeSelection == FrameTypeSelection::kVariable;
  return variable ? kLongestVariableBRun + 2 : 0;
}

}  // namespace

Precompressor::Precompressor(const compParams& params, MultiPassComp* multi_pass, ThreadPool& pool)
    : params_(params),
      multi_pass_(multi_pass),
      pool_(pool),
      ring_(params.precompLookAhead, params.num_non_ref_frames, params.precompExtraLookBehind,
            SlotsForAnchorSearch(params)),
      selector_(params, multi_pass) {
  leaving_.reserve(params.num_non_ref_frames + 1);
  older_costs_.reserve(params.num_non_ref_frames + 1 + params.precompExtraLookBehind);
  newer_costs_.reserve(params.precompLookAhead);
}

std::unique_ptr<Precompressor> CreatePrecompressor(const compParams& params,
                                                   MultiPassComp* multi_pass, ThreadPool& pool) {
  return std::make_unique<Precompressor>(params, multi_pass, pool);
}

void DestroyPrecompressor(std::unique_ptr<Precompressor>& precompressor) { precompressor.reset(); }

// A null frame skips the measuring, but the current frame is still decided and frames can still
// leave, so repeated null calls drain the window.
std::span<Frame* const> Precompressor::ProcessFrame(Frame* frame, bool force_anchor) {
  ring_.Push(frame, force_anchor);
  if (frame && IsLaterPass()) RecallNewest(*frame);
  if (frame && !IsLaterPass()) AnalyseNewest(*frame);
  DecideCurrent();
  leaving_.clear();
  ring_.HandBack(leaving_);
  return leaving_;
}

void Precompressor::AnalyseNewest(Frame& newest) {
  EncoderFrameData& data = *newest.encoder;
  // A frame that was handed back may hold its reconstruction by now.
  const PrecompFrameRing::Slot before = ring_.GetSlot(1);
  const Frame* const previous = before.pending ? before.frame : nullptr;

  // The activity comes first because the steps below read it: spatialMasking for a frame without a
  // predecessor, meanActivity for the scene test.
  ActivityPass(pool_, newest.picture, data.precompAnalysis);
  if (previous) {
    CompareWithPrevious(*previous, newest);
  } else if (params_.precompMotion) {
    // With nothing to compare against, the spatial measure takes the place of the motion cost, so
    // CollectMotionCosts still finds a value here.
    data.motionField.precompCost = data.precompAnalysis.spatialMasking;
  }
  if (data.displayIndex == 0) {
    data.sceneChangeFlag = true;
  } else if (previous && params_.precompMotion && params_.precompLookAhead > 0) {
    data.sceneChangeFlag =
        SceneChangeByCost(data.motionField.precompCost, data.precompAnalysis.meanActivity);
  }
  // Stored only after the flag is settled, since RecallNewest reads it back in later passes.
  if (multi_pass_) {
    multi_pass_->metaData().SetSceneChangeFromPrecomp(data.displayIndex, SceneFlag(newest));
  }
}

// A later pass needs the macroblocks' measures again; the rest was stored.
void Precompressor::RecallNewest(Frame& newest) {
  EncoderFrameData& data = *newest.encoder;
  if (!multi_pass_->KeepsFrame(params_, data.displayIndex)) {
    ActivityPass(pool_, newest.picture, data.precompAnalysis);
  }
  if (data.displayIndex > 0) {
    data.sceneChangeFlag = multi_pass_->metaData().GetSceneChangeFromPrecomp(data.displayIndex);
  }
}

// Without motion analysis the correlation test stands alone. With it, the same test goes along as
// one extra job of the coarse motion pass.
void Precompressor::CompareWithPrevious(const Frame& previous, Frame& newest) {
  if (!params_.precompMotion) return SceneCutByCorrelation(previous, newest);
  auto correlate = [&](int) { SceneCutByCorrelation(previous, newest); };
  MotionField& field = newest.encoder->motionField;
  RunCoarseMotionPass(pool_, params_.mvr, &previous, nullptr, 0, newest, field, 0,
                      JobsOf(1, correlate));
  // This copy is the cost that the scene test and CollectMotionCosts read.
  field.precompCost = field.meanCost;
  selector_.MeasureMotion(pool_, previous, newest);
}

void Precompressor::DecideCurrent() {
  if (Frame* const current = ring_.GetOlder(0).frame) MaskCurrent(*current);
  selector_.Select(ring_);
}

// The first pass computes the strength and, with a controller, stores it by display index. A later
// pass reads it back and collects no costs.
void Precompressor::MaskCurrent(Frame& current) {
  const uint32_t index = current.encoder->displayIndex;
  PrecompAnalysis& analysis = current.encoder->precompAnalysis;
  if (IsLaterPass()) {
    analysis.maskingStrength = multi_pass_->metaData().GetFrameMaskingStrength(index);
    return;
  }
  // If this does not hold, both cost lists stay empty, as nothing else fills them.
  if (params_.precompMotion && params_.precompMotionMasking && params_.precompLookAhead > 0) {
    CollectMotionCosts();
  }
  ComputeMaskingStrength(older_costs_, newer_costs_, analysis);
  if (multi_pass_) multi_pass_->metaData().SetFrameMaskingStrength(index, analysis.maskingStrength);
}

// Within the current scene; a coming scene change masks too, so its cost is included.
void Precompressor::CollectMotionCosts() {
  older_costs_.clear();
  for (int distance = 0; const Frame* frame = ring_.GetOlder(distance).frame; ++distance) {
    // This frame's cost was measured across the cut, so it is left out. If the current frame
    // itself opens a scene, the list stays empty.
    if (frame->encoder->sceneChangeFlag) break;
    older_costs_.push_back(frame->encoder->motionField.precompCost);
  }
  newer_costs_.clear();
  for (int distance = 1; const Frame* frame = ring_.GetNewer(distance).frame; ++distance) {
    newer_costs_.push_back(frame->encoder->motionField.precompCost);
    // With a scene change at distance 2, the costs at distances 1 and 2 are kept and those beyond
    // are not.
    if (frame->encoder->sceneChangeFlag) break;
  }
}

}  // namespace jvt
