/*
 * Runs the pass loop: collects the frames of a pass, judges the result, and plans another pass or
 * lets the output follow. PrepareForNextPass computes the statistics, then either starts the
 * search from the pre-pass or has JudgeAnalysisPass consult buffer control and the search.
 * ApplyPassLimits may overrule that verdict. PlanAnotherPass then writes the search's setting into
 * qp_plan_, from which CopyResultsToParams fills the parameters; when no pass is added, the plan
 * stays as the last pass used it.
 */
#include "control/multipass/multi_pass_comp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "control/multipass/pre_pass.h"
#include "control/rate_math.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// The error, in percent, that is reported while no analysis pass has measured one.
constexpr double kErrorNotMeasured = 10000;

// An underflow milder than this is expected to be gone after one more pass.
constexpr double kMildUnderflowMs = -100;

// Replays the frame sizes of the last pass through a fresh buffer and gives up at the first
// negative answer from AddUnit. A level with maxBr 1000 and maxCpb 1000 is modelled with 1,000,000
// bit/s and 995,000 bits.
bool LevelCarries(const LevelLimits& level, const MPMetaData& frames, double frame_period_ms) {
  // Half a percent of the buffer is left for what the frame sizes do not count.
  CPB cpb(level.maxBr * 1000.0, level.maxCpb * 995.0, false, frame_period_ms);
  for (int i = 0; i <= frames.AllFrames().end; ++i) {
    if (cpb.AddUnit(static_cast<uint32_t>(frames.GetCurrBitsForFrames({i, i}))) < 0) return false;
  }
  return true;
}

}  // namespace

Result CreateMultiPassComp(uint32_t frames, const compParams& params,
                           std::unique_ptr<MultiPassComp>& controller) {
  const int qp = params.jvtLibNominalQp;
  // The plan and CopyResultsToParams carry one nominal QP for all picture types, so differing QPs
  // could not be represented.
  if (params.iq != qp || params.pq != qp || params.bq != qp) {
    DiagnoseToStderr("QPs should be the same for I/P/B frames\n");
    return Result::kParamErr;
  }
  if (!params.mpcFileName.empty()) {
    DiagnoseToStderr("Multipass control file is not supported at the time being.\n");
    return Result::kFailed;
  }
  // The constructor allocates records for every frame. If it throws, the assignment is not reached
  // and controller keeps what it held.
  return CatchOutOfMemory([&] {
    controller = std::make_unique<MultiPassComp>(frames, params);
    return Result::kOk;
  });
}

MultiPassComp::MultiPassComp(uint32_t frames, const compParams& params)
    : maskingOn(params.refLumaSadForQpAdjustment > 0),
      variableFrameTypes(params.precompFrameTypeSelection == FrameTypeSelection::kVariable),
      meta_data_(frames),
      qp_plan_(frames, params),
      search_(meta_data_, maskingOn),
      fast_pass_(params.mpFasterEncode) {
  if (!params.internalMultiPassStorage) {
    Diagnose("External storage is used for multipass-related data.\n");
  }
  // Comes first, since the estimate below depends on whether bufferControl exists.
  SetUpBufferControl(params);
  EstimatePassesLeft(params);
}

void MultiPassComp::SetUpBufferControl(const compParams& params) {
  const double seconds = params.cpbSizeInSecOfPlaybackTime;
  const double frame_rate = UsableFrameRate(params.initialFramesPerSec);
  const uint32_t channel = params.cpbMaxSustainableTransmissionBandWidthInBitPerSec;
  const uint32_t rate = channel != 0 ? channel : params.initialBitsPerSec;
  // The buffer matters here only if the sequence plays longer than the buffer's span: 300 frames
  // at 30 fps last 10 s, so a span of 2 s qualifies and one of 10 s does not.
  const bool outlasts_buffer = seconds > 0 && nFrames() / frame_rate > seconds;
  if (!outlasts_buffer || rate == 0) return;

  const double size = std::trunc(rate * seconds + 0.5);
  const bool is_cbr = params.bufferModel == BufferModel::kCbr;
  Diagnose(
      "Creating buffer: isCBR = %d, max input bit rate = %u, cpb size in bits = %.0f, fps = %g\n",
      is_cbr, rate, size, frame_rate);
  // The corrections work through the masking strengths.
  if (!maskingOn) return;
  bufferControl.emplace(CPB(rate, size, is_cbr, 1000 / frame_rate), meta_data_,
                        params.nFramesToSkipB4Encode);
}

