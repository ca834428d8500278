/*
 * Decides how each macroblock is coded and writes its reconstruction to the picture. The state is
 * built once from the parameters, ResetModeCandidates sets its slice fields before the slice's
 * first macroblock, and DecideMbMode then runs for each one. It plans which families to try, lets
 * inter set the cost that intra must beat, and falls back to Intra 16x16 DC if neither yields a
 * candidate. The winner is left committed in the context.
 */
#include "encoder/decision/mode_decision.h"

#include <array>
#include <optional>

#include "core/qp.h"
#include "encoder/decision/early_termination.h"
#include "encoder/decision/inter_decision.h"
#include "encoder/decision/intra_decision.h"
#include "encoder/decision/mb_coding.h"
#include "encoder/decision/sample_prefetch.h"
#include "encoder/lambda.h"

namespace jvt {

struct ModeDecisionState {
  // `intra` is built from the member `params`, which must therefore stay declared before it. Under
  // forceIntraInPB `inter` stays empty, and PlanTrials reads that as no inter trials.
  explicit ModeDecisionState(const compParams& parameters) : params(parameters), intra(params) {
    if (!params.forceIntraInPB) inter.emplace(params);
    for (int qp = 0; qp < kQpCount; ++qp) {
      lambdas[qp] = {static_cast<float>(ComputeModeLambda(qp, 0, false)),
                     static_cast<float>(ComputeModeLambda(qp, 1, true))};
    }
  }

  const compParams params;
  // By QP, and by whether the macroblock has texture and lies in a picture that is treated as B.
  std::array<std::array<float, 2>, kQpCount> lambdas;
  IntraModeDecision intra;
  std::optional<InterModeDecision> inter;

