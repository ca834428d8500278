/*
 * Turns an argument list into a complete set of encoder parameters, or rejects it. ReadArguments
 * writes into the caller's parameters through an OptionDraft, which remembers what the list gave,
 * so that ApplyPresets can fill in the rest. The Settle functions then derive or correct values
 * that depend on each other, and the Check functions refuse contradictions. Parse fixes their
 * order, which matters because later steps read what earlier ones wrote, and the first failure
 * ends the run.
 */
#include "control/options/option_parser.h"

#include <algorithm>
#include <cstdint>

#include "control/options/option_table.h"
#include "control/options/presets.h"
#include "control/options/settings_printer.h"
#include "control/options/usage_text.h"
#include "control/rate_math.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// The variable pattern looks two frames ahead, and needs a sequence longer than its longest run.
constexpr int kVariablePatternLookAhead = 2;
constexpr int kVariablePatternMinFrames = kLongestVariableBRun + 2;

// Lets a check print its reason and fail in one return statement. The reason is passed as an
// argument, not as the format, so a percent sign in it prints as it stands.
Result Reject(const char* reason) {
  DiagnoseToStderr("\n***Tamsel ERROR*** %s\n", reason);
  return Result::kParamErr;
}

// What the arguments that are no keys give, in turn, wherever they stand among the keys.
enum class Place { kInput, kOutput, kWidth, kHeight, kFrameCount };
constexpr Place kToolPlaces[] = {Place::kInput, Place::kOutput, Place::kWidth, Place::kHeight,
                                 Place::kFrameCount};
// The library takes no file names or frame count here, so a third argument that is no key has no
// place left and is rejected.
constexpr Place kLibraryPlaces[] = {Place::kWidth, Place::kHeight};

// False when the argument cannot stand in that place.
bool ReadPositional(ParserMode mode, Place place, ArgumentReader& in, OptionDraft& draft) {
  compParams& params = draft.params;
  switch (place) {
    case Place::kInput:
      params.inputFileName = in.Text();
      return true;
    case Place::kOutput:
      params.outputFileName = in.Text();
      return true;
    case Place::kWidth:
      // Going through Give records the size as given; the file names and the frame count are
      // written directly and leave no such record.
      draft.Give(params.width, in.Integer<int16_t>());
      return true;
    case Place::kHeight:
      draft.Give(params.height, in.Integer<int16_t>());
      // The whole file, unless a count follows.
      if (mode == ParserMode::kTool) params.numberOfFramesToEncode = 0;
      return true;
    case Place::kFrameCount:
      // Known keys were taken out before this point, so a leading minus here means an unknown key.
      // Refusing it gets it reported as unrecognized instead of read as a frame count.
      if (in.Peek()[0] == '-') return false;
      params.numberOfFramesToEncode = in.Integer<uint32_t>();
      return true;
  }
  return false;
}

Result ReadArguments(ParserMode mode, std::span<const std::string> arguments, OptionDraft& draft) {
  const std::span<const Place> places =
      mode == ParserMode::kTool ? std::span<const Place>(kToolPlaces) : kLibraryPlaces;
  size_t filled = 0;
  ArgumentReader in(arguments);
  // Skips the program's name, which would otherwise be taken for the input file.
  if (mode == ParserMode::kTool) in.Text();
  while (!in.AtEnd() && !in.failed()) {
    // Keys are looked up first, so an argument that matches a key is never read as a file name or
    // size. The key itself is consumed here, and apply then reads whatever values belong to it.
    if (const Option* option = FindOption(in.Peek())) {
      in.Text();
      option->apply(draft, in);
    } else if (filled < places.size() && ReadPositional(mode, places[filled], in, draft)) {
      // Counts up after a place has accepted its argument, so keys in between do not disturb the
      // order: 352, some key, then 288 still give width and height.
      ++filled;
    } else {
      DiagnoseToStderr("\n***Tamsel ERROR*** Unrecognized parameter %zu: %s\n\n", in.position(),
                       in.Peek());
      return Result::kParamErr;
    }
  }
  // A value that is missing or cannot be read ends the loop through the reader's failed state,
  // which becomes an error here.
  return in.failed() ? Result::kParamErr : Result::kOk;
}

