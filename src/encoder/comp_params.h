// The description of one encoding job, and the rate record that comes with each frame.
//
// `compParams` is filled in layers: the defaults below, then the host's settings and a usage preset
// (through the option parser), then the profile and level decision. The library front keeps a copy
// and changes it between passes; the encoder core reads it when it is built.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/motion_records.h"
#include "core/nal_units.h"

namespace jvt {

// The values of the mode enumerations are those of the option strings.

// Who the encoder works for; each usage has a preset.
enum class Usage : int8_t {
  kNone = 0,
  kPalaver = 1,   // Conferencing.
  kAirstage = 2,  // Live broadcasting.
  kCapture = 3,
  kSinglePass = 4,
  kMultiPass = 5,
};

enum class BufferModel : uint8_t {
  kVbr = 0,
  kCbr = 1,
  kSlidingWindow = 2,  // Modelled like kVbr, with a size derived from the window.
};

enum class DeblockMode : int8_t {
  kDefault = 0,
  kDisabled = 1,
  kWithinSlices = 2,  // Slice edges are not filtered.
  kOffsets = 3,       // With alphaC0OffsetDiv2 and betaOffsetDiv2.
  kWithinSlicesOffsets = 4,
};

enum class IntraDecision : int8_t {
  kRd = 0,    // Every mode is coded on trial.
  kFast = 1,  // Withdrawn: the option parser refuses it.
  kFastRd = 2,
};

// The option takes any number: every value but the two quick ones codes each mode on trial.
constexpr bool IsQuickIntraDecision(IntraDecision decision) {
  return decision == IntraDecision::kFast || decision == IntraDecision::kFastRd;
}

enum class InterDecision : int8_t {
  kRd = 0,
  kFast = 1,  // Withdrawn: the option parser refuses it.
  kFastRd = 2,
  kFastRdCoarse = 3,     // The refinement searches in steps of two samples.
  kFastRdCoarse8x8 = 4,  // The same with the motion-search object, down to 8x8 blocks.
  kFastRd8x8 = 5,        // The motion-search object in steps of one; for the fast passes.
};

// When intra modes are not tried in P and B pictures.
enum class IntraPruning : int8_t {
  kOff = 0,
  kGreedy = 1,        // Withdrawn: the option parser refuses it.
  kContextual = 2,    // When an inter neighbour moves alike.
  kContextualHd = 3,  // Likewise, but flat macroblocks always try them.
};

enum class InterPruning : int8_t {
  kOff = 0,
  kGreedy = 1,  // Withdrawn: the option parser refuses it.
  kContextual = 2,
  kTry8x8First = 4,  // Smaller partitions are searched only when plain 8x8 ranks well.
};

enum class CodedPruning : int8_t {
  kOff = 0,
  kContextual = 1,
  kEarlySkip = 2,  // A skip that a skipped neighbour vouches for is taken at once.
};

// Which macroblocks of each P picture are forced intra; the positions advance picture by picture.
enum class IntraRefresh : int8_t {
  kOff = 0,
  kPerFrame = 1,
  kPerSlice = 2,
  kTwoPerFrame = 3,  // Half a picture apart.
};

// A prediction mode that B macroblocks do not use.
enum class ForbiddenPredMode : int8_t { kNone = -1, kList0 = 0, kList1 = 1, kBi = 2 };

// Whether `forbidden` rules `mode` out. The rule binds the partitions and quadrants that carry
// motion of their own: skipped and direct ones may be predicted in any mode.
constexpr bool Forbids(ForbiddenPredMode forbidden, PredMode mode) {
  return forbidden != ForbiddenPredMode::kNone &&
         static_cast<int>(mode) == static_cast<int>(PredMode::kList0) + static_cast<int>(forbidden);
}

enum class FrameTypeSelection : int8_t {
  kFixed = 0,     // num_non_ref_frames B pictures between anchors.
  kVariable = 1,  // The look-ahead chooses the runs of B pictures by the motion.
};

// The most B pictures in a row that the variable pattern makes.
inline constexpr int kLongestVariableBRun = 4;

// Bits of compParams::profileBits.
inline constexpr uint32_t kProfileBaseline = 1;
inline constexpr uint32_t kProfileMain = 2;
inline constexpr uint32_t kProfileExtended = 4;

// Bits of compParams::rcType; 0 is no rate control.
inline constexpr int kRcPictureLevel = 1;
inline constexpr int kRcMacroblockModel = 2;
inline constexpr int kRcBitAlloc = 16;

// An I or IDR period in frames that nobody has set.
inline constexpr uint32_t kIntervalNotSet = 0x800000;

// The rate-control window, in frames, where no key-frame period gives one: about a second.
inline constexpr int kDefaultRcWindow = 31;

inline constexpr int kDefaultSpatialQuality = 767;

// Picture areas, in luma samples, at which the presets change gear.
inline constexpr int kAreaQcif = 176 * 144;
inline constexpr int kAreaCif = 352 * 288;
inline constexpr int kAreaVga = 640 * 480;
inline constexpr int kAreaSd = 800 * 576;
inline constexpr int kArea720p = 1280 * 720;

struct compParams {
  // Picture.
  int width = 352;  // Luma samples.
  int height = 288;
  bool frame_cropping_flag = false;  // The four offsets apply.
  int leftdiv2 = 0;                  // Units of two luma samples.
  int rightdiv2 = 0;
  int topdiv2 = 0;
  int bottomdiv2 = 0;
  uint32_t numberOfFramesToEncode = 0;  // 0: not known.

