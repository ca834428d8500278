// What the library front does before and after each pass of multi-pass work.
#include <algorithm>

#include "control/encoder_library.h"
#include "control/instance_comp.h"
#include "control/profile_level.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// The search accepts a rate far more readily below its target than above, so it aims this high.
constexpr double kFasterEncodeBoost = 1.05;

// A target of 1000000 becomes 1050000. The cap is applied in double, before the cast, because
// converting a value beyond uint32_t is undefined.
void RaiseRateForFasterEncode(compParams& params) {
  Diagnose("{JVTLibCompBeginPass} input bitrate: %u ", params.initialBitsPerSec);
  params.initialBitsPerSec = static_cast<uint32_t>(
      std::min(params.initialBitsPerSec * kFasterEncodeBoost, double{UINT32_MAX}));
  // Kept so that LevelBitRate can divide the boost out again; otherwise the raised target could
  // push the stream to a higher level.
  params.bitRateBoost = static_cast<float>(kFasterEncodeBoost);
  Diagnose("=> increase 5 percent to %u for mpFasterEncode\n", params.initialBitsPerSec);
}

// Overwrites the caller's choices in place, so the slow options must already be in savedParams.
void ApplyFastEncodeOptions(compParams& params) {
  const bool large = params.Area() > kAreaSd;
  if (params.rcType == 0) params.precompOnly = true;  // There is no rate to learn from.
  params.nMinMCostModesForRDOpt = 5;
  params.intraDecision = IntraDecision::kFastRd;
  params.intraPruning = IntraPruning::kContextual;
  params.codedPruning = CodedPruning::kEarlySkip;
  params.mvrRefine = 2;
  params.tryBSubMode = false;
  params.onlySubMbIs8x8InP = params.onlySubMbIs8x8InB = true;
  params.interDecision = large ? InterDecision::kFastRd : InterDecision::kFastRd8x8;
  // A smaller picture keeps the caller's setting of these two.
  if (large) params.interP16x16Only = params.interB16x16Only = true;
  params.noLoopFiltB = true;
}

// onlySubMbIs8x8InB and noLoopFiltB stay fast for good.
void RevertJvtLibParamsEveryTimeAfterPass0(bool keep_fast, const compParams& saved,
                                           compParams& params) {
  // Taken back even when the fast options stay: ApplyFastEncodeOptions may have set it for rcType
  // 0, and a later pass would then code nothing.
  params.precompOnly = saved.precompOnly;
  if (keep_fast) return;
  Diagnose("{RevertJvtLibParamsEveryTimeAfterPass0} Reverting to slow encode options\n");
  params.nMinMCostModesForRDOpt = saved.nMinMCostModesForRDOpt;
  params.intraDecision = saved.intraDecision;
  params.intraPruning = saved.intraPruning;
  params.interDecision = saved.interDecision;
  params.interPruning = saved.interPruning;
  params.codedPruning = saved.codedPruning;
  params.mvrRefine = saved.mvrRefine;
  params.tryBSubMode = saved.tryBSubMode;
  params.onlySubMbIs8x8InP = saved.onlySubMbIs8x8InP;
  params.interP16x16Only = saved.interP16x16Only;
  params.interB16x16Only = saved.interB16x16Only;
  params.intra16x16Only = saved.intra16x16Only;
}

// It may be begun more than once.
void PrepareFirstPass(InstanceComp& instance) {
  // The snapshot is taken once. A second begin would otherwise save the fast options as the slow
  // ones and raise the rate by 5 percent twice.
  if (!instance.savedParams) {
    compParams slow = instance.params;
    if (slow.mpFasterEncode) RaiseRateForFasterEncode(slow);
    instance.savedParams = slow;
  }
  // Each begin of the first pass starts from the same snapshot, before the fast options go on top.
  instance.params = *instance.savedParams;
  ApplyFastEncodeOptions(instance.params);
}

Result BeginPass(InstanceComp& instance) {
  // The level comes first, because the validation reads the profile and level chosen here. Both
  // run again for each pass, as the rate, the options and the level floor may have changed since
  // the last one.
  DetermineProfileAndLevel(instance.params);
  ValidateEncOptionsBasedOnProfileAndLevel(instance.params);
  const PassKind kind = JVTLibCompGetPassKind(instance);
  // The output pass keeps the last core, whose parameter sets the stored pictures need.
  if (kind == PassKind::kSingle || kind == PassKind::kOutput) return Result::kOk;

  // Dropped before the new pass starts, since JVTLibCompBetweenPass takes an existing
  // precompressor as the sign that a pass was begun.
  instance.precompressor.reset();
  instance.multiPass->BeginPass();
  // Must come before StartCodingPass, which is handed the parameters that this changes.
  if (kind == PassKind::kFirst) PrepareFirstPass(instance);
  return StartCodingPass(instance, instance.params);
}

void PrintLevelRise(const compParams& from, const LevelLimits& to, const char* consequence) {
  Diagnose("{JVTLibCompBetweenPass} level went from %g (%1d) to %g (%1d).%s\n",
           from.level_idc * 0.1, from.constraint_set3_flag, to.level_idc * 0.1,
           to.constraint_set3_flag, consequence);
}

