// What mb_type and sub_mb_type mean (H.264 Tables 7-11 to 7-18), and the two records in which a
// macroblock's type and prediction are kept. Callers pass only types within the standard's ranges.
#pragma once

#include <array>
#include <cstdint>

#include "core/motion_records.h"
#include "core/slice_type.h"

namespace jvt {

enum class MbClass : uint8_t { kIntra, kSI, kP, kB, kPSkip, kBSkip, kUnset = 0xFF };

constexpr bool IsIntra(MbClass mb_class) { return mb_class <= MbClass::kSI; }
constexpr bool IsSkip(MbClass mb_class) {
  return mb_class == MbClass::kPSkip || mb_class == MbClass::kBSkip;
}

// Macroblock types within their class. The 24 types between I_NxN and I_PCM are Intra 16x16.
inline constexpr uint8_t kMbINxN = 0, kMbIPcm = 25;
inline constexpr uint8_t kMbP16x16 = 0, kMbP16x8 = 1, kMbP8x16 = 2, kMbP8x8 = 3, kMbP8x8Ref0 = 4;
inline constexpr uint8_t kMbBDirect16x16 = 0, kMbB8x8 = 22;
inline constexpr uint8_t kSubMbBDirect8x8 = 0, kSubMbBL0 = 1, kSubMbBL1 = 2, kSubMbBBi = 3;

inline constexpr int kPMbTypeCount = 5, kBMbTypeCount = 23;
inline constexpr int kPSubMbTypeCount = 4, kBSubMbTypeCount = 13;

struct MbTypeInfo {
  uint8_t mb_type = 0;  // As coded: in the numbering of the slice type.
  MbClass mbClass = MbClass::kIntra;
  uint8_t mbTypeInClass = 0;
  std::array<uint8_t, 4> sub_mb_type{};
  std::array<PredMode, 4> subPredMode{};    // From ExpandSubMbTypes.
  std::array<uint8_t, 4> subRecordCount{};  // Likewise.
  uint8_t CodedBlockPatternLuma = 0;        // One bit for each quadrant.
  uint8_t CodedBlockPatternChroma = 0;      // 0 nothing, 1 DC, 2 DC and AC.
  int8_t mb_qp_delta = 0;
  uint8_t QPY = 0;

  bool IsIntraNxN() const { return IsIntra(mbClass) && mbTypeInClass == kMbINxN; }
  bool IsPcm() const { return mbClass == MbClass::kIntra && mbTypeInClass == kMbIPcm; }
  bool IsIntra16x16() const { return mbClass == MbClass::kIntra && !IsIntraNxN() && !IsPcm(); }
  int Intra16x16PredMode() const { return (mbTypeInClass - 1) % 4; }
  bool IsDirect16x16() const { return mbClass == MbClass::kB && mbTypeInClass == kMbBDirect16x16; }
  bool HasSubMbTypes() const {
    return (mbClass == MbClass::kP && mbTypeInClass >= kMbP8x8) ||
           (mbClass == MbClass::kB && mbTypeInClass == kMbB8x8);
  }
};

struct MbPredInfo {
  MbMotionRecords records;              // The partitions in order; record 0 carries the shape.
  uint8_t recordCount = 0;              // 0 for an intra macroblock.
  PredMode predKind = PredMode::kNone;  // Of the macroblock as a whole, or of its first half.
  uint8_t intra_chroma_pred_mode = 0;
  std::array<uint8_t, kLumaBlocks> prev_intra4x4_pred_mode_flag{};
  std::array<uint8_t, kLumaBlocks> rem_intra4x4_pred_mode{};
};

struct InterMbType {
  uint8_t recordCount;
  std::array<PredMode, 2> predMode;  // Of the first two partitions.
  PartitionShape shape;
};

struct SubMbType {
  PredMode predMode;
  SubShape shape;
};

extern const std::array<InterMbType, kPMbTypeCount> kPMbTypes;
extern const std::array<InterMbType, kBMbTypeCount> kBMbTypes;
extern const std::array<SubMbType, kPSubMbTypeCount> kPSubMbTypes;
extern const std::array<SubMbType, kBSubMbTypeCount> kBSubMbTypes;

// The mb_type at which the intra types begin in a slice of this kind.
constexpr int FirstIntraMbType(SliceType slice_type) {
  switch (slice_type) {
    case SliceType::kI:
      return 0;
    case SliceType::kSI:
      return 1;
    case SliceType::kB:
      return kBMbTypeCount;
    default:
      return kPMbTypeCount;
  }
}

// Sets mb_type, and from it the class and the type within the class.
inline void SplitMbType(SliceType slice_type, int mb_type, MbTypeInfo& type) {
  const int first_intra = FirstIntraMbType(slice_type);
  const MbClass own_class = slice_type == SliceType::kB    ? MbClass::kB
                            : slice_type == SliceType::kSI ? MbClass::kSI
                                                           : MbClass::kP;
  const bool intra = mb_type >= first_intra;
  type.mb_type = static_cast<uint8_t>(mb_type);
  type.mbClass = intra ? MbClass::kIntra : own_class;
  type.mbTypeInClass = static_cast<uint8_t>(intra ? mb_type - first_intra : mb_type);
}

// Sets the two patterns: an Intra 16x16 type implies them, the others code them.
inline void SplitCodedBlockPattern(int coded_block_pattern, MbTypeInfo& type) {
  if (type.IsIntra16x16()) {
    const int patterns = (type.mbTypeInClass - 1) / 4;
    coded_block_pattern = (patterns % 3) << 4 | (patterns >= 3 ? 15 : 0);
  }
  type.CodedBlockPatternLuma = static_cast<uint8_t>(coded_block_pattern & 15);
  type.CodedBlockPatternChroma = static_cast<uint8_t>(coded_block_pattern >> 4);
}

// The type within the intra class that implies this prediction mode and these patterns.
constexpr uint8_t Intra16x16MbType(int pred_mode, int luma_pattern, int chroma_pattern) {
  return static_cast<uint8_t>(1 + pred_mode + 4 * chroma_pattern + (luma_pattern ? 12 : 0));
}

// The records of a B_Skip or B_Direct_16x16 macroblock before its motion is derived: one for each
// quadrant with inference, else one for each block.
void SetDirectMbMotion(bool direct_8x8_inference_flag, MbPredInfo& pred);

// The one record of a P_Skip macroblock before its vector is derived.
inline void SetPSkipMotion(MbPredInfo& pred) {
  pred.recordCount = 1;
  pred.predKind = PredMode::kList0;
  pred.records[0] = {.refIdx = {0, kNoRef},
                     .partitionShape = PartitionShape::k16x16,
                     .predMode = PredMode::kList0};
}

// Lays out the records of any type but the skipped ones: their count, prediction modes and shape.
// The records start with zero vectors and reference indices 0 in the lists that they use, kNoRef
// in the others. For a type with sub_mb_types, ExpandSubMbTypes must follow.
void SetMbPartitions(bool direct_8x8_inference_flag, const MbTypeInfo& type, MbPredInfo& pred);

// Lays out the records of the four quadrants from their sub_mb_types in the same way.
void ExpandSubMbTypes(bool direct_8x8_inference_flag, MbTypeInfo& type, MbPredInfo& pred);

// All of the above for a macroblock whose type is completely known, as in the encoder.
void SetMbPrediction(bool direct_8x8_inference_flag, MbTypeInfo& type, MbPredInfo& pred);

}  // namespace jvt
