/*
 * Picks the profile from the requested bits, finds the first row of the level table that holds
 * what the stream demands, and then changes the options that this profile and level forbid.
 * DetermineProfileAndLevel measures the demand once and tests it row by row;
 * ValidateEncOptionsBasedOnProfileAndLevel runs a set of rules that remember whether they changed
 * anything. The two share state through compParams alone: the second reads the profile, level and
 * constraint flags that the first wrote, so it has to run after it.
 */
#include "control/profile_level.h"

#include <algorithm>
#include <cmath>

#include "control/rate_math.h"
#include "core/level_limits.h"
#include "core/parameter_sets.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// MaxSubMbRectSize of the Baseline and Extended profiles up to level 3 (H.264 Tables ).
constexpr int kMaxSubMbRectSize = 576;

// The fallback when no row fits, and the ceiling for raised rows.
constexpr int kHighestRow = kLevelLimits.size() - 1;

uint32_t FrameSizeInMbs(const compParams& params) {
  return params.WidthInMbs() * params.HeightInMbs();
}

// Neither side of a frame may exceed Sqrt(8 x MaxFS) macroblocks (H.264 A.3.1 f). The root is whole
// for MaxFS 8192 alone, so the side is compared squared, in 64 bits.
constexpr bool SideFits(uint32_t side_mbs, const LevelLimits& level) {
  // With maxFs 1620 the bound is 12960, so 113 macroblocks pass (12769) and 114 do not (12996).
  return uint64_t{side_mbs} * side_mbs <= uint64_t{8} * level.maxFs;
}

// MaxFS never falls from one row to the next, so a level above one that holds the frame holds it
// too, sides included: a rise to the level of an analysis pass keeps the picture within its level.
constexpr bool FrameLimitsRiseWithTheLevel() {
  for (size_t row = 1; row < kLevelLimits.size(); ++row) {
    if (kLevelLimits[row].maxFs < kLevelLimits[row - 1].maxFs) return false;
  }
  return true;
}
// An edit of the table that puts a smaller maxFs in a later row stops the build here.
static_assert(FrameLimitsRiseWithTheLevel());

void DetermineProfile(compParams& params) {
  // Baseline wins when several bits are set. Extended alone is declared as Main with
  // constraint_set2_flag set.
  const bool baseline = params.profileBits & kProfileBaseline;
  if (!(params.profileBits & (kProfileBaseline | kProfileMain | kProfileExtended))) {
    Diagnose("{DetermineProfileAndLevel} profile not set.  Defaulting to main.\n");
  }
  // The encoder uses no tool outside Main, so every stream is a Main stream too.
  params.profile_idc = baseline ? kBaselineIdc : kMainIdc;
  params.constraint_set0_flag = baseline;
  params.constraint_set1_flag = true;
  // A Baseline stream that keeps to Main as well uses nothing that Extended lacks, so it carries
  // this flag too.
  params.constraint_set2_flag = baseline || (params.profileBits & kProfileExtended);
}

// What the stream asks of a level. The rates and sizes are whole numbers.
struct Demand {
  double bitRate;
  // The buffer length in seconds times the bit rate, so it is zero when the rate is unknown.
  double bufferBits;
  uint32_t frameMbs;
  uint32_t widthMbs, heightMbs;
  double framesPerSec;
  double mbsPerSec;
};

// A stated channel rate takes precedence over the target. Otherwise the boost of
// RaiseRateForFasterEncode is divided out: 1050000 / 1.05 gives 1000000 again. Zero means that no
// rate is known.
double LevelBitRate(const compParams& params) {
  const uint32_t channel_rate = params.cpbMaxSustainableTransmissionBandWidthInBitPerSec;
  if (channel_rate > 0) return channel_rate;
  const double target = params.initialBitsPerSec;
  return params.bitRateBoost > 0 ? std::trunc(target / params.bitRateBoost) : target;
}