// The finished pass shows which level the stream really needs. If that rules out an option that the
// pass has used, it must run again.
void RaiseLevelToHoldPass(InstanceComp& instance) {
  compParams& params = instance.params;
  const LevelLimits& level = instance.multiPass->CheckLevelAgainstCPB(params.initialFramesPerSec);
  // ApplyBufferFloor reads these two at the next BeginPass, so that the newly chosen level does
  // not fall below what this pass was found to need.
  params.cpbLevel_idc = level.level_idc;
  params.cpbConstraintSet3 = level.constraint_set3_flag;
  // Levels 1b and 1.1 share level_idc 11 and differ in constraint_set3_flag, so this rise does not
  // show in the number.
  const bool leaves_1b = level.level_idc == params.level_idc && params.constraint_set3_flag &&
                         !level.constraint_set3_flag;
  // The level is never lowered here.
  if (level.level_idc <= params.level_idc && !leaves_1b) return;

  PrintLevelRise(params, level, "");
  params.level_idc = level.level_idc;
  params.constraint_set3_flag = level.constraint_set3_flag;
  // A change means that the pass was coded with an option the higher level forbids, so its result
  // cannot be kept.
  if (ValidateEncOptionsBasedOnProfileAndLevel(params)) {
    instance.multiPass->ForceAnotherPass();
    PrintLevelRise(*instance.savedParams, level, " Forcing another pass...");
  } else {
    // The output pass keeps this core and its parameter sets, so the new level is patched into
    // them in place.
    SeqParamSet& sps = instance.core->stream.sps;
    sps.level_idc = level.level_idc;
    sps.constraint_set3_flag = level.constraint_set3_flag;
  }
}

Result BetweenPass(InstanceComp& instance) {
  MultiPassComp& multi_pass = *instance.multiPass;
  if (!instance.savedParams) instance.savedParams = instance.params;  // The pass was never begun.
  // Moves on to the next pass: this function is not entered in an output pass, so finding kOutput
  // below means that the output pass comes next.
  JVT_TRY(multi_pass.PrepareForNextPass(instance.params));
  instance.precompressor.reset();
  BufMgtFlushGops(instance.core->refStore);
  Diagnose("{JVTLibCompBetweenPass} numberOfFramesEncoded = %u\n",
           multi_pass.qpPlan().numberOfFramesEncoded);

  if (multi_pass.passKind() == PassKind::kOutput) RaiseLevelToHoldPass(instance);
  // Asked again rather than as an else, because RaiseLevelToHoldPass may have forced another pass
  // and so changed the kind.
  if (multi_pass.passKind() != PassKind::kOutput) {
    RevertJvtLibParamsEveryTimeAfterPass0(multi_pass.fastPass(), *instance.savedParams,
                                          instance.params);
    // Comes after the revert, which would otherwise overwrite the results of the pass with saved
    // values.
    multi_pass.CopyResultsToParams(instance.params);
  }
  return Result::kOk;
}

// A pass that only precompressed has coded no pictures and does not count, unless the sequence is
// empty. The caller must have checked that multiPass exists.
bool HasCodedWholeSequence(InstanceComp& instance) {
  if (!instance.core || !instance.multiPass->metaData().PassIsComplete()) return false;
  return !instance.core->params.precompOnly || instance.multiPass->nFrames() == 0;
}

}  // namespace

PassKind JVTLibCompGetPassKind(const InstanceComp& instance) {
  // Without multi-pass work there is one pass, and the callers use kSingle to leave before they
  // touch multiPass.
  return instance.multiPass ? instance.multiPass->passKind() : PassKind::kSingle;
}

Result JVTLibCompSetFinalPass(InstanceComp& instance) {
  if (!instance.multiPass) return Result::kFailed;
  if (!HasCodedWholeSequence(instance)) {
    return Refuse(Result::kParamErr, "{JVTLibCompSetFinalPass} no pass has coded the sequence\n");
  }
  instance.multiPass->SetFinalPass();
  // BeginPass returns early for an output pass without dropping the precompressor, so it goes
  // here.
  instance.precompressor.reset();
  return Result::kOk;
}

Result JVTLibCompGetProgressStatus(const InstanceComp& instance, ProgressStatus& status) {
  if (!instance.multiPass) return Result::kFailed;
  status = instance.multiPass->GetProgressStatus();
  Diagnose(
      "{JVTLibCompGetProgressStatus} progress status: nPrepassLeft = %d, nNormalFastPassLeft = %d, "
      "nNormalSlowPassLeft = %d, nOutputPassLeft = %d\n",
      status.nPrepassLeft, status.nNormalFastPassLeft, status.nNormalSlowPassLeft,
      status.nOutputPassLeft);
  return Result::kOk;
}

Result JVTLibCompBeginPass(InstanceComp& instance) {
  // Running out of memory comes back as a Result instead of an exception.
  return CatchOutOfMemory([&] { return BeginPass(instance); });
}

Result JVTLibCompBetweenPass(InstanceComp& instance) {
  const PassKind kind = JVTLibCompGetPassKind(instance);
  // This must precede BetweenPass, which uses multiPass unchecked. After the output pass there is
  // nothing to prepare.
  if (kind == PassKind::kSingle || kind == PassKind::kOutput) return Result::kOk;
  if (!instance.precompressor) {
    return Refuse(Result::kParamErr, "{JVTLibCompBetweenPass} no pass has been begun\n");
  }
  return CatchOutOfMemory([&] { return BetweenPass(instance); });
}

}  // namespace jvt
