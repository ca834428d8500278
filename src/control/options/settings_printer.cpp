/*
 * Prints a compParams to standard error as lines that start with four hash signs. One entry point
 * writes a banner that names the client; the other runs a list of group printers, which format
 * their own fields, and puts an empty line after each group. The functions only read the settings
 * and share no state, so either entry point can be called alone, and the output follows the order
 * of that list. Line serves settings that fit a whole number; where fractions or several values
 * appear, the format is written out in place.
 */
#include "control/options/settings_printer.h"

#include "control/rate_math.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

void Heading(const char* text) { DiagnoseToStderr("#### %s\n", text); }
// An empty heading leaves just the marker, so the gap between groups has the same form as the
// other lines.
void EndGroup() { Heading(""); }

template <typename T>
void Line(const char* name, T value) {
  // The cast lets bools, enums and integers of other widths share %d: true prints as 1, an
  // enumerator as its number. A setting with a fraction needs its own format to keep it.
  DiagnoseToStderr("#### %s: %d\n", name, static_cast<int>(value));
}

const char* BannerTitle(const compParams& p) {
  // A pass count above 0 outranks the usage: -101 s with -10 3 is announced as MultiPass.
  switch (p.passes > 0 ? Usage::kMultiPass : p.usage) {
    case Usage::kPalaver:
      return "Palaver settings";
    case Usage::kAirstage:
      return "Broadcasting settings";
    case Usage::kCapture:
      return "Capture settings";
    case Usage::kSinglePass:
      return "SinglePass settings";
    case Usage::kMultiPass:
      return "MultiPass settings";
    // Breaks out to the last return, which also catches a value outside the enumeration.
    case Usage::kNone:
      break;
  }
  return "Client not specified";
}

void PrintPicture(const compParams& p) {
  DiagnoseToStderr("#### size: %d x %d\n", p.width, p.height);
  // The offsets appear only with the flag set, so a printout without this line means that no
  // cropping was asked for.
  if (p.frame_cropping_flag) {
    DiagnoseToStderr("#### cropping: left %d, right %d, top %d, bottom %d\n", p.leftdiv2,
                     p.rightdiv2, p.topdiv2, p.bottomdiv2);
  }
  Line("output data format", p.outputDataFormat);
  Line("numberOfFramesToEncode", p.numberOfFramesToEncode);
  Line("numFrmsToCode (for RC)", p.numFrmsToCode);
  DiagnoseToStderr("#### slices: %d, slcCPU: %d\n", p.slices, p.slcCPU);
}

void PrintKeyFrames(const compParams& p) {
  DiagnoseToStderr("#### idrIntervalInSecs: %f\n", p.idrIntervalInSecs);
  Line("idrIntervalInFrames", p.idrIntervalInFrames);
  // Shown as a whole number, so an interval of 2.5 seconds prints as 2.
  DiagnoseToStderr("#### ifrmIntervalInSecs:%d\n", TruncateToInt(p.ifrmIntervalInSecs));
  DiagnoseToStderr("#### ifrmIntervalInFrames:%d\n", static_cast<int>(p.ifrmIntervalInFrames));
  // Only CABAC is announced; without this line the stream uses CAVLC.
  if (p.entropyCodingMode) Heading("cabac encoding on");
}

void PrintDecisions(const compParams& p) {
  Line("skipRemoval", p.skipRemoval);
  Line("intraDecision", p.intraDecision);
  Line("intraPruning", p.intraPruning);
  Line("interDecision", p.interDecision);
  Line("interPruning", p.interPruning);
  Line("codedPruning", p.codedPruning);
  if (p.num_non_ref_frames != 0) Line("noBSubMb", p.tryBSubMode);
  Line("noLoopFiltB", p.noLoopFiltB);
}

void PrintRateControl(const compParams& p) {
  // Converted once for both lines below, as %d needs an int. A rate of 1500999 prints as 1500
  // kbps, since the integer division drops the rest, and in full as bps.
  const int bit_rate = static_cast<int>(p.initialBitsPerSec);
  Heading("Rate control");
  Line("numFrmsToCode", p.numFrmsToCode);
  Line("spatialQuality", p.spatialQuality);
  DiagnoseToStderr("#### jvtLibNominalQp %d, iq %d, pq %d, bq %d\n", p.jvtLibNominalQp, p.iq, p.pq,
                   p.bq);
  DiagnoseToStderr("#### RC(%1d), initialBitsPerSec: %d kbps @ %5f fps\n", p.rcType,
                   bit_rate / 1000, p.initialFramesPerSec);
  DiagnoseToStderr("#### targetBitsPerSec: %d bps\n", bit_rate);
  Line("infinite GOP", p.infiniteGOP);
  Line("numDelayFramesForRCdecision", p.numDelayFramesForRCdecision);
  DiagnoseToStderr("#### limitFactorForQpOfIdrInRC: %f\n", p.limitFactorForQpOfIdrInRC);
  Line("limitFrameSizeInBits", p.limitFrameSizeInBits);
}

