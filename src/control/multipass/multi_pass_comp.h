// The multi-pass controller: decides after each pass whether there is another, and with which QPs.
//
// A pre-pass gives the first guess. Analysis passes then search for the setting that meets the bit
// rate (QpSearch) and, if a buffer is modelled, mend its underflows (BufferControl). The output
// pass emits the frames of the last of them. The caller drives it, on one thread:
//
//   BeginPass(); AddFrame() for every frame; PrepareForNextPass();
//   then CheckLevelAgainstCPB() if passKind() is kOutput, else CopyResultsToParams().
//
// Any step may throw std::bad_alloc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "control/multipass/buffer_control.h"
#include "control/multipass/frame_qp_plan.h"
#include "control/multipass/mp_meta_data.h"
#include "control/multipass/qp_search.h"
#include "core/level_limits.h"
#include "encoder/comp_params.h"
#include "encoder/frame_meta_data.h"
#include "platform/result.h"

namespace jvt {

enum class PassKind : uint8_t {
  kSingle = 0,  // There is no controller.
  kFirst = 1,   // The pre-pass.
  kAnalysis = 2,
  kOutput = 20,
};

// The passes still expected, and the work of one pass of each sort relative to the others.
struct ProgressStatus {
  static constexpr float kCountingPassWeight = 0.1f;
  static constexpr float kPrepassWeight = 0.3f;
  static constexpr float kNormalFastPassWeight = 0.3f;
  static constexpr float kNormalSlowPassWeight = 0.6f;
  static constexpr float kOutputPassWeight = 0.2f;

  int nPrepassLeft = 0;
  int nNormalFastPassLeft = 0;
  int nNormalSlowPassLeft = 0;
  int nOutputPassLeft = 1;
};

inline bool IsMultiPassRequested(const compParams& params) { return params.passes > 0; }

class MultiPassComp {
 public:
  // Use CreateMultiPassComp, which checks the parameters.
  MultiPassComp(uint32_t frames, const compParams& params);
  MultiPassComp(const MultiPassComp&) = delete;
  MultiPassComp& operator=(const MultiPassComp&) = delete;

  uint32_t nFrames() const { return meta_data_.nFrames(); }
  MPMetaData& metaData() { return meta_data_; }
  FrameQpPlan& qpPlan() { return qp_plan_; }

  // Of the pass that runs, or is to run next.
  PassKind passKind() const { return pass_kind_; }
  bool IsLaterPass() const { return pass_kind_ != PassKind::kFirst; }
  bool fastPass() const { return fast_pass_; }  // It may keep the fast options.
  ProgressStatus GetProgressStatus() const { return progress_; }

  // Whether this pass leaves the frame as the pass before coded it.
  bool KeepsFrame(const compParams& params, uint32_t display_index) const {
    return params.allowSkipEncoding && qp_plan_.GetSkipEncoding(display_index);
  }

  // A pass may be begun again before it is finished.
  void BeginPass();

  // Takes a frame, coded or kept from the pass before, in decoding order. kParamErr when the
  // sequence has no such frame.
  Result AddFrame(const FrameMetaData& frame);

  // Decides passKind(), fastPass() and the QP plan. kParamErr, with nothing decided, when the pass
  // had more or fewer frames than the sequence. The output pass is followed by itself.
  Result PrepareForNextPass(const compParams& params);

  // Writes what was decided into the parameters of the next pass.
  void CopyResultsToParams(compParams& params) const;

  // The lowest level whose bit rate and buffer carry the last pass; the highest if none does.
  const LevelLimits& CheckLevelAgainstCPB(double frame_rate) const;

  // The host wants its output now.
  void SetFinalPass() { pass_kind_ = PassKind::kOutput; }

  // The options have changed, so in place of the output pass the last pass runs again, whole.
  void ForceAnotherPass();

 private:
  struct Decision {
    bool anotherPass = true;
    bool fast = false;
  };

  void SetUpBufferControl(const compParams& params);
  void EstimatePassesLeft(const compParams& params);
  void PrintResultRow(const PassOutcome& outcome) const;
  void JudgeAnalysisPass(PassOutcome& outcome, Decision& next);
  bool RateIsNearEnoughForSlowPass(double error) const;
  void ApplyPassLimits(const compParams& params, Decision& next) const;
  void PlanAnotherPass(const compParams& params, Decision& next);
  void PrintTermination(double error) const;

  const bool maskingOn;
  const bool variableFrameTypes;
  MPMetaData meta_data_;
  FrameQpPlan qp_plan_;
  QpSearch search_;
  std::optional<BufferControl> bufferControl;
  PassKind pass_kind_ = PassKind::kFirst;
  int pass_ = 0;  // The pre-pass is 0.
  bool fast_pass_;
  ProgressStatus progress_;
};

// kParamErr when the picture types have different QPs, kFailed for a control file, or kOutOfMemory.
Result CreateMultiPassComp(uint32_t frames, const compParams& params,
                           std::unique_ptr<MultiPassComp>& controller);

}  // namespace jvt