Demand MeasureDemand(const compParams& params) {
  double frame_rate = params.initialFramesPerSec;
  // Written as a negation so that a NaN also falls back to 30.
  if (!(frame_rate > 0)) {
    Diagnose("{DetermineProfileAndLevel} initialFramesPerSec <= 0.  Will assume 30 fps\n");
    frame_rate = 30;
  }
  const double bit_rate = LevelBitRate(params);
  const uint32_t frame_mbs = FrameSizeInMbs(params);
  // At 1000000 bits per second a buffer of 1.5 seconds is 1500000 bits. The macroblock rate is
  // rounded to the nearest whole number: 396 macroblocks at 29.97 fps make 11868.
  return {bit_rate,
          std::trunc(bit_rate * params.cpbSizeInSecOfPlaybackTime),
          frame_mbs,
          static_cast<uint32_t>(params.WidthInMbs()),
          static_cast<uint32_t>(params.HeightInMbs()),
          frame_rate,
          std::trunc(frame_mbs * frame_rate + 0.5)};
}

bool Fits(const compParams& params, const Demand& demand, const LevelLimits& level) {
  // The slice limit applies to Main, and to rows that state a slice rate. With maxMbps 40500,
  // sliceRate 22 and 25 fps the quotient is 73.6, so 73 slices pass and 74 fail.
  const bool slices_limited = params.profile_idc == kMainIdc && level.sliceRate > 0;
  if (slices_limited && params.slices > level.maxMbps / (level.sliceRate * demand.framesPerSec)) {
    return false;
  }
  // maxBr and maxCpb count thousands of bits. An unknown rate of zero passes both tests, which is
  // why AddQualityHeadroom exists. How many reference frames a level holds depends on the frame
  // size.
  return demand.bitRate <= level.maxBr * 1000.0 && demand.bufferBits <= level.maxCpb * 1000.0 &&
         demand.frameMbs <= level.maxFs && SideFits(demand.widthMbs, level) &&
         SideFits(demand.heightMbs, level) && demand.mbsPerSec <= level.maxMbps &&
         NumRefFrames(params) <= MaxDpbFrames(level, demand.frameMbs);
}

int LowestFittingRow(const compParams& params, const Demand& demand) {
  // The rows rise, so the first fit is the lowest level. If none fits, the demand is printed and
  // the highest row is used instead of failing.
  for (int row = 0; row <= kHighestRow; ++row) {
    if (Fits(params, demand, kLevelLimits[row])) return row;
  }
  Diagnose(
      "{DetermineProfileAndLevel} Bad coding parameters. Cannot determine level.  Assuming max "
      "level.\n");
  Diagnose("{DetermineProfileAndLevel} bit rate = %.0f\n", demand.bitRate);
  Diagnose("{DetermineProfileAndLevel} buf size = %.0f\n", demand.bufferBits);
  Diagnose("{DetermineProfileAndLevel} FrameSizeInMBs = %u\n", demand.frameMbs);
  Diagnose("{DetermineProfileAndLevel} MBPerSec = %.0f\n", demand.mbsPerSec);
  Diagnose("{DetermineProfileAndLevel} num slices = %d\n", params.slices);
  return kHighestRow;
}

// At a fixed QP the bit rate is unknown: the finer the QP, the more room is left for it.
int AddQualityHeadroom(int row, int qp) {
  const int raise = qp < 8 ? 4 : qp < 15 ? 3 : qp < 19 ? 2 : qp < 24 ? 1 : 0;
  // From level 4.1 on the row stays as it is.
  if (raise == 0 || kLevelLimits[row].level_idc >= 41) return row;
  const int raised = std::min(row + raise, kHighestRow);
  // Neighbouring levels can share a bit rate. At QP 20 level 2.1 rises one row to 2.2, whose MaxBR
  // is the same 4000, so it goes on to level 3.
  const bool gained_nothing = kLevelLimits[raised].maxBr == kLevelLimits[row].maxBr;
  return gained_nothing ? std::min(raised + 1, kHighestRow) : raised;
}

// The floor comes from RaiseLevelToHoldPass. The second branch handles the step from 1b to 1.1,
// where level_idc stays 11 and only the flag is cleared.
void ApplyBufferFloor(compParams& params) {
  if (params.cpbLevel_idc > params.level_idc) {
    Diagnose("{DetermineProfileAndLevel} Increasing level to %g \n", params.cpbLevel_idc * 0.1);
    params.level_idc = params.cpbLevel_idc;
    params.constraint_set3_flag = params.cpbConstraintSet3;
  } else if (params.cpbLevel_idc == params.level_idc && params.constraint_set3_flag &&
             !params.cpbConstraintSet3) {
    Diagnose("{DetermineProfileAndLevel} Increasing level to 1.1 \n");
    params.constraint_set3_flag = false;
  }
}