  // Profile and level: the request, and what DetermineProfileAndLevel made of it.
  uint32_t profileBits = 0;
  int profile_idc = 0;
  int level_idc = 0;
  bool constraint_set0_flag = false;
  bool constraint_set1_flag = false;
  bool constraint_set2_flag = false;
  bool constraint_set3_flag = false;  // With level_idc 11: level 1b.
  // The lowest level whose coded picture buffer held the last analysis pass; 0 before there is one.
  int cpbLevel_idc = 0;
  bool cpbConstraintSet3 = false;

  // Stream layout.
  NalFraming outputDataFormat = NalFraming::kLength4;
  int slices = 1;                  // Per picture.
  bool slcCPU = false;             // Slices of uneven size, which balance the threads better.
  bool entropyCodingMode = false;  // CABAC, else CAVLC.
  int num_non_ref_frames = 1;      // B pictures between reference pictures.
  int numberOfActiveRefIdx = 1;    // Reference pictures searched per list, 1..16.
  uint32_t ifrmIntervalInFrames = kIntervalNotSet;
  uint32_t idrIntervalInFrames = kIntervalNotSet;
  float ifrmIntervalInSecs = 100000.0f;
  float idrIntervalInSecs = 100000.0f;

  // Quantisation.
  int jvtLibNominalQp = 26;  // Of all picture types.
  int iq = 26;
  int pq = 26;
  int bq = 26;
  int spatialQuality = kDefaultSpatialQuality;  // 0..1023; sets the QPs when there is no bit rate.
  int chroma_qp_index_offset = 0;
  bool modMbQp = false;                // The QP follows each macroblock's activity.
  int refLumaSadForQpAdjustment = -1;  // Reference of visual masking; off unless positive.

  // Rate control.
  int rcType = 0;                       // kRc... bits.
  uint32_t initialBitsPerSec = 200000;  // 0: no target, the QPs are fixed.
  float bitRateBoost = 0;               // The factor by which multi-pass work raised it; 0: none.
  float initialFramesPerSec = 30.0f;
  int numFrmsToCode = INT32_MAX;  // Frames in the rate-control window.
  bool infiniteGOP = false;       // Rate control without a key-frame period.
  // The picture-level controller heeds upcoming motion. With rate control on, this also derives
  // the key-frame periods that are not set in frames from those in seconds.
  bool rcMotionHint = false;
  bool rcLinRegression = true;
  bool rcExtraCareForSceneChange = false;
  bool rcQpLimitMode = false;  // The QP of B pictures is held near that of the P pictures.
  bool captureQuality = true;  // The camera is good (its pictures are not noisy).
  int numDelayFramesForRCdecision = 3;
  float limitFactorForQpOfIdrInRC = 1.5f;
  uint32_t limitFrameSizeInBits = 0;  // Largest ratio of a picture to the average one; 0: none.

