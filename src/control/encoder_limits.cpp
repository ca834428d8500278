#include "control/encoder_limits.h"

#include <algorithm>

#include "core/frame_pool.h"
#include "core/level_limits.h"
#include "core/store/ref_store.h"
#include "encoder/stream_parameters.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// No side may exceed sqrt(8 * MaxFS) macroblocks (H.264 A.3.1).
constexpr int kMaxSide = 543 * 16;

// The presets ask for up to this many slices whatever the size; the core makes fewer when the
// picture has fewer macroblocks.
constexpr int kSlicesAlwaysAccepted = 9;

constexpr int kMaxDeblockOffsetDiv2 = 6;

Result CheckRange(const char* what, int64_t value, int64_t lowest, int64_t highest) {
  if (value >= lowest && value <= highest) return Result::kOk;
  return Refuse(Result::kParamErr, "{JVTLibCompOpen} %s is %ld; it must be %ld to %ld\n", what,
                value, lowest, highest);
}

Result CheckCropping(int before_div2, int after_div2, int size) {
  const int most = (size + 1) / 2 - 1;  // Something must remain.
  JVT_TRY(CheckRange("a crop offset", before_div2, 0, most));
  return CheckRange("a crop offset", after_div2, 0, most - before_div2);
}

Result CheckPicture(const compParams& params) {
  JVT_TRY(CheckRange("the width", params.width, 1, kMaxSide));
  JVT_TRY(CheckRange("the height", params.height, 1, kMaxSide));
  const int mbs = params.WidthInMbs() * params.HeightInMbs();
  JVT_TRY(CheckRange("the number of macroblocks", mbs, 1, kHighestLevel.maxFs));
  if (params.frame_cropping_flag) {
    JVT_TRY(CheckCropping(params.leftdiv2, params.rightdiv2, params.width));
    JVT_TRY(CheckCropping(params.topdiv2, params.bottomdiv2, params.height));
  }
  return CheckRange("the number of slices", params.slices, 1, std::max(mbs, kSlicesAlwaysAccepted));
}

Result CheckFramesInFlight(const compParams& params) {
  // A run of B pictures and its anchor enter the reference store together. They must fit into one
  // Gop beside the references, and, should all be IDR pictures, into the ring beside the last Gop.
  const int references = NumRefFrames(params);
  const int most_b = std::min<int>(Gop::kCapacity - references, RefStore::kGopCount - 1) - 1;
  JVT_TRY(CheckRange("the number of B pictures", params.num_non_ref_frames, 0, most_b));

  const bool variable = params.precompFrameTypeSelection == FrameTypeSelection::kVariable;
  const int run = std::max(params.num_non_ref_frames, variable ? kLongestVariableBRun : 0);
  const int spare = FreeFrameList::kMaxFrames - (2 * run + references + 1);
  JVT_TRY(CheckRange("the look-ahead", params.precompLookAhead, 0, spare));
  return CheckRange("the extra look-behind", params.precompExtraLookBehind, 0,
                    spare - params.precompLookAhead);
}

Result CheckDeblocking(const compParams& params) {
  const DeblockMode mode = params.loopFilterParmsSentJVTLib;
  JVT_TRY(CheckRange("the deblocking mode", static_cast<int>(mode), 0,
                     static_cast<int>(DeblockMode::kWithinSlicesOffsets)));
  if (mode != DeblockMode::kOffsets && mode != DeblockMode::kWithinSlicesOffsets) {
    return Result::kOk;
  }
  for (const int offset : {params.alphaC0OffsetDiv2, params.betaOffsetDiv2}) {
    JVT_TRY(
        CheckRange("a deblocking offset", offset, -kMaxDeblockOffsetDiv2, kMaxDeblockOffsetDiv2));
  }
  return Result::kOk;
}

// A value that outgrows its field would be cut short in the stream, and state another buffer.
Result CheckHrd(const compParams& params) {
  if (!params.writeVuiAndHrd) return Result::kOk;
  JVT_TRY(CheckRange("the HRD's initial_cpb_removal_delay", params.initial_cpb_removal_delay, 0,
                     kMaxInitialCpbRemovalDelay));
  JVT_TRY(CheckRange("the HRD's cpb_size_scale", params.cpb_size_scale, 0, kMaxCpbSizeScale));
  return CheckRange("the HRD's cpb_size_value_minus1", params.cpb_size_value_minus1, 0,
                    kMaxCpbSizeValueMinus1);
}

}  // namespace

Result CheckEncoderLimits(const compParams& params) {
  JVT_TRY(CheckPicture(params));
  JVT_TRY(CheckFramesInFlight(params));
  JVT_TRY(CheckDeblocking(params));
  JVT_TRY(CheckHrd(params));
  for (const int range : {params.mvr, params.mvrRefine, params.mvRangeMax}) {
    JVT_TRY(CheckRange("a motion search range", range, 0, INT32_MAX));
  }
  return CheckRange("the number of threads", params.numberOfThreads, 0, INT8_MAX);
}

}  // namespace jvt
