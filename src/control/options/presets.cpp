/*
 * Fills an OptionDraft with settings that suit a way of working, once the option list has been
 * read into it. ApplyPresets runs the combinations asked for and then at most one usage preset,
 * and these are built from small helpers that choose values by picture size. Offer yields to what
 * the list gave but replaces an earlier offer, so the order of calls decides which preset value
 * stays. Plain assignments do not yield unless a Given test guards them. Width and height must be
 * in the draft beforehand.
 */
#include "control/options/presets.h"

namespace jvt {
namespace {

constexpr int kAreaThumbnail = 80 * 64;
constexpr int kLiveNominalQp = 19;

void OfferLiveRates(OptionDraft& d) {
  compParams& p = d.params;
  d.Offer(p.initialFramesPerSec, 30.0f);
  d.Offer(p.initialBitsPerSec, p.Area() <= kAreaCif ? 800'000 : 1'500'000);
}

// Acts only on a controller named in the list, not on one that a preset offers; -30 0 leaves the
// window alone.
void ShortenWindowOfGivenController(OptionDraft& d) {
  if (d.Given(d.params.rcType) && d.params.rcType != 0) d.params.numFrmsToCode = kDefaultRcWindow;
}

void OfferSearchRange(OptionDraft& d, int range, int refinement) {
  d.Offer(d.params.mvr, range);
  d.Offer(d.params.mvrRefine, refinement);
}

void OfferQuickDecisions(OptionDraft& d) {
  compParams& p = d.params;
  d.Offer(p.intraDecision, IntraDecision::kFastRd);
  d.Offer(p.intraPruning, IntraPruning::kContextual);
  d.Offer(p.interDecision, InterDecision::kFastRd);
  d.Offer(p.interPruning, InterPruning::kTry8x8First);
  d.Offer(p.codedPruning, CodedPruning::kEarlySkip);
  OfferSearchRange(d, 128, 2);
}

void OfferUnevenSlices(OptionDraft& d, int slices) {
  d.Offer(d.params.slices, slices);
  d.Offer(d.params.slcCPU, true);
}

void ApplyFastRd(OptionDraft& d) {
  OfferQuickDecisions(d);
  OfferUnevenSlices(d, 3);
  d.Offer(d.params.nMinMCostModesForRDOpt, 5);
  d.Offer(d.params.tryBSubMode, false);
}

void ApplyRealTime(OptionDraft& d) {
  compParams& p = d.params;
  OfferLiveRates(d);
  ShortenWindowOfGivenController(d);
  OfferQuickDecisions(d);
  d.Offer(p.num_non_ref_frames, 1);
  // Mode and offsets belong together, so one test of the mode guards all three. Offering them
  // singly could join a given mode to foreign offsets.
  if (!d.Given(p.loopFilterParmsSentJVTLib)) {
    p.loopFilterParmsSentJVTLib = DeblockMode::kOffsets;
    p.alphaC0OffsetDiv2 = 0;
    p.betaOffsetDiv2 = 6;
  }
  d.Offer(p.noLoopFiltB, true);
  // Undoes the uneven split that ApplyFastRd may have offered: with -67 -68 its 3 slices stay, but
  // the split does not.
  p.slcCPU = false;
  d.Offer(p.captureQuality, true);
  d.Offer(p.calPSNR, false);
}

void ApplyOffline(OptionDraft& d) {
  compParams& p = d.params;
  const int64_t area = p.Area();
  d.Offer(p.initialFramesPerSec, 24.0f);
  d.Offer(p.initialBitsPerSec, area <= kAreaCif ? 500'000 : 6'000'000);
  ShortenWindowOfGivenController(d);
  OfferQuickDecisions(d);
  d.Offer(p.nMinMCostModesForRDOpt, 5);
  d.Offer(p.skipRemoval, true);
  d.Offer(p.noLoopFiltB, true);
  // Must follow OfferQuickDecisions, whose kFastRd it replaces.
  d.Offer(p.interDecision,
          area <= kAreaSd ? InterDecision::kFastRdCoarse : InterDecision::kFastRdCoarse8x8);
  // Small pictures are finished here, so they keep kContextual pruning and are offered 2 slices
  // without an uneven split.
  if (area <= kAreaCif) {
    OfferSearchRange(d, area <= kAreaQcif ? 64 : 128, 4);
    d.Offer(p.tryBSubMode, false);
    d.Offer(p.slices, 2);
    return;
  }
  OfferSearchRange(d, 256, 16);
  d.Offer(p.intraPruning, IntraPruning::kContextualHd);
  d.Offer(p.onlySubMbIs8x8InB, true);
  if (area > kAreaSd) d.Offer(p.onlySubMbIs8x8InP, true);
  OfferUnevenSlices(d, area <= kAreaSd ? 5 : area <= kArea720p ? 7 : 9);
}

// The live presets spend less on each macroblock the more there are.
void OfferLiveLayout(OptionDraft& d, int slices, IntraRefresh refresh, int rd_modes) {
  d.Offer(d.params.slices, slices);
  d.Offer(d.params.intraRefresh, refresh);
  d.Offer(d.params.nMinMCostModesForRDOpt, rd_modes);
}

void OfferCheapestInter(OptionDraft& d) {
  d.Offer(d.params.mvrRefine, 1);
  d.Offer(d.params.interP16x16Only, true);
}

void OfferThumbnailLayout(OptionDraft& d) {
  OfferLiveLayout(d, 1, IntraRefresh::kOff, 2);
  d.Offer(d.params.mvr, 48);
}

void OfferChromaQpOffset(OptionDraft& d) {
  // The helper writes straight into params, so this test takes the place of Offer. Both callers do
  // it last, after their rate settings.
  if (!d.Given(d.params.chroma_qp_index_offset)) SetChromaQpOffsetFromBitRate(d.params);
}

void OfferIdrInterval(OptionDraft& d) {
  if (!d.Given(d.params.idrIntervalInFrames)) SetIdrIntervalFromPictureSize(d.params);
}

// A picture taller than wide is a stack of the pictures of several participants.
void OfferConferencingLayout(OptionDraft& d) {
  compParams& p = d.params;
  const bool stacked = p.height > p.width;
  // For a stacked picture the width decides, otherwise the area. A 160 x 480 stack fails this
  // test, is offered 8 slices and 2 trial modes below, and is held to 8x8 blocks in P pictures; a
  // 320 x 960 one takes the cheapest layout here.
  if (stacked ? p.width == 320 : p.Area() > kAreaCif) {
    OfferLiveLayout(d, 8, IntraRefresh::kPerSlice, 1);
    OfferCheapestInter(d);
  } else if (stacked) {
    OfferLiveLayout(d, p.width == 160 ? 8 : 4, IntraRefresh::kPerSlice, 2);
    if (p.width == 160) d.Offer(p.onlySubMbIs8x8InP, true);
  } else if (p.Area() > kAreaQcif) {
    OfferLiveLayout(d, 5, IntraRefresh::kTwoPerFrame, 2);
    d.Offer(p.onlySubMbIs8x8InP, true);
  } else if (p.Area() > kAreaThumbnail) {
    OfferLiveLayout(d, 1, IntraRefresh::kPerFrame, 5);
  } else {
    OfferThumbnailLayout(d);
  }
}

void ApplyConferencing(OptionDraft& d) {
  compParams& p = d.params;
  OfferLiveRates(d);
  d.Offer(p.num_non_ref_frames, 0);
  p.forceSavingFirstFrame = true;
  p.jvtLibNominalQp = kLiveNominalQp;
  d.Offer(p.rcType, kRcPictureLevel);
  d.Offer(p.infiniteGOP, true);
  p.numFrmsToCode = kDefaultRcWindow;
  p.numDelayFramesForRCdecision = 3;
  p.limitFactorForQpOfIdrInRC = 1.5f;
  d.Offer(p.limitFrameSizeInBits, 2);
  OfferConferencingLayout(d);
  OfferChromaQpOffset(d);
}

void UseSpatialQuality(OptionDraft& d) {
  d.Offer(d.params.spatialQuality, kDefaultSpatialQuality);
  SetSpatialQualityMode(d.params);
}

// A list that names neither a rate nor a controller, or a rate of 0, gets a fixed quality. Returns
// whether there is a rate to control instead.
bool ChooseRateMode(OptionDraft& d) {
  compParams& p = d.params;
  // With -20 0 the rate is given as 0, which chooses quality, as does a list with neither -20 nor
  // -30. With -30 1 alone, the rate already in params stays.
  if (d.Given(p.initialBitsPerSec) ? p.initialBitsPerSec == 0 : !d.Given(p.rcType)) {
    UseSpatialQuality(d);
  }
  if (p.initialBitsPerSec == 0) return false;
  d.Offer(p.rcType, kRcPictureLevel);
  return true;
}

void OfferBroadcastingLayout(OptionDraft& d) {
  compParams& p = d.params;
  const int64_t area = p.Area();
  if (area <= kAreaThumbnail) {
    OfferThumbnailLayout(d);
    return;
  }
  d.Offer(p.forceInterInB, true);
  if (area > kAreaCif) OfferCheapestInter(d);
  if (area > kAreaVga) {
    OfferLiveLayout(d, 9, IntraRefresh::kPerSlice, 1);
    d.Offer(p.tryBSubMode, false);
    return;
  }
  // Larger pictures returned above with B sub-partitions off, so this limit would have nothing to
  // act on there.
  d.Offer(p.onlySubMbIs8x8InB, true);
  if (area > kAreaCif) {
    OfferLiveLayout(d, 8, IntraRefresh::kPerSlice, 2);
  } else if (area > kAreaQcif) {
    OfferLiveLayout(d, 5, IntraRefresh::kTwoPerFrame, 5);
    d.Offer(p.onlySubMbIs8x8InP, true);
  } else {
    OfferLiveLayout(d, 1, IntraRefresh::kPerFrame, 5);
  }
}

void ApplyBroadcasting(OptionDraft& d) {
  compParams& p = d.params;
  OfferLiveRates(d);
  // A given quality determines the QP itself, so no nominal QP is offered beside it.
  if (!d.Given(p.spatialQuality)) d.Offer(p.jvtLibNominalQp, kLiveNominalQp);
  p.forceSavingFirstFrame = true;
  OfferIdrInterval(d);
  if (ChooseRateMode(d)) {
    d.Offer(p.infiniteGOP, true);
    SetRCWindowFromIdrInterval(p);
  }
  OfferBroadcastingLayout(d);
  OfferChromaQpOffset(d);
}

// Runs the whole broadcasting preset and then replaces parts of it, so its own offers must come
// after: controller 0 supersedes the picture-level one, and intra refresh goes off.
void ApplyCapture(OptionDraft& d) {
  compParams& p = d.params;
  ApplyBroadcasting(d);
  d.Offer(p.rcType, 0);
  p.rcQpLimitMode = false;
  d.Offer(p.intraRefresh, IntraRefresh::kOff);
  OfferIdrInterval(d);
  // Stricter than ChooseRateMode: with -30 1 and no -20, broadcasting kept its offered rate, but
  // capture turns to quality here.
  if (!d.Given(p.initialBitsPerSec) || p.initialBitsPerSec == 0) UseSpatialQuality(d);
}

// What single-pass and multi-pass work on stored video have in common.
void OfferLookAhead(OptionDraft& d) {
  compParams& p = d.params;
  d.Offer(p.idrIntervalInSecs, 2.0f);
  d.Offer(p.precompLookAhead, 6);
  d.Offer(d.lookBehindFrames, 6);
  d.Offer(p.precompMotion, true);
  d.Offer(p.precompMotionMasking, true);
  d.Offer(p.modMbQp, true);
  d.Offer(p.calPSNR, false);
}

void ApplySinglePass(OptionDraft& d) {
  compParams& p = d.params;
  OfferLookAhead(d);
  OfferIdrInterval(d);
  // The offers below concern rate control, so a fixed quality needs none of them.
  if (!ChooseRateMode(d)) return;
  d.Offer(p.rcMotionHint, true);
  d.Offer(p.rcLinRegression, false);
  d.Offer(p.rcExtraCareForSceneChange, true);
  SetRCWindowFromKeyFrameIntervals(p);
}

void ApplyMultiPass(OptionDraft& d) {
  compParams& p = d.params;
  OfferLookAhead(d);
  d.Offer(p.passes, 10);
  d.Offer(p.allowSkipEncoding, true);
  d.Offer(p.refLumaSadForQpAdjustment, 800);
  d.Offer(p.showTiming, false);
  d.Offer(p.mpFasterEncode, true);
  if (!d.Given(p.idrIntervalInFrames)) SetMultiPassKeyFrameDefaults(p);
  if (!ChooseRateMode(d)) return;
  p.numDelayFramesForRCdecision = 3;
  p.limitFactorForQpOfIdrInRC = 1.5f;
  // The window spans the whole sequence: 300 frames give a window of 300.
  p.numFrmsToCode = static_cast<int>(p.numberOfFramesToEncode);
}

}  // namespace

// With -67 and -74 together, the 3 slices offered first give way to the number from ApplyOffline,
// and a usage preset may replace that in turn.
void ApplyPresets(OptionDraft& draft) {
  if (draft.fastRdCombination) ApplyFastRd(draft);
  if (draft.realTimeCombination) ApplyRealTime(draft);
  if (draft.offlineCombination) ApplyOffline(draft);
  if (!draft.Given(draft.params.usage)) return;
  switch (draft.params.usage) {
    case Usage::kNone:
      return;
    case Usage::kPalaver:
      return ApplyConferencing(draft);
    case Usage::kAirstage:
      return ApplyBroadcasting(draft);
    case Usage::kCapture:
      return ApplyCapture(draft);
    case Usage::kSinglePass:
      return ApplySinglePass(draft);
    case Usage::kMultiPass:
      return ApplyMultiPass(draft);
  }
}

}  // namespace jvt