  // Coded picture buffer. A positive size turns buffer control on in multi-pass work.
  double cpbSizeInSecOfPlaybackTime = 0;
  uint32_t cpbMaxSustainableTransmissionBandWidthInBitPerSec = 0;  // 0: the bit rate.
  BufferModel bufferModel = BufferModel::kVbr;

  // VUI with NAL HRD parameters in the SPS, and a buffering-period SEI before each IDR picture.
  bool writeVuiAndHrd = false;
  uint32_t cpb_size_value_minus1 = 0;
  uint32_t cpb_size_scale = 10;
  uint32_t initial_cpb_removal_delay = 0;
  uint32_t aspect_ratio_idc = 0;  // This and the next five start as "unspecified".
  uint32_t video_format = 5;
  bool video_full_range_flag = false;
  uint32_t colour_primaries = 2;
  uint32_t transfer_characteristics = 2;
  uint32_t matrix_coefficients = 2;

  // Motion search, in whole samples.
  int mvr = 16;              // Search range.
  int mvrRefine = 2;         // Radius of the refinement round the best vector.
  int mvRangeMax = 0;        // Largest vector component; 0: the level's.
  int maxSubMbRectSize = 0;  // MaxSubMbRectSize of H.264 A.3.3; 0: no limit.

  // Deblocking.
  DeblockMode loopFilterParmsSentJVTLib = DeblockMode::kDefault;
  int alphaC0OffsetDiv2 = 0;
  int betaOffsetDiv2 = 0;
  bool noLoopFiltB = false;  // The encoder spares itself deblocking its own B pictures.

  // Mode decision.
  IntraDecision intraDecision = IntraDecision::kRd;
  InterDecision interDecision = InterDecision::kRd;
  IntraPruning intraPruning = IntraPruning::kOff;
  InterPruning interPruning = InterPruning::kOff;
  CodedPruning codedPruning = CodedPruning::kOff;
  bool skipRemoval = false;         // A skip far worse than its neighbours leaves the competition.
  int nMinMCostModesForRDOpt = 23;  // How many of the cheapest partitions are coded on trial.
  IntraRefresh intraRefresh = IntraRefresh::kOff;
  bool forceIntraInPB = false;
  bool intra16x16Only = false;
  bool intra4x4Only = false;
  bool codeFlatIntraAs16x16 = false;
  bool forceInterInP = false;
  bool forceInterInB = false;
  bool tryPSkippedMode = true;
  bool tryBSkippedMode = true;
  bool tryDirectMode = true;
  bool tryBSubMode = true;  // Sub-macroblock partitions in B macroblocks.
  bool direct_spatial_mv_pred_flag = true;
  bool direct_8x8_inference_flag = false;
  ForbiddenPredMode forbiddenPredModeInB = ForbiddenPredMode::kNone;
  bool onlySubMbIs8x8InP = false;
  bool onlySubMbIs8x8InB = false;
  bool interP16x16Only = false;
  bool interB16x16Only = false;

  // Look-ahead.
  bool precompOnly = false;        // Pictures are analysed but not coded.
  int precompLookAhead = 0;        // Frames seen beyond the B pictures.
  int precompExtraLookBehind = 0;  // Frames kept after they were handed on.
  bool precompMotion = false;
  bool precompMotionMasking = false;  // Needs precompMotion.
  FrameTypeSelection precompFrameTypeSelection = FrameTypeSelection::kFixed;
  int maxShiftOfIdrAndI = 0;  // 0: key frames fall exactly on their period; above: near it.