void PrintMotion(const compParams& p) {
  Heading("Motion");
  Line("mvr", p.mvr);
  Line("mvrRefine", p.mvrRefine);
  Line("nMinMCostModesForRDOpt", p.nMinMCostModesForRDOpt);
}

void PrintIntra(const compParams& p) {
  Heading("Mode decision: intra");
  Line("forceIntraInPB", p.forceIntraInPB);
  Line("intraRefresh", p.intraRefresh);
  Line("intra16x16Only", p.intra16x16Only);
  Line("intra4x4Only", p.intra4x4Only);
  Line("codeFlatIntraAs16x16", p.codeFlatIntraAs16x16);
}

// The settings for B pictures are left to PrintBPictures, which can drop them as a block.
void PrintInter(const compParams& p) {
  Heading("Mode decision: inter");
  Line("forceInterInP", p.forceInterInP);
  Line("tryPSkippedMode", p.tryPSkippedMode);
  Line("P 16x16 Only", p.interP16x16Only);
  Line("onlySubMbIs8x8InP", p.onlySubMbIs8x8InP);
}

// Has no heading of its own. The count is printed even when it is 0, which explains why the lines
// after it are then missing.
void PrintBPictures(const compParams& p) {
  Line("number B frames", p.num_non_ref_frames);
  if (p.num_non_ref_frames == 0) return;
  Line("tryBSkippedMode", p.tryBSkippedMode);
  Line("tryDirectMode", p.tryDirectMode);
  Line("forceInterInB", p.forceInterInB);
  Line("interB16x16Only", p.interB16x16Only);
  Line("onlySubMbIs8x8InB", p.onlySubMbIs8x8InB);
  Line("tryBSubMode", p.tryBSubMode);
  Line("forbiddenPredModeInB", p.forbiddenPredModeInB);
  Line("direct_spatial_mv_pred_flag", p.direct_spatial_mv_pred_flag);
  Line("direct_8x8_inference_flag", p.direct_8x8_inference_flag);
}

void PrintLookAhead(const compParams& p) {
  Heading("Precomp");
  Line("precompOnly", p.precompOnly);
  Line("precompLookAhead", p.precompLookAhead);
  Line("precompExtraLookBehind", p.precompExtraLookBehind);
  Line("precompMotion", p.precompMotion);
  Line("precompMotionMasking", p.precompMotionMasking);
  Line("precompFrameTypeSelection", p.precompFrameTypeSelection);
  Line("maxShiftOfIdrAndI", p.maxShiftOfIdrAndI);
}

void PrintMultiPass(const compParams& p) {
  Heading("Multipass");
  Line("mpFasterEncode", p.mpFasterEncode);
  Line("modMbQp", p.modMbQp);
  Line("refLumaSadForQpAdjustment", p.refLumaSadForQpAdjustment);
  // Arguments of a printf-style call are not converted to the type in the format, so the buffer
  // model is cast to match %d. With %g, 1.5 seconds prints without trailing zeros.
  DiagnoseToStderr(
      "#### buffer control params: buffer model %d, size %g sec, max bandwidth %u bits/sec\n",
      static_cast<int>(p.bufferModel), p.cpbSizeInSecOfPlaybackTime,
      p.cpbMaxSustainableTransmissionBandWidthInBitPerSec);
}

void PrintMisc(const compParams& p) {
  Heading("Misc");
  Line("usage", p.usage);
  Line("numberOfThreads", p.numberOfThreads);
  Line("forceScalar", p.forceScalar);
  // -24 reads the offsets only for mode 3; with another mode this line shows what they held
  // before.
  DiagnoseToStderr(
      "#### loopFilterParmsSentJVTLib: %d, alphaC0OffsetDiv2: %d, betaOffsetDiv2: %d\n",
      static_cast<int>(p.loopFilterParmsSentJVTLib), p.alphaC0OffsetDiv2, p.betaOffsetDiv2);
  Line("frameSkipBetweenCodedFrames", p.frameSkipBetweenCodedFrames);
  Line("nFramesToSkipB4Encode", p.nFramesToSkipB4Encode);
  Line("captureQuality", p.captureQuality);
  Line("dropCycle", p.dropCycle);
  Line("forceSavingFirstFrame", p.forceSavingFirstFrame);
  Line("chroma_qp_index_offset", p.chroma_qp_index_offset);
}

}  // namespace

// Ends with an empty line, so the body can follow as a new group.
void JVTLibCompPrintParams(const compParams& params) {
  DiagnoseToStderr("#### %s in JVTLibCompPrintParams() #############\n", BannerTitle(params));
  EndGroup();
}

void JVTLibCompPrintParamsBody(const compParams& params) {
  // The elements must share one type for the list to be deduced, so a new group has to take a
  // const compParams& and return void like the others. Adding it here is enough to have it printed
  // with its empty line.
  for (const auto print_group :
       {PrintPicture, PrintKeyFrames, PrintDecisions, PrintRateControl, PrintMotion, PrintIntra,
        PrintInter, PrintBPictures, PrintLookAhead, PrintMultiPass, PrintMisc}) {
    print_group(params);
    EndGroup();
  }
  DiagnoseToStderr("############################################################\n");
}

}  // namespace jvt