void PrintDecision(const compParams& params) {
  Diagnose("{DetermineProfileAndLevel} Profile = %d  level = ", params.profile_idc);
  // Level 1b has the level_idc of 1.1, so the number alone would print the wrong name.
  if (params.constraint_set3_flag) {
    Diagnose("1b");
  } else {
    Diagnose("%4.1f", params.level_idc * 0.1);
  }
  Diagnose("  constraint flags = %d %d %d %d\n", params.constraint_set0_flag,
           params.constraint_set1_flag, params.constraint_set2_flag, params.constraint_set3_flag);
}

// The rules of the validation, and whether any of them changed an option.
class OptionRules {
 public:
  // The level is copied once, so it must be settled before the rules are built; a later change to
  // level_idc would go unseen.
  explicit OptionRules(compParams& params) : params_(params), level_(params.level_idc) {}

  bool changed() const { return changed_; }

  // First caps the maximum at what the level allows, then makes the range and its refinement fit
  // under it together. An unset maximum of zero takes the level's value and counts as a change.
  void LimitMotionRange() {
    const int level_max = LevelMotionRange();
    if (params_.mvRangeMax == 0) {
      Diagnose("{%s} mvRangeMax was not set before. Now we set it to %3d\n", kName, level_max);
    }
    if (params_.mvRangeMax == 0 || params_.mvRangeMax > level_max) {
      params_.mvRangeMax = level_max;
      changed_ = true;
    }
    // Added in 64 bits, so that large ranges cannot overflow the sum.
    if (int64_t{params_.mvr} + params_.mvrRefine <= params_.mvRangeMax) return;
    Diagnose("{%s} mvRange: %3d\tmvRangeRefinement: %3d\tmvRangeMax: %3d\t", kName, params_.mvr,
             params_.mvrRefine, params_.mvRangeMax);
    // The refinement keeps its size as far as it can and the main range gives way: with a maximum
    // of 127, a range of 128 and a refinement of 2 become 125 and 2.
    params_.mvrRefine = std::min(params_.mvrRefine, params_.mvRangeMax);
    params_.mvr = params_.mvRangeMax - params_.mvrRefine;
    Diagnose("=> mvRange: %3d (= %3d - %2d)\n", params_.mvr, params_.mvRangeMax, params_.mvrRefine);
    changed_ = true;
  }

  // Split down to 4x4, two P macroblocks need 32 vectors and two B macroblocks up to 64. Level 3.0
  // allows 32, so only B is restricted; from 3.1 on 16 are allowed, which both types meet with 8x8
  // blocks (8 for P, 16 for B).
  void LimitVectorCount() {
    if (level_ == 30) {
      Require(params_.onlySubMbIs8x8InB, true,
              " | set onlySubMbIs8x8InB because of MaxMvsPer2Mb (32) and level = 3.0");
    } else if (level_ >= 31) {
      Require(params_.onlySubMbIs8x8InP, true,
              " | set onlySubMbIs8x8InP because of MaxMvsPer2Mb (16) and level >= 3.1");
      // This also keeps MinLumaBiPredSize, which Main and Extended set from level 3.1 on.
      Require(params_.onlySubMbIs8x8InB, true,
              " | set onlySubMbIs8x8InB because of MaxMvsPer2Mb (16) and level >= 3.1");
    }
  }

  void ApplyBaseline() {
    Require(params_.entropyCodingMode, false, ": disabling cabac because of baseline profile");
    Require(params_.num_non_ref_frames, 0, ": disabling B-frames because of baseline profile");
    LimitSubMbRect(" | set maxSubMbRectSize to 576 because of level <= 3.0");
  }

  void ApplyMain() {
    if (level_ < 30) return;
    Require(params_.direct_8x8_inference_flag, true,
            " | set direct_8x8_inference_flag because level >= 3.0");
  }

  // Unlike Main, Extended needs the inference flag at every level.
  void ApplyExtended() {
    Require(params_.direct_8x8_inference_flag, true,
            ": set direct_8x8_inference_flag because of extended profile");
    Require(params_.entropyCodingMode, false, ": disabling cabac because of extended profile");
    LimitSubMbRect(" | set maxSubMbRectSize to 576");
  }