  // Multi-pass work.
  int passes = 0;                        // Most passes after the pre-pass; 0: single pass.
  bool mpFasterEncode = false;           // Passes use the fast options until the rate is close.
  bool allowSkipEncoding = false;        // A pass may keep frames of the pass before.
  bool internalMultiPassStorage = true;  // False: the host stores the frames between passes.
  int nFramesToSkipB4Encode = 0;         // Added to frame numbers in the buffer model's reports.
  std::string mpcFileName;               // A control file; the controller refuses one.

  // The client.
  Usage usage = Usage::kNone;
  bool useReceivedSlices = false;  // Read the slice feedback of rateParams.
  bool useSkippedSlices = false;
  int numberOfThreads = 0;  // 0: by the processor count.
  bool calPSNR = true;      // Print the PSNR of each frame.
  bool printSettings = false;

  // The command-line tool.
  std::string inputFileName;
  std::string outputFileName;
  bool showTiming = false;

  // Shown in the settings printout; they do not change the stream.
  bool forceScalar = false;
  bool forceSavingFirstFrame = false;
  int dropCycle = 0;
  int frameSkipBetweenCodedFrames = 0;

  int64_t Area() const { return int64_t{width} * height; }
  int WidthInMbs() const { return (width + 15) / 16; }
  int HeightInMbs() const { return (height + 15) / 16; }
  void SetAllQps(int qp) { jvtLibNominalQp = iq = pq = bq = qp; }
};

// The reference pictures that a list may use: numberOfActiveRefIdx, as far as the store has room.
int ActiveReferenceCount(const compParams& params);

// num_ref_frames of the SPS: 2..16.
int NumRefFrames(const compParams& params);

inline constexpr int kMaxNumSlicesForPalaver = 8;

// Filled by the compressor before each encode call.
struct rateParams {
  uint32_t bitsPerSec = 0;
  float framesPerSec = 30.0f;
  bool forceKeyFrame = false;
  uint32_t frameFlags = 0;  // Handed back with the next P picture.
  // The slices that the conferencing peer received and skipped. The encode step refuses a count
  // above kMaxNumSlicesForPalaver.
  uint32_t nReceivedSlices = 0;
  std::array<uint16_t, kMaxNumSlicesForPalaver> receivedSlices{};
  uint32_t nSkippedSlices = 0;
  std::array<uint16_t, kMaxNumSlicesForPalaver> skippedSlices{};
  uint16_t limitFrameSizeInBits = 0;  // As in compParams, for this frame.
};

inline compParams JVTLibCompDefaultParams() { return {}; }
inline rateParams JVTLibCompDefaultRateParams() { return {}; }

// The rules that the usage presets share.

// The QPs at the best, the middle and the worst spatial quality.
inline constexpr int kQpAtBestQuality = 12;
inline constexpr int kQpAtMiddleQuality = 26;
inline constexpr int kQpAtWorstQuality = 40;

// Maps a quality of 0..1023 (clamped) linearly onto the QPs above.
int ConvertSpatialQualityToQp(int spatial_quality);

// Gives up the bit rate for the fixed QP that spatialQuality asks for.
void SetSpatialQualityMode(compParams& params);

// The rate-control window of live broadcasting: short, so that the rate holds over any second.
void SetRCWindowFromIdrInterval(compParams& params);

// The rate-control window of single-pass work: from one key frame to the next.
void SetRCWindowFromKeyFrameIntervals(compParams& params);

// The lower the bit rate, the finer chroma is quantised relative to luma.
void SetChromaQpOffsetFromBitRate(compParams& params);

// The IDR period, and a rate-control window of that length: shorter for larger pictures.
void SetIdrIntervalFromPictureSize(compParams& params);

// The same IDR period, with key frames free to move to a scene change near by.
void SetMultiPassKeyFrameDefaults(compParams& params);

}  // namespace jvt
