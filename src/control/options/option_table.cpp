/*
 * Turns option keys such as -20 into writes to an OptionDraft. A constexpr table joins each key to
 * its help and an apply function; the templates Number and Switch build entries that touch one
 * field, and the free functions serve options with several values or side effects. An apply
 * function draws on the shared ArgumentReader, so it has to consume just the values that belong to
 * its key. Settings stored through Give can later be told from untouched ones with Given, which
 * the presets rely on. The lookup by key and the usage text work from the same table.
 */
#include "control/options/option_table.h"

#include <cstdint>

namespace jvt {
namespace {

using P = compParams;

// Reads a value for a setting of type T. `Range` bounds it where T is a plain int.
template <typename T, typename Range = int32_t>
T Read(ArgumentReader& in) {
  // The branch is picked at compile time from the field's type, so changing a type in compParams
  // also changes how its argument is parsed.
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(in.Real());
  } else if constexpr (std::is_same_v<T, bool>) {
    // 2 and -1 count as true just as 1 does; text without a leading number reads as 0 and gives
    // false.
    return in.Integer<int>() != 0;
  } else if constexpr (std::is_enum_v<T>) {
    // Bounded by the underlying type, not by the list of enumerators.
    return static_cast<T>(in.Integer<std::underlying_type_t<T>>());
  } else if constexpr (std::is_unsigned_v<T>) {
    // Clamping to an unsigned 32-bit T would turn -1 into 0. Reading as int64_t keeps the sign,
    // and the cast then wraps it.
    return static_cast<T>(in.Integer<int64_t>());  // -1 is the largest value.
  } else {
    // Range may be narrower than T: with int8_t, 300 is stored as 127; with int16_t, 70000 becomes
    // 32767.
    return in.Integer<Range>();
  }
}

// Range comes first so that a caller can name it and leave T to be deduced from the field.
template <typename Range = int32_t, typename T>
void ReadInto(OptionDraft& draft, T& setting, ArgumentReader& in) {
  draft.Give(setting, Read<T, Range>(in));
}

// An option with one value, which goes into `kField`.
template <auto kField, typename Range = int32_t>
constexpr Option Number(const char* key, const char* synopsis, const char* help) {
  // The field is a template argument, so the lambdas capture nothing and convert to the plain
  // function pointers that Option holds. The second one reads the field back as a double, from
  // which the usage text shows defaults.
  return {key, synopsis, help,
          [](OptionDraft& d, ArgumentReader& in) { ReadInto<Range>(d, d.params.*kField, in); },
          [](const P& params) { return static_cast<double>(params.*kField); }};
}

// An option without a value, which sets `kField` to `kValue`.
template <auto kField, auto kValue = true>
constexpr Option Switch(const char* key, const char* synopsis, const char* help) {
  // Takes nothing from the reader, so the argument after the key stays unread. The value pointer
  // stays null, and the usage text then prints no default. For a key like -51, kValue is false and
  // the switch clears its field.
  return {key, synopsis, help,
          [](OptionDraft& d, ArgumentReader&) { d.Give(d.params.*kField, kValue); }};
}

// For fields of the draft itself, outside params. The int16_t bound applies to a signed integer
// field; a floating-point one ignores it.
template <auto kField>
void ReadDraftValue(OptionDraft& draft, ArgumentReader& in) {
  ReadInto<int16_t>(draft, draft.*kField, in);
}

// Only raises a flag. ApplyPresets acts on it in its own fixed order, so it makes no difference
// how -67, -68 and -74 are ordered in the list.
template <auto kField>
void AskForCombination(OptionDraft& draft, ArgumentReader&) {
  draft.*kField = true;
}

// Leaves the same state as a missing argument, so failed() covers both cases.
void AskForHelp(OptionDraft&, ArgumentReader& in) { in.Fail(); }

// Only the first character of the argument counts: in "single" the letter s has index 3, which
// becomes value 4 of Usage. An unknown letter is consumed and leaves kNone.
void ReadUsage(OptionDraft& draft, ArgumentReader& in) {
  // Set first, so that a repeated -101 with an unknown letter drops the usage chosen before.
  draft.params.usage = Usage::kNone;
  // A -101 at the end of the list is accepted without its letter; calling Text() here would fail
  // the reader.
  if (in.AtEnd()) return;
  constexpr std::string_view kLetters = "ibcsm";  // In the order of Usage, from kPalaver on.
  // An empty argument yields the terminating null, which is not among the five characters of the
  // view, so find returns npos.
  const size_t index = kLetters.find(in.Text()[0]);
  if (index != std::string_view::npos)
    draft.Give(draft.params.usage, static_cast<Usage>(index + 1));
}

// The unit is two samples, so a 4 for B takes 8 rows off the bottom.
void ReadCropping(OptionDraft& draft, ArgumentReader& in) {
  P& p = draft.params;
  p.frame_cropping_flag = true;
  // This list fixes the order of the arguments. If some are missing, the reader hands out empty
  // text, so their offsets become 0 and the reader is marked as failed.
  for (int* offset : {&p.leftdiv2, &p.rightdiv2, &p.topdiv2, &p.bottomdiv2}) {
    *offset = in.Integer<int16_t>();
  }
}

void ReadSlices(OptionDraft& draft, ArgumentReader& in) {
  ReadInto(draft, draft.params.slices, in);
  // Given along with the count, so that OfferUnevenSlices cannot later join the user's number to
  // its uneven split.
  draft.Give(draft.params.slcCPU, false);
}

// The first value decides how many follow: -24 1 takes one argument, -24 3 0 6 takes three.
void ReadDeblocking(OptionDraft& draft, ArgumentReader& in) {
  P& p = draft.params;
  ReadInto(draft, p.loopFilterParmsSentJVTLib, in);
  if (p.loopFilterParmsSentJVTLib != DeblockMode::kOffsets) return;
  // The offsets are stored without Give. ApplyRealTime tests only the mode before it writes all
  // three fields, so the mode stands for the group.
  p.alphaC0OffsetDiv2 = in.Integer<int8_t>();
  p.betaOffsetDiv2 = in.Integer<int8_t>();
}

// Only a positive number is true here: -1 means false, unlike in Read for a bool field.
void ReadCaptureQuality(OptionDraft& draft, ArgumentReader& in) {
  draft.Give(draft.params.captureQuality, in.Integer<int>() > 0);
}

// Seconds come first, then bits per second. With the second argument missing, it reads as 0 and
// the reader fails.
void ReadBuffer(OptionDraft& draft, ArgumentReader& in) {
  ReadInto(draft, draft.params.cpbSizeInSecOfPlaybackTime, in);
  ReadInto(draft, draft.params.cpbMaxSustainableTransmissionBandWidthInBitPerSec, in);
}

// SHIFT cannot be left out: in -73 1 -46 6, the -46 would be read as the shift.
void ReadFrameTypeSelection(OptionDraft& draft, ArgumentReader& in) {
  ReadInto(draft, draft.params.precompFrameTypeSelection, in);
  ReadInto<int16_t>(draft, draft.params.maxShiftOfIdrAndI, in);
}

// Reads the name so that the reader stands past it when the option is done.
void ReadControlFile(OptionDraft& draft, ArgumentReader& in) {
  draft.params.mpcFileName = in.Text();
}

// Giving showTiming keeps the multi-pass preset, which offers false, from turning the report off.
void AskForTiming(OptionDraft& draft, ArgumentReader&) {
  draft.Give(draft.params.showTiming, true);
  // A plain assignment, not a Give: -61 1 applied after this turns the PSNR on again, while one
  // applied before it is overwritten.
  draft.params.calPSNR = false;
}

// None of the four is recorded with Give, so the offers in OfferQuickDecisions can still replace
// them.
void AskForFastModes(OptionDraft& draft, ArgumentReader&) {
  draft.params.intraDecision = IntraDecision::kFast;
  draft.params.interDecision = InterDecision::kFast;
  draft.params.intraPruning = IntraPruning::kGreedy;
  draft.params.interPruning = InterPruning::kGreedy;
}

// clang-format off
constexpr Option kOptions[] = {
    // Presets. They fill only what no other option gives.
    {"-101", "usage LETTER",
     "preset: s single pass, m multi-pass, i conferencing, b broadcasting, c capture", ReadUsage},
    {"-67", "fastRD", "a set of quick mode decisions",
     AskForCombination<&OptionDraft::fastRdCombination>},
    {"-68", "realTime", "a set of options for live sources",
     AskForCombination<&OptionDraft::realTimeCombination>},
    {"-74", "offline", "a set of options for stored video, by picture size",
     AskForCombination<&OptionDraft::offlineCombination>},

    // The stream.
    Number<&P::numberOfFramesToEncode>("-70", "frames N",
        "length of the sequence, 0 if unknown; give it after HEIGHT"),
    {"-69", "crop L R T B", "crop the decoded picture, in units of two samples", ReadCropping},
    Number<&P::entropyCodingMode>("-37", "cabac 0|1", "CABAC in place of CAVLC"),
    {"-34", "slices N", "slices per picture, of equal size", ReadSlices},
    Number<&P::num_non_ref_frames, int16_t>("-06", "numB N", "B pictures between references"),
    Number<&P::numberOfActiveRefIdx, int8_t>("-32", "numRef N", "references searched, 1 to 16"),
    Number<&P::idrIntervalInFrames>("-22", "idrInterval N", "frames between IDR pictures"),
    Number<&P::ifrmIntervalInFrames>("-23", "iInterval N", "frames between I pictures"),
    Number<&P::idrIntervalInSecs>("-75", "idrIntervalSecs S", "the IDR period, unless -22 gives it"),
    Number<&P::ifrmIntervalInSecs>("-76", "iIntervalSecs S", "the I period, unless -23 gives it"),
    {"-24", "deblock MODE [A B]",
     "0 on, 1 off, 2 not across slices, 3 with the halved offsets A and B (-6 to 6)", ReadDeblocking},
    Switch<&P::noLoopFiltB>("-43", "noLoopFiltB", "the encoder does not deblock its own B pictures"),

    // Quantisation.
    Number<&P::jvtLibNominalQp, int8_t>("-08", "qp N", "QP of all pictures, 0 to 51"),
    Number<&P::iq, int8_t>("-27", "iq N", "QP of I pictures"),
    Number<&P::pq, int8_t>("-28", "pq N", "QP of P pictures"),
    Number<&P::bq, int8_t>("-29", "bq N", "QP of B pictures"),
    Number<&P::spatialQuality>("-110", "spatialQuality N",
        "0 to 1023; sets the QP of a preset that has no bit rate"),
    Number<&P::chroma_qp_index_offset, int16_t>("-63", "chromaQpOffset N", "-12 to 12"),
    Switch<&P::modMbQp>("-64", "modMbQp", "vary the QP with each macroblock's activity"),
    Number<&P::refLumaSadForQpAdjustment, int16_t>("-62", "refLumaSad N",
        "above 0: frames busier than this get a higher QP, calmer ones a lower"),

    // Rate control.
    Number<&P::initialBitsPerSec>("-20", "bitsPerSec N", "target bit rate; 0 for a fixed QP"),
    Number<&P::initialFramesPerSec>("-21", "framesPerSec F", "frame rate"),
    Number<&P::rcType, int8_t>("-30", "rc N",
        "controller: 0 none, 1 per picture, 2 per macroblock, 16 bit allocation"),
    Switch<&P::infiniteGOP>("-31", "infiniteGOP", "rate control expects no key frames"),
    Number<&P::rcMotionHint>("-106", "rcMotionHint 0|1", "heed the motion that lies ahead"),
    Number<&P::rcLinRegression>("-108", "rcLinRegression 0|1", "fit the rate model to past pictures"),
    Number<&P::rcExtraCareForSceneChange>("-109", "rcSceneChange 0|1",
        "take extra care of the QP round scene changes"),
    {"-38", "captureQuality 0|1", "0 for a noisy camera", ReadCaptureQuality},
    Number<&P::limitFrameSizeInBits>("-103", "limitFrameSize N",
        "hold each picture to N average pictures; 0 for no limit"),

    // Multi-pass work.
    Number<&P::passes, int8_t>("-10", "passes N", "most passes after the pre-pass; 0 for one pass"),
    Switch<&P::mpFasterEncode>("-89", "mpFasterEncode", "quick passes until the rate is close"),
    Number<&P::allowSkipEncoding>("-104", "allowSkipEncoding 0|1",
        "buffer control codes again only the groups that underflow"),
    {"-72", "buffer SECONDS BPS", "keep a buffer of this length and channel rate from underflowing",
     ReadBuffer},
    Number<&P::bufferModel>("-90", "bufferModel N", "channel: 0 variable rate, 1 constant rate"),
    Number<&P::nFramesToSkipB4Encode, int16_t>("-11", "skipBefore N",
        "added to the frame numbers in buffer reports"),

    // Look-ahead.
    Number<&P::precompLookAhead, int16_t>("-46", "precompLookAhead N", "frames seen ahead"),
    {"-88", "lookAheadSecs S", "the same in seconds", ReadDraftValue<&OptionDraft::lookAheadSecs>},
    {"-65", "lookBehind N", "frames seen behind", ReadDraftValue<&OptionDraft::lookBehindFrames>},
    {"-77", "lookBehindSecs S", "the same in seconds", ReadDraftValue<&OptionDraft::lookBehindSecs>},
    Number<&P::precompMotion>("-66", "precompMotion 0|1", "measure motion ahead; needs -46"),
    Number<&P::precompMotionMasking>("-71", "precompMotionMasking 0|1",
        "count motion into visual masking; needs -66"),
    {"-73", "precompFrameTypeSelection 0|1 SHIFT",
     "1 lets motion choose the B pictures; SHIFT above 0 lets key frames move; both need -66",
     ReadFrameTypeSelection},
    Switch<&P::precompOnly>("-45", "precompOnly", "analyse the pictures but code none"),

    // Motion search.
    Number<&P::mvr>("-25", "mvRange N", "search range in samples"),
    Number<&P::mvrRefine>("-26", "mvRangeRefinement N", "radius of the refinement"),
    Number<&P::mvRangeMax>("-105", "mvRangeMax N", "largest vector component; 0 for the level's"),

    // Mode decision.
    Number<&P::intraDecision>("-14", "intraDecision N", "0 thorough, 2 quick"),
    Number<&P::interDecision>("-15", "interDecision N",
        "0 thorough, 2 quick, 3 with coarse refinement, 4 coarse down to 8x8, 5 fine down to 8x8"),
    Number<&P::intraPruning>("-16", "intraPruning N",
        "0 off, 2 skip intra where neighbours move alike, 3 likewise but not in flat areas"),
    Number<&P::interPruning>("-17", "interPruning N", "0 off, 4 try 8x8 before smaller blocks"),
    Number<&P::codedPruning>("-18", "codedPruning N", "0 off, 2 accept a good skip at once"),
    Number<&P::skipRemoval>("-19", "skipRemoval 0|1", "drop a skip far worse than its neighbours"),
    Number<&P::nMinMCostModesForRDOpt, int8_t>("-60", "rdModes N", "partitions coded on trial"),
    Number<&P::intraRefresh>("-40", "intraRefresh N",
        "rolling intra macroblocks: 0 none, 1 one a picture, 2 one a slice, 3 two a picture"),
    Switch<&P::intra16x16Only>("-41", "intra16x16Only", "no Intra 4x4"),
    Switch<&P::intra4x4Only>("-42", "intra4x4Only", "no Intra 16x16"),
    Switch<&P::codeFlatIntraAs16x16>("-91", "flatIntra16x16", "flat areas use Intra 16x16"),
    Switch<&P::forceIntraInPB>("-48", "forceIntraInPB", "only intra macroblocks"),
    Switch<&P::forceInterInP>("-49", "forceInterInP", "no intra macroblocks in P pictures"),
    Switch<&P::forceInterInB>("-50", "forceInterInB", "no intra macroblocks in B pictures"),
    Switch<&P::tryPSkippedMode, false>("-51", "noPSkip", "do not try P_Skip"),
    Switch<&P::tryBSkippedMode, false>("-52", "noBSkip", "do not try B_Skip"),
    Switch<&P::tryDirectMode, false>("-53", "noDirect", "do not try B_Direct"),
    Switch<&P::tryBSubMode, false>("-54", "noBSubMb", "no 8x8 partitions in B pictures"),
    Switch<&P::onlySubMbIs8x8InP>("-55", "only8x8InP", "nothing below 8x8 in P pictures"),
    Switch<&P::onlySubMbIs8x8InB>("-56", "only8x8InB", "nothing below 8x8 in B pictures"),
    Switch<&P::interP16x16Only>("-57", "interP16x16Only", "no partitions in P pictures"),
    Switch<&P::interB16x16Only>("-58", "interB16x16Only", "no partitions in B pictures"),
    Switch<&P::forbiddenPredModeInB, ForbiddenPredMode::kBi>("-59", "noBiPred", "no bi-prediction"),
    Number<&P::direct_spatial_mv_pred_flag>("-44", "directSpatial 0|1",
        "direct prediction: 0 temporal, 1 spatial"),
    Switch<&P::direct_8x8_inference_flag>("-47", "direct8x8", "direct vectors per 8x8 block"),

    // Running and reporting.
    Number<&P::numberOfThreads, int8_t>("-35", "threads N", "0 for as many as suit the machine"),
    Number<&P::calPSNR>("-61", "psnr 0|1", "print the PSNR of each frame"),
    {"-13", "timing", "print the speed in place of the PSNR", AskForTiming},
    Number<&P::printSettings>("-102", "printSettings 0|1", "print all settings"),
    {"-00", "help", "print this text", AskForHelp},

    // Kept so that old command lines still parse.
    Number<&P::frameSkipBetweenCodedFrames, int16_t>("-01", "frameSkip N", "no effect"),
    Number<&P::dropCycle>("-36", "dropCycle N", "no effect"),
    Switch<&P::forceScalar>("-39", "scalar", "no effect on the stream"),
    {"-09", "mpcFile NAME", "a multi-pass control file; not supported", ReadControlFile},
    {"-33", "fast", "no longer supported", AskForFastModes},
};
// clang-format on

}  // namespace

// The array has static storage, so the span stays valid throughout the run. Moving an entry in the
// table moves its help in the usage text.
std::span<const Option> AllOptions() { return kOptions; }

// Compares whole keys as text, not as numbers: -6 does not find -06. The scan stops at the first
// match, so a second entry with the same key would not be reached.
const Option* FindOption(std::string_view key) {
  for (const Option& option : kOptions) {
    if (key == option.key) return &option;
  }
  // The result for a word that is no key, such as a file name, so a caller has to test it before
  // using apply.
  return nullptr;
}

}  // namespace jvt