  // Has to run after the profile rules, since ApplyMain and ApplyExtended may set the flag that
  // calls for it. With spatial prediction P pictures are left alone.
  void ApplyDirect8x8Inference() {
    Require(params_.onlySubMbIs8x8InB, true,
            " | set onlySubMbIs8x8InB because of direct_8x8_inference_flag");
    if (params_.direct_spatial_mv_pred_flag) return;
    Require(params_.onlySubMbIs8x8InP, true,
            " | set onlySubMbIs8x8InP because of direct_8x8_inference_flag and "
            "direct_spatial_mv_pred_flag=0");
  }

  // The level was chosen to hold the references, so this bites only where none is large enough.
  void LimitReferences() {
    const LevelLimits* level = FindLevelLimits(level_, params_.constraint_set3_flag);
    // A level that the table does not know, such as an unset one, gives no limit to apply.
    if (level == nullptr) return;
    // If 5 frames are needed and the level holds 4, the excess is 1 and the active references drop
    // by 1. At least one reference stays.
    const int excess = NumRefFrames(params_) - MaxDpbFrames(*level, FrameSizeInMbs(params_));
    if (excess <= 0) return;
    Require(params_.numberOfActiveRefIdx, std::max(ActiveReferenceCount(params_) - excess, 1),
            " | lowered numberOfActiveRefIdx because of MaxDPB");
  }

 private:
  static constexpr char kName[] = "ValidateEncOptionsBasedOnProfileAndLevel";

  // The rules that set an option to a fixed or limited value go through here, so a value that
  // already complies is neither reported nor counted as a change.
  template <typename T>
  void Require(T& option, T value, const char* reason) {
    if (option == value) return;
    option = value;
    changed_ = true;
    Diagnose("{%s} profile: %d level: %4.1f%s\n", kName, params_.profile_idc, level_ * 0.1, reason);
  }

  // MaxVmvR of Table A-1, in whole samples.
  int LevelMotionRange() const {
    // Level 1b, written as 11 with constraint_set3_flag, has the range of level 1 rather than that
    // of 1.1.
    if (level_ == 10 || (level_ == 11 && params_.constraint_set3_flag)) return 63;
    return level_ <= 20 ? 127 : level_ <= 30 ? 255 : 511;
  }

  void LimitSubMbRect(const char* reason) {
    // With both types held to 8x8 there are no smaller blocks to limit. LimitVectorCount may set
    // these flags, so it runs before this.
    const bool splits_8x8 = !params_.onlySubMbIs8x8InP || !params_.onlySubMbIs8x8InB;
    if (level_ > 0 && level_ <= 30 && splits_8x8) {
      Require(params_.maxSubMbRectSize, kMaxSubMbRectSize, reason);
    }
  }

  compParams& params_;
  const int level_;
  bool changed_ = false;
};

}  // namespace

void DetermineProfileAndLevel(compParams& params) {
  // Comes first, because Fits looks at profile_idc for the slice limit.
  DetermineProfile(params);
  const Demand demand = MeasureDemand(params);
  int row = LowestFittingRow(params, demand);
  // No bit rate and no passes: the nominal QP is then the one hint of how large the stream will
  // get.
  if (demand.bitRate == 0 && params.passes == 0) {
    row = AddQualityHeadroom(row, params.jvtLibNominalQp);
  }
  params.level_idc = kLevelLimits[row].level_idc;
  params.constraint_set3_flag = kLevelLimits[row].constraint_set3_flag;
  // Comes last, so that the floor also holds against the headroom just added.
  ApplyBufferFloor(params);
  PrintDecision(params);
}

bool ValidateEncOptionsBasedOnProfileAndLevel(compParams& params) {
  OptionRules rules(params);
  if (params.level_idc != 0) {
    rules.LimitMotionRange();
    rules.LimitVectorCount();
  }
  // A stream can belong to several profiles at once.
  if (params.profile_idc == kBaselineIdc || params.constraint_set0_flag) rules.ApplyBaseline();
  if (params.profile_idc == kMainIdc || params.constraint_set1_flag) rules.ApplyMain();
  // A Main stream that also claims Extended through constraint_set2_flag loses CABAC here.
  if (params.profile_idc == kExtendedIdc || params.constraint_set2_flag) rules.ApplyExtended();
  if (params.direct_8x8_inference_flag) rules.ApplyDirect8x8Inference();
  // Needs the final picture types, as ApplyBaseline may have turned B pictures off.
  rules.LimitReferences();
  return rules.changed();
}

}  // namespace jvt
