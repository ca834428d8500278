// Buffer control. Once the bit rate is close, further passes raise the QP only where the coded
// picture buffer underflows, and code again only the groups of pictures concerned.
#pragma once

#include <optional>
#include <vector>

#include "control/multipass/cpb.h"
#include "control/multipass/frame_qp_plan.h"
#include "control/multipass/mp_meta_data.h"
#include "control/multipass/qp_search.h"
#include "control/multipass/underflow_segments.h"

namespace jvt {

class BufferControl {
 public:
  enum class Verdict {
    kSearchGoesOn,   // The bit rate comes first.
    kNoUnderflow,    // The work on the buffer is done.
    kSwitchMasking,  // Masking must be steeper; the pass is to be repeated with maskMode().
    kCorrect,        // Call ProcessBufferControlPass.
  };

  // `frames` outlives the object. `skip_count` is added to the frame numbers printed.
  BufferControl(CPB cpb, MPMetaData& frames, int skip_count)
      : cpb_(std::move(cpb)), frames_(frames), skip_count_(skip_count) {}

  // Takes every picture of a pass.
  CPB& cpb() { return cpb_; }

  // Looks for the underflows of the pass just finished, and sets `outcome.bigIError`.
  Verdict Examine(PassOutcome& outcome, const QpSearch& search);

  // Corrects the segments found and marks their groups for encoding. Returns false when no QP can
  // rise any more.
  bool ProcessBufferControlPass(int pass, const QpSearch& search, FrameQpPlan& plan);

  bool HasSegments() const { return !segments_.empty(); }
  double WorstMsecInCPB() const;  // 0 without segments.
  MaskMode maskMode() const { return mask_mode_; }
  int correctionPasses() const { return correction_passes_; }

 private:
  bool ShouldStart(PassOutcome& outcome, const QpSearch& search);
  void ComputeSegmentRateReductions();
  SegmentCorrection ComputeSegmentTargetAmqp(const UnderflowSegment& segment, QpSetting setting,
                                             int pass) const;
  void ChooseFramesToEncodeAgain(FrameQpPlan& plan) const;
  void ReportPreviousSegments() const;
  void ReportProgress(const UnderflowSegment& segment) const;

  CPB cpb_;
  MPMetaData& frames_;
  const int skip_count_;
  std::vector<UnderflowSegment> segments_;
  std::vector<UnderflowSegment> prevSegments;  // Those that the last correction acted on.
  MaskMode mask_mode_ = MaskMode::kNormal;
  bool started_ = false;
  bool big_i_frames_seen_ = false;
  bool masking_just_switched_ = false;  // The pass before is then no basis for interpolation.
  int correction_passes_ = 0;
};

}  // namespace jvt