Result SettleModeDecision(compParams& p) {
  // Where no direct block can have more than one vector per 8x8 anyway, the flag costs nothing.
  if (p.onlySubMbIs8x8InB && (p.direct_spatial_mv_pred_flag || p.onlySubMbIs8x8InP)) {
    p.direct_8x8_inference_flag = true;
  }
  // Runs after the presets, so a fast choice is refused whether it came from the list, from a
  // preset or from the values already in the parameters.
  if (p.intraDecision == IntraDecision::kFast || p.intraPruning == IntraPruning::kGreedy ||
      p.interDecision == InterDecision::kFast || p.interPruning == InterPruning::kGreedy) {
    return Refuse(Result::kParamErr,
                  "\n***Tamsel ERROR*** -fast options are no longer supported.\n");
  }
  return Result::kOk;
}

Result SettleQpAndRate(OptionDraft& draft) {
  compParams& p = draft.params;
  bool qp_given = draft.Given(p.jvtLibNominalQp);
  // Works through pointers because the draft knows a setting by its address; copies of the values
  // would never count as given. A QP that the list leaves out takes the nominal one: with a
  // nominal QP of 28 and only iq given as 24, pq and bq become 28.
  for (int* qp : {&p.iq, &p.pq, &p.bq}) {
    qp_given |= draft.Given(*qp);
    draft.Offer(*qp, p.jvtLibNominalQp);
  }
  // Looks at what the list gave, not at the values, so a spatialQuality that a preset offered does
  // not clash with a QP.
  if (qp_given && draft.Given(p.spatialQuality)) {
    return Reject("Use either spatialQuality or Qp for auto data rate mode (i.e., no bps)");
  }
  // Written as a negated comparison so that a frame rate that is not a number is refused along
  // with zero and negative ones.
  if (p.rcType != 0 && (p.initialBitsPerSec == 0 || !(p.initialFramesPerSec > 0))) {
    DiagnoseToStderr("\n***Tamsel ERROR*** rcType %d requires positive bps and fps\n", p.rcType);
    return Result::kParamErr;
  }
  return Result::kOk;
}

void SettleLookAheadWindow(OptionDraft& draft) {
  compParams& p = draft.params;
  // A length in seconds wins over one in frames, provided that the frame rate is known: 1.5
  // seconds at 30 frames per second give 45 frames. The result is capped at the largest 16-bit
  // value.
  const auto override_by_seconds = [&p](int& frames, float seconds) {
    if (p.initialFramesPerSec > 0 && seconds > 0) {
      frames = std::min<int>(TruncateToInt(seconds * p.initialFramesPerSec), INT16_MAX);
    }
  };
  override_by_seconds(p.precompLookAhead, draft.lookAheadSecs);
  // Must come before the line below, which takes the B pictures off the final look-behind: 10
  // frames with 3 B pictures leave 7 extra, and 2 frames leave none.
  override_by_seconds(draft.lookBehindFrames, draft.lookBehindSecs);
  // A run of B pictures lies behind the current frame in any case.
  p.precompExtraLookBehind = std::max(draft.lookBehindFrames - p.num_non_ref_frames, 0);
}

// Relies on the order of the enumeration: each value after kFixed counts as choosing frame types.
bool ChoosesFrameTypes(const compParams& p) {
  return p.precompFrameTypeSelection > FrameTypeSelection::kFixed;
}

// The options form a chain: masking, shifted intra pictures and chosen frame types need
// precompMotion, which in turn needs a look-ahead of at least one. The window must therefore have
// been settled first, since a length in seconds can change it.
Result CheckLookAhead(const compParams& p) {
  if (p.precompMotionMasking && !p.precompMotion) {
    return Reject("-precompMotionMasking requires -precompMotion");
  }
  if (p.precompMotion && p.precompLookAhead < 1) {
    return Reject("-precompMotion requires -precompLookAhead 1 or greater");
  }
  if (p.maxShiftOfIdrAndI < 0) {
    return Reject("Invalid parameter value (maxShiftOfIdrAndI must be greater or equal to zero)");
  }
  if ((p.maxShiftOfIdrAndI > 0 || ChoosesFrameTypes(p)) && !p.precompMotion) {
    return Reject("-precompFrameTypeSelection with nonzero values requires -precompMotion");
  }
  return Result::kOk;
}

// An intra interval of one frame makes every picture intra. In seconds that is one frame's
// duration, such as 0.25 at 4 frames per second.
bool LeavesNoRoomForB(const compParams& p) {
  return p.numberOfFramesToEncode == 2 || p.idrIntervalInSecs == 0 || p.ifrmIntervalInFrames == 1 ||
         p.ifrmIntervalInSecs == 1 / p.initialFramesPerSec;
}