void MultiPassComp::EstimatePassesLeft(const compParams& params) {
  // A channel below three times the average rate counts as tight and raises the number of passes
  // expected. So does an unset channel of 0, given an average rate. The 64-bit factor keeps 3 *
  // 2,000,000,000 from wrapping.
  const bool tight_buffer =
      bufferControl && params.cpbMaxSustainableTransmissionBandWidthInBitPerSec <
                           uint64_t{3} * params.initialBitsPerSec;
  // With 3 passes allowed and a tight buffer, min(4, 3) expects three searching passes: fast ones
  // with a slow one after them under faster encoding, otherwise slow ones. This feeds the progress
  // display and does not limit the loop.
  const int searching = std::min(tight_buffer ? 4 : 2, params.passes);
  const bool searches_fast = params.mpFasterEncode && params.passes != 1;
  progress_.nPrepassLeft = 1;
  progress_.nNormalFastPassLeft = searches_fast ? searching : 0;
  progress_.nNormalSlowPassLeft = searches_fast ? 1 : searching;
}

void MultiPassComp::BeginPass() {
  meta_data_.ResetPassSums();
  if (bufferControl) bufferControl->cpb().Clear();
  qp_plan_.numberOfFramesEncoded = 0;
}

Result MultiPassComp::AddFrame(const FrameMetaData& frame) {
  // The record goes first so that a refused frame does not enter the buffer model.
  JVT_TRY(meta_data_.AddFrameMetaData(frame));
  if (bufferControl) {
    const double period_ms = frame.framesPerSec > 0 ? 1000.0 / frame.framesPerSec : 0;
    bufferControl->cpb().AddUnit(frame.frameBits, period_ms);
  }
  return Result::kOk;
}

Result MultiPassComp::PrepareForNextPass(const compParams& params) {
  if (pass_kind_ == PassKind::kOutput) return Result::kOk;
  if (!meta_data_.PassIsComplete()) {
    return Refuse(Result::kParamErr,
                  "{PrepareForNextPass} pass %d did not have the %u frames of the sequence\n",
                  pass_, nFrames());
  }
  if (nFrames() == 0) {
    progress_ = {};
    pass_kind_ = PassKind::kOutput;
    return Result::kOk;
  }

  // Has to precede the judgement, because the pre-pass guess and the rate error read these
  // statistics.
  meta_data_.ComputePassStatistics();
  PassOutcome outcome{pass_, params.initialBitsPerSec, kErrorNotMeasured, std::nullopt};
  Decision next{.fast = params.mpFasterEncode};
  if (pass_ == 0) {
    search_.Start(ProcessPrePass(params, meta_data_, maskingOn));
    search_.PrintNewSetting(__func__);
  } else {
    outcome.error = meta_data_.GetBitRateErrorPercent(outcome.target);
    PrintResultRow(outcome);
    JudgeAnalysisPass(outcome, next);
  }
  // Follows the judgement, which it may overrule, and precedes the planning, which needs the final
  // answer.
  ApplyPassLimits(params, next);
  if (next.anotherPass) {
    PlanAnotherPass(params, next);
  } else {
    progress_ = {};
    PrintTermination(outcome.error);
  }
  // Frames coded with other options cannot be kept.
  if (next.fast != fast_pass_) qp_plan_.ClearAllSkipEncoding();
  // Updated this late because ApplyPassLimits, PlanAnotherPass and the comparison above need the
  // speed of the pass that has just ended.
  fast_pass_ = next.fast;
  pass_kind_ = next.anotherPass ? PassKind::kAnalysis : PassKind::kOutput;
  ++pass_;
  return Result::kOk;
}

void MultiPassComp::PrintResultRow(const PassOutcome& outcome) const {
  const int kbps = TruncateToInt((meta_data_.GetActualBitRate() + 0.5) * 0.001);
  if (pass_ == 1) {
    Diagnose(
        "\nTargetBitRate [Kbps]      Pass #       ActualBitRate [Kbps]     Mismatch [percent]\n");
    Diagnose("%s\n", std::string(82, '=').c_str());
    Diagnose("%10u%20d%20d%25.4f\n", outcome.target / 1000, pass_, kbps, outcome.error);
  } else {
    // Width 30 spans the target and pass columns of the first row, 10 + 20, so later rows line up
    // without repeating the target.
    Diagnose("%30d%20d%25.4f\n", pass_, kbps, outcome.error);
  }
  std::fflush(stdout);
}

void MultiPassComp::JudgeAnalysisPass(PassOutcome& outcome, Decision& next) {
  using Verdict = BufferControl::Verdict;
  if (outcome.target == 0) {
    next.anotherPass = false;
    return;
  }
  switch (bufferControl ? bufferControl->Examine(outcome, search_) : Verdict::kSearchGoesOn) {
    case Verdict::kSearchGoesOn:
      // Going slow while the rate is near may save a pass: if the search converges on a fast pass,
      // ApplyPassLimits adds a slow one.
      if (!bufferControl && RateIsNearEnoughForSlowPass(outcome.error)) next.fast = false;
      next.anotherPass = search_.ProcessNormalPass(outcome);
      break;
    case Verdict::kCorrect:
      // A worst case of -40 ms moves on to a slow pass; one of -250 ms keeps the fast options if
      // they are enabled.
      if (bufferControl->WorstMsecInCPB() > kMildUnderflowMs) next.fast = false;
      next.anotherPass = bufferControl->ProcessBufferControlPass(pass_, search_, qp_plan_);
      break;
    case Verdict::kNoUnderflow:
      next.anotherPass = false;
      break;
    case Verdict::kSwitchMasking:
      // anotherPass is true by default, and PlanAnotherPass fetches the mask mode from
      // bufferControl.
      break;
  }
}