  // For each slice.
  const MbClassMap* classMap = nullptr;
  bool treatedAsB = false;
  bool forceIntra = false;
  bool forceInter = false;
  bool skipSlice = false;
};

namespace {

// Which families a macroblock is to try.
struct TrialPlan {
  bool tryInter;
  bool tryIntra;
  bool skipOnly;
};

// By the QP that the macroblock asks for, whichever its levels need.
void SetMbLambda(const MbRequest& request, const ModeDecisionState& state, EncoderMbContext& mb) {
  const bool textured_b =
      state.treatedAsB && mb.FrameData().precompAnalysis.mbs[mb.mbAddr].rootActivity > 0;
  // The flag serves as the index: 0 for the plain lambda, 1 for that of a textured macroblock in a
  // picture treated as B.
  mb.lambda = state.lambdas[request.qp][textured_b];
}

// The fast inter decision has the full frame pass in place of the motion field.
bool HasFrameMotion(const ModeDecisionState& state, const EncoderMbContext& mb) {
  return state.params.interDecision == InterDecision::kFast ||
         mb.FrameData().motionField.GetEntry(mb.mbAddr).predMode != PredMode::kNone;
}

TrialPlan PlanTrials(const MbRequest& request, const ModeDecisionState& state,
                     const EncoderMbContext& mb) {
  // A refresh or forced intra overrides both a skipped picture and forced inter.
  const bool forced_intra = state.forceIntra || request.refresh;
  const bool skipped_picture = !forced_intra && mb.FrameData().isSkipped;
  const bool forced_inter = skipped_picture || (!forced_intra && state.forceInter);
  // Forced intra shuts inter out except in a skip slice. Unless inter is forced, the macroblock
  // also needs motion from the frame pass.
  const bool try_inter = state.inter && (!forced_intra || state.skipSlice) &&
                         (forced_inter || HasFrameMotion(state, mb));
  return {.tryInter = try_inter,
          .tryIntra = !try_inter || !(forced_inter || state.skipSlice),
          .skipOnly = skipped_picture || state.skipSlice};
}

// A skip that is accepted early also ends the plan to try intra.
Contender DecideInter(const MbTrial& trial, ModeDecisionState& state, TrialPlan& plan) {
  const BestTwo first = state.inter->EvalSkipDirect(trial, plan.skipOnly);
  if (plan.skipOnly) return first.best;

  SkipVerdict verdict = SkipVerdict::kOpen;
  if (state.params.codedPruning == CodedPruning::kEarlySkip && first.best.candidate &&
      IsSkip(first.best.candidate->typeInfo.mbClass)) {
    verdict = AcceptSkipEarly(trial.mb, first.best.cost);
  }
  if (verdict == SkipVerdict::kAccepted) {
    plan.tryIntra = false;
    return first.best;
  }
  // A skip judged too costly gives way to the runner-up, which then is what the partitions have to
  // beat.
  const bool removed = verdict == SkipVerdict::kTooCostly && state.params.skipRemoval;
  return state.inter->DecideInterPartition(trial, removed ? first.second : first.best);
}

bool IntraNeeded(IntraPruning pruning, const EncoderMbContext& mb) {
  if (pruning == IntraPruning::kContextual) return IntraNeededByNeighbours(mb);
  // kContextualHd also consults the statistics; any value other than the two contextual ones
  // leaves intra in.
  return pruning != IntraPruning::kContextualHd || IntraNeededByNeighboursAndStats(mb);
}

}  // namespace

Attached<ModeDecisionState> BuildModeCandidates(const compParams& params) {
  return MakeAttached<ModeDecisionState>(params);
}

void ResetModeCandidates(const SliceRequest& request, const MbClassMap& class_map,
                         const EncoderMbContext& mb, ModeDecisionState& state) {
  const compParams& params = state.params;
  // Only the address is kept, so the map must outlive the slice.
  state.classMap = &class_map;
  state.treatedAsB = TreatedAsB(*mb.frame);
  state.forceIntra = IsIntraSlice(mb.sliceType) || params.forceIntraInPB || request.forceIntra;
  // Intra slices read the P option too, but forceIntra outranks it in PlanTrials.
  state.forceInter = mb.sliceType == SliceType::kB ? params.forceInterInB : params.forceInterInP;
  state.skipSlice = request.skipSlice;
}

void DecideMbMode(const MbRequest& request, SliceCoder& coder, ModeDecisionState& state,
                  EncoderMbContext& mb) {
  ReadMbSamples(mb);
  PrefetchForLaterMbs(mb);
  // Every cost measured below uses this lambda, so it must be set before the first trial.
  SetMbLambda(request, state, mb);
  const MbTrial trial = {mb, coder, static_cast<uint8_t>(request.qp),
                         static_cast<uint8_t>(request.previousQp)};
  TrialPlan plan = PlanTrials(request, state, mb);

  const Contender inter = plan.tryInter ? DecideInter(trial, state, plan) : Contender{};
  ModeCandidate* chosen = nullptr;
  // Pruning counts on an inter candidate, so without one it does not apply.
  if (plan.tryIntra && (!inter.candidate || IntraNeeded(state.params.intraPruning, mb))) {
    chosen = state.intra.Decide(trial, state.classMap->classes[mb.mbAddr], inter);
  }
  // Decide returns null unless intra is strictly cheaper, so a tie goes to inter.
  if (!chosen) chosen = inter.candidate ? inter.candidate : &state.intra.CodeFallback(trial);

  // Measuring commits each candidate in turn, so the context may still point at a loser. Some
  // winners, such as the fallback, have not been measured and get their QP delta and patterns only
  // here.
  trial.Adopt(*chosen);
  // This overwrites the source in the picture, so it has to follow the last trial.
  StoreReconMb(*chosen->coding, mb);
  // The cost stored is that of the inter candidate even where intra won, and the empty cost where
  // there was none.
  mb.FrameData().motionField.SetModeEntry(mb.mbAddr, chosen->typeInfo.mbClass, inter.cost);
}

}  // namespace jvt