Result SettleFrameTypes(compParams& p) {
  // CheckLookAhead has already refused a look-ahead below one for these modes, so what is raised
  // here is a look-ahead of one.
  if (ChoosesFrameTypes(p) && p.precompLookAhead < kVariablePatternLookAhead) {
    DiagnoseToStderr(
        "\n***Using -precompLookAhead 2 because -precompFrameTypeSelection > 0 requires "
        "-precompLookAhead 2 or greater!\n\n");
    p.precompLookAhead = kVariablePatternLookAhead;
  }
  // Tested before the selection can fall back to kFixed below, so this combination is refused even
  // for a sequence that has no room for B pictures.
  if (ChoosesFrameTypes(p) && p.rcType != 0 && p.passes == 0) {
    return Reject(
        "-rc option in single pass does not work with variable frame type pattern ... disable rate "
        "control first!");
  }
  if (LeavesNoRoomForB(p)) {
    p.precompFrameTypeSelection = FrameTypeSelection::kFixed;
    p.num_non_ref_frames = 0;
  }
  // Too short a sequence gives a warning and a fixed pattern rather than an error, and unlike the
  // case above it keeps num_non_ref_frames.
  if (p.precompFrameTypeSelection == FrameTypeSelection::kVariable &&
      p.numFrmsToCode < kVariablePatternMinFrames) {
    p.precompFrameTypeSelection = FrameTypeSelection::kFixed;
    DiagnoseToStderr(
        "\n***Variable frame type selection being turned off! Not enough frames ...\n\n");
  }
  return Result::kOk;
}

// Runs after SettleFrameTypes, so a B count that was zeroed there passes.
Result CheckConferencing(const OptionDraft& draft) {
  if (draft.params.num_non_ref_frames != 0) {
    return Reject(
        "Palaver (-usage i) sets the number of B frames to zero. Remove -numB from cmd line.");
  }
  if (draft.Given(draft.params.spatialQuality)) {
    return Reject(
        "Palaver (-usage i) does not use auto data rate mode (with -spatialQuality). Use a "
        "different -usage or remove -spatialQuality.");
  }
  return Result::kOk;
}

Result Parse(ParserMode mode, std::span<const std::string> arguments, compParams& params) {
  OptionDraft draft(params);
  // The caller may reuse its parameters, and names from an earlier run must not survive when the
  // list gives none.
  params.inputFileName.clear();
  params.outputFileName.clear();
  JVT_TRY(ReadArguments(mode, arguments, draft));
  // Has to wait for the whole list: a preset's choice yields to a given setting wherever that
  // setting stands among the arguments.
  ApplyPresets(draft);
  // What earlier passes found does not carry over to new options.
  params.bitRateBoost = 0;
  params.cpbLevel_idc = 0;
  params.cpbConstraintSet3 = false;

  JVT_TRY(SettleModeDecision(params));
  // Places are filled in order, so a height read from its place means that the width, and for the
  // tool both file names, came before it.
  if (!draft.Given(params.height)) return Result::kParamErr;
  JVT_TRY(SettleQpAndRate(draft));
  SettleLookAheadWindow(draft);
  JVT_TRY(CheckLookAhead(params));
  JVT_TRY(SettleFrameTypes(params));
  if (params.usage == Usage::kPalaver) JVT_TRY(CheckConferencing(draft));

  // Needs the option in this very list; a flag left over in the parameters prints nothing.
  // Standing last, it shows the settled values.
  if (draft.Given(params.printSettings) && params.printSettings) {
    JVTLibCompPrintParams(params);
    JVTLibCompPrintParamsBody(params);
  }
  return Result::kOk;
}

}  // namespace

Result ParseEncoderOptions(ParserMode mode, std::span<const std::string> arguments,
                           compParams& params) {
  // Strings and the draft's record of given settings allocate memory, so the whole parse runs
  // inside the guard.
  const Result result = CatchOutOfMemory([&] { return Parse(mode, arguments, params); });
  // The tool prints its usage text for parameter errors alone; other failures are just returned.
  if (result == Result::kParamErr && mode == ParserMode::kTool) PrintUsageText(params);
  return result;
}

}  // namespace jvt