// Whether the next step of the search is likely to be its last.
bool MultiPassComp::RateIsNearEnoughForSlowPass(double error) const {
  const PassStatistics& statistics = meta_data_.statistics();
  // With mean 200 and deviation 50 the strengths are moderately varied and an error of -12 percent
  // is near enough; with deviation 10 the error would have to lie above -5.
  const bool moderately_varied = statistics.maskingSdev > statistics.maskingMean * 0.1 &&
                                 statistics.maskingSdev < statistics.maskingMean * 0.45;
  return error < 20 && error > (moderately_varied ? -20 : -5);
}

// The frames that are emitted always come from a slow pass.
void MultiPassComp::ApplyPassLimits(const compParams& params, Decision& next) const {
  // While segments remain, a slow pass does not count as the final one, so that correction can go
  // on.
  const bool underflows = bufferControl && bufferControl->HasSegments();
  // The pre-pass is pass 0, so a limit of 3 allows analysis passes 1 to 3. This case comes first
  // and therefore also stops the forced slow pass below.
  if (pass_ >= params.passes) {
    if (pass_ > params.passes) {
      Diagnose(
          "{PrepareForNextPass} Cannot reach convergence: exceeded maximum number of iterations "
          "(%d)\n",
          params.passes);
    }
    next.anotherPass = false;
  } else if (params.mpFasterEncode && !fast_pass_ && !underflows) {
    Diagnose("{PrepareForNextPass} Last pass (%d) was the final slow pass\n", pass_);
    next.anotherPass = false;
  } else if (!next.anotherPass && fast_pass_) {
    Diagnose("{PrepareForNextPass} We have converged: Forcing one more slow pass in pass %d\n",
             pass_ + 1);
    next = {.anotherPass = true, .fast = false};
  }
}

void MultiPassComp::PlanAnotherPass(const compParams& params, Decision& next) {
  const MaskMode mode = bufferControl ? bufferControl->maskMode() : MaskMode::kNormal;
  meta_data_.BuildQpPlan(search_.setting(), mode, qp_plan_);
  // The last allowed pass is made slow because its frames are to be emitted. Without a target,
  // JudgeAnalysisPass asks for nothing after the first analysis pass, so that one is slow at once.
  if (pass_ == params.passes - 1 || params.initialBitsPerSec == 0) next.fast = false;

  if (progress_.nPrepassLeft != 0) {
    progress_.nPrepassLeft = 0;
    return;
  }
  int& left = fast_pass_ ? progress_.nNormalFastPassLeft : progress_.nNormalSlowPassLeft;
  // Stays at 1 when the search outlasts the estimate.
  if (left > 1) --left;
  if (!next.fast) progress_.nNormalFastPassLeft = 0;
}

void MultiPassComp::PrintTermination(double error) const {
  Diagnose("{PrepareForNextPass} %sEncoding terminated after pass %d with error of %g percent.\n",
           bufferControl ? "Buffered " : "", pass_, error);
  if (bufferControl) {
    Diagnose("\t\t\t\tThere were %d buffer control passes\n", bufferControl->correctionPasses());
  }
}

void MultiPassComp::CopyResultsToParams(compParams& params) const {
  if (maskingOn) params.refLumaSadForQpAdjustment = qp_plan_.refLumaSad;
  params.SetAllQps(qp_plan_.nominalQp);
  // The next pass takes its QPs from the plan instead of from rate control.
  params.rcType = 0;
  if (variableFrameTypes) params.num_non_ref_frames = kLongestVariableBRun;
}

const LevelLimits& MultiPassComp::CheckLevelAgainstCPB(double frame_rate) const {
  // The first level that fits is returned, so the table has to run from the lowest level to the
  // highest.
  for (const LevelLimits& level : kLevelLimits) {
    if (LevelCarries(level, meta_data_, 1000 / UsableFrameRate(frame_rate))) return level;
  }
  return kHighestLevel;
}

void MultiPassComp::ForceAnotherPass() {
  pass_kind_ = PassKind::kAnalysis;
  // Without skips every frame is coded anew. The plan's QPs stay, since BuildQpPlan is not called
  // here.
  qp_plan_.ClearAllSkipEncoding();
  // The search may have moved on to a setting that no pass was to try. Should buffer control
  // follow, it must keep the nominal QP of this pass, for that is in the PPS of the frames that it
  // keeps.
  search_.Start({qp_plan_.nominalQp, qp_plan_.refLumaSad});
}

}  // namespace jvt
