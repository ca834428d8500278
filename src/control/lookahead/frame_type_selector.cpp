/*
 * Each Select call makes at most one new decision and then settles the type of the current frame.
 * Decide asks one of two patterns for a code, NoteDecision moves the shared counters on, and the
 * code goes to the frame or, in the first pass, to the multi-pass metadata. ForceAnchor can still
 * revise the previous decision when the next frame needs an anchor before it. MeasureMotion has to
 * come before the Select that decides its frame, because each noted decision discards the
 * measurement.
 */
#include "control/lookahead/frame_type_selector.h"

#include <algorithm>

#include "control/lookahead/picture_analysis.h"
#include "control/rate_math.h"
#include "encoder/frame_data.h"

namespace jvt {
namespace {

using Code = FrameTypeCode;

// Beyond any of these the variable pattern ends its run of B pictures.
constexpr double kMaxDirectionSpread = 0.005;
constexpr double kMaxMotionDeviation = 2.0;
constexpr float kStillCorrelation = 0.999f;

bool IsVariable(const compParams& params) {
  return params.precompFrameTypeSelection == FrameTypeSelection::kVariable;
}

int LongestRun(const compParams& params, PassKind pass) {
  if (!IsVariable(params)) return params.num_non_ref_frames;
  if (params.constraint_set0_flag) return 0;  // Baseline.
  // The passes that replay the first one's decisions make room for any run.
  if (pass == PassKind::kFirst) return kLongestVariableBRun;
  return std::min(params.num_non_ref_frames, kLongestVariableBRun);
}

uint32_t IndexOf(const Frame& frame) { return frame.encoder->displayIndex; }

bool IsB(const Frame& frame) { return frame.pixInfo.sliceType == SliceType::kB; }

// For an IDR picture, NoteDecision has to run first, so that `last_idr` is its own index and
// framesSinceIdr becomes 0.
void CopyDecisionToFrame(Code code, uint32_t last_idr, Frame& frame) {
  frame.pixInfo.sliceType = SliceTypeOf(code);
  frame.pixInfo.isIdr = code == Code::kIdr;
  frame.pixInfo.isReference = code != Code::kB;
  frame.encoder->bTreatment = code == Code::kPInPlaceOfB;
  frame.encoder->framesSinceIdr = IndexOf(frame) - last_idr;
}

// The callers pass B pictures, whose isIdr and bTreatment are already false, so two fields are
// enough.
void TurnIntoP(Frame& frame) {
  frame.pixInfo.sliceType = SliceType::kP;
  frame.pixInfo.isReference = true;
}

}  // namespace

FrameTypeSelector::FrameTypeSelector(const compParams& params, MultiPassComp* multi_pass)
    : params_(params),
      multi_pass_(multi_pass),
      pass_(multi_pass ? multi_pass->passKind() : PassKind::kSingle),
      longest_run_(LongestRun(params, pass_)),
      idr_period_(KeyFramePeriod(params.idrIntervalInFrames, params.idrIntervalInSecs,
                                 params.initialFramesPerSec)),
      i_period_(KeyFramePeriod(params.ifrmIntervalInFrames, params.ifrmIntervalInSecs,
                               params.initialFramesPerSec)) {
  if (IsVariable(params)) motion_.emplace(params);
}

void FrameTypeSelector::MeasureMotion(ThreadPool& pool, const Frame& previous,
                                      const Frame& newest) {
  if (!motion_) return;
  // The anchor moves up only if the previous frame is one; otherwise the search keeps reaching
  // back to the older anchor.
  if (IsAnchor(previous)) motion_->SetAnchor(previous);
  motion_->Search(pool, newest);
  motion_measured_ = true;
}

void FrameTypeSelector::Select(const PrecompFrameRing& ring) {
  const Slot current = ring.GetOlder(0);
  Frame* const before = ring.GetOlder(1).frame;
  if (pass_ == PassKind::kSingle || pass_ == PassKind::kFirst) {
    if (motion_) {
      Decide(ring.GetSlot(0), ring.GetSlot(1).frame, nullptr);
    } else {
      Decide(current, before, ring.GetNewer(1).frame);
    }
  }

  if (!current.frame) {
    // In the first pass ForceAnchor corrects only the stored decision, so the coded type has to be
    // closed here as well.
    if (before && IsB(*before)) CloseRunBeforeGap(*before);
  } else if (pass_ == PassKind::kFirst) {
    CopyDecisionToFrame(SimplePattern(current), 0, *current.frame);
  } else if (pass_ != PassKind::kSingle) {
    const Code code = multi_pass_->metaData().GetFrameType(IndexOf(*current.frame));
    NoteDecision(code, IndexOf(*current.frame));
    CopyDecisionToFrame(code, last_idr_, *current.frame);
  }
}

// By the decision, which in the first pass is not the frame's type.
bool FrameTypeSelector::IsAnchor(const Frame& frame) const {
  if (pass_ != PassKind::kFirst) return !IsB(frame);
  const Code code = multi_pass_->metaData().GetFrameType(IndexOf(frame));
  return code != Code::kB && code != Code::kPInPlaceOfB;
}

// Revises the latest decision, which was made for `frame`.
void FrameTypeSelector::ForceAnchor(Frame* frame) {
  if (!frame || IsAnchor(*frame)) return;
  if (pass_ == PassKind::kFirst) {
    multi_pass_->metaData().SetFrameTypeFromPrecomp(IndexOf(*frame), Code::kP);
  } else {
    TurnIntoP(*frame);
  }
  // The run now ends at `frame`, so the next decision starts counting afresh.
  b_count_ = 0;
}

// The simple pattern and the stored one know nothing of where this pass is drained.
void FrameTypeSelector::CloseRunBeforeGap(Frame& frame) {
  TurnIntoP(frame);
  if (pass_ != PassKind::kAnalysis || multi_pass_->KeepsFrame(params_, IndexOf(frame))) return;
  multi_pass_->metaData().SetFrameTypeFromPrecomp(IndexOf(frame), Code::kP);
}

void FrameTypeSelector::Decide(const Slot& slot, Frame* before, const Frame* after) {
  if (!slot.frame) return ForceAnchor(before);
  Frame& frame = *slot.frame;
  const uint32_t index = IndexOf(frame);
  // Order counts cannot bridge missing frames, so the stream starts afresh after them.
  const bool starts = !last_decided_ || index != *last_decided_ + 1;
  if (index == 0) UpdatePeriods(frame.encoder->framesPerSec);
  // This precedes the choice of code because it clears b_count_, which both patterns read.
  if (starts || frame.encoder->forceKeyFrame) ForceAnchor(before);

  const Code code = starts ? Code::kIdr : motion_ ? DecideVariable(slot) : DecideFixed(slot, after);
  // Periods and scene changes can yield an IDR picture too. A count of 0 means that the run is
  // already closed, and a stored kPInPlaceOfB then stays as it is.
  if (code == Code::kIdr && b_count_ > 0) ForceAnchor(before);
  NoteDecision(code, index);
  if (pass_ == PassKind::kFirst) {
    multi_pass_->metaData().SetFrameTypeFromPrecomp(index, code);
  } else {
    CopyDecisionToFrame(code, last_idr_, frame);
  }
}

// Periods that are expressly left to their seconds follow the true frame rate.
void FrameTypeSelector::UpdatePeriods(float frame_rate) {
  // The negated comparison also turns away NaN.
  if (!(frame_rate > 0) || frame_rate == params_.initialFramesPerSec) return;
  if (params_.idrIntervalInFrames == 0) {
    idr_period_ =
        KeyFramePeriod(params_.idrIntervalInFrames, params_.idrIntervalInSecs, frame_rate);
  }
  if (params_.ifrmIntervalInFrames == 0) {
    i_period_ =
        KeyFramePeriod(params_.ifrmIntervalInFrames, params_.ifrmIntervalInSecs, frame_rate);
  }
}

Code FrameTypeSelector::DecideFixed(const Slot& slot, const Frame* after) const {
  const auto starts_scene = [this](const Frame* frame) {
    return params_.maxShiftOfIdrAndI != 0 && frame && SceneFlag(*frame);
  };
  const uint32_t index = IndexOf(*slot.frame);
  if (slot.frame->encoder->forceKeyFrame || IdrFallsOn(index) || starts_scene(slot.frame)) {
    return index == last_idr_ + 1 && idr_period_ != 1 ? Code::kI : Code::kIdr;
  }
  if (IFallsOn(index)) return Code::kI;
  if (b_count_ == longest_run_) return Code::kP;
  // With runs of 2, an IDR period of 5 and no other rule applying, frames 0 to 5 become IDR, B, B,
  // P, kPInPlaceOfB, IDR.
  if (IdrFallsOn(index + 1) || starts_scene(after)) return Code::kPInPlaceOfB;
  return slot.forceAnchor ? Code::kP : Code::kB;
}

Code FrameTypeSelector::DecideVariable(const Slot& slot) {
  UpdateCycles(*slot.frame);
  if (idr_period_ == 1) return Code::kIdr;
  Code code = Code::kP;
  // A forced anchor skips the key frame tests, but a key frame that is due keeps its state for a
  // later frame, since only NoteDecision returns it to idle.
  if (!slot.forceAnchor && idr_state_ != Cycle::kNextFrame) {
    if (idr_state_ == Cycle::kNow) return Code::kIdr;
    if (i_state_ == Cycle::kNow) return Code::kI;
    if (!SceneFlag(*slot.frame)) code = DecideByMotion(*slot.frame);
  }
  return code == Code::kP && i_state_ == Cycle::kAtEndOfRun ? Code::kI : code;
}

void FrameTypeSelector::UpdateCycles(const Frame& frame) {
  const uint32_t index = IndexOf(frame);
  const bool forced = frame.encoder->forceKeyFrame;
  const bool exact = params_.maxShiftOfIdrAndI == 0;
  if (IFallsOn(index)) i_state_ = exact ? Cycle::kNow : Cycle::kAtEndOfRun;
  if (!exact) {
    // Here the key frame may wait: if it falls due with b_count_ at 1, the run first ends with an
    // anchor, and the IDR picture can follow once the count is 0.
    if (IdrFallsOn(index) || forced) idr_state_ = Cycle::kAtEndOfRun;
  } else if (!IdrFallsOn(index) && IdrFallsOn(index + 1)) {
    // With a period of 30 from frame 0, frame 29 enters kNextFrame and becomes an anchor, then
    // frame 30 moves on to kNow.
    idr_state_ = Cycle::kNextFrame;
  } else if (IdrFallsOn(index) || forced || idr_state_ == Cycle::kNextFrame) {
    idr_state_ = Cycle::kNow;
  }
}

Code FrameTypeSelector::DecideByMotion(const Frame& frame) {
  if (b_count_ == 0 && idr_state_ == Cycle::kAtEndOfRun) return Code::kIdr;
  if (b_count_ == longest_run_ || !motion_measured_) return Code::kP;
  if (b_count_ == 0 && motion_->Moves() && motion_->DirectionSpread() > kMaxDirectionSpread) {
    return Code::kP;
  }
  // This has to run before the early return, because at run 1 it stores the baseline that the rest
  // of the run is measured against.
  const double deviation = motion_->MotionDeviation(b_count_ + 1);
  if (b_count_ == 0) return Code::kB;
  const bool still = frame.encoder->sceneCorrelation >= kStillCorrelation || !motion_->Moves();
  return still || deviation >= kMaxMotionDeviation ? Code::kP : Code::kB;
}

Code FrameTypeSelector::SimplePattern(const Slot& slot) const {
  const uint32_t index = IndexOf(*slot.frame);
  if (index == 0) return Code::kIdr;
  // With 2 B pictures, frames 3 and 6 are P by index alone, so a forced anchor at 4 does not shift
  // the pattern.
  return index % (params_.num_non_ref_frames + 1) == 0 || slot.forceAnchor ? Code::kP : Code::kB;
}

void FrameTypeSelector::NoteDecision(Code code, uint32_t index) {
  if (code == Code::kIdr) {
    last_idr_ = index;
    idr_state_ = Cycle::kIdle;
  }
  if (IsIntra(code)) {
    last_i_ = index;
    i_state_ = Cycle::kIdle;
  }
  // A kPInPlaceOfB ends the run too.
  b_count_ = code == Code::kB ? b_count_ + 1 : 0;
  last_decided_ = index;
  motion_measured_ = false;
}

}  // namespace jvt
