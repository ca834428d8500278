/*
 * Turns a macroblock's type into blank motion records, ready for reference indices and vectors.
 * Tables indexed by the type within its class give count, modes and shape, and records built from
 * them at compile time are copied whole. SetMbPrediction runs the whole path; a caller that learns
 * the sub_mb_types later calls SetMbPartitions and then ExpandSubMbTypes, which overwrites the
 * placeholders left for the quadrants. Nothing is kept here between calls.
 */
#include "core/mb_types.h"

#include <algorithm>

namespace jvt {
namespace {

constexpr PredMode kNone = PredMode::kNone, kDirect = PredMode::kDirect;
constexpr PredMode kL0 = PredMode::kList0, kL1 = PredMode::kList1, kBi = PredMode::kBi;
constexpr PartitionShape k16x16 = PartitionShape::k16x16, k8x8 = PartitionShape::kAll8x8;
constexpr PartitionShape k16x8 = PartitionShape::k16x8, k8x16 = PartitionShape::k8x16;

constexpr MotionRecord BlankRecord(PredMode mode, PartitionShape shape) {
  const auto first_index = [mode](int list) -> uint8_t {
    return UsesList(mode, list) ? 0 : kNoRef;
  };
  return {.refIdx = {first_index(0), first_index(1)}, .partitionShape = shape, .predMode = mode};
}

}  // namespace

// clang-format off
constexpr std::array<InterMbType, kPMbTypeCount> kPMbTypes = {{
    {1, {kL0, kNone}, k16x16}, {2, {kL0, kL0}, k16x8}, {2, {kL0, kL0}, k8x16},
    {4, {kNone, kNone}, k8x8}, {4, {kNone, kNone}, k8x8}}};

// From 4 to 21 the even types are 16x8 and the odd ones 8x16: type 9 is two 8x16 halves, the first
// from list 0, the second from list 1. The table is constexpr because the first records below are
// computed from it.
constexpr std::array<InterMbType, kBMbTypeCount> kBMbTypes = {{
    {16, {kDirect, kNone}, PartitionShape::kAll4x4},
    {1, {kL0, kNone}, k16x16}, {1, {kL1, kNone}, k16x16}, {1, {kBi, kNone}, k16x16},
    {2, {kL0, kL0}, k16x8}, {2, {kL0, kL0}, k8x16},
    {2, {kL1, kL1}, k16x8}, {2, {kL1, kL1}, k8x16},
    {2, {kL0, kL1}, k16x8}, {2, {kL0, kL1}, k8x16},
    {2, {kL1, kL0}, k16x8}, {2, {kL1, kL0}, k8x16},
    {2, {kL0, kBi}, k16x8}, {2, {kL0, kBi}, k8x16},
    {2, {kL1, kBi}, k16x8}, {2, {kL1, kBi}, k8x16},
    {2, {kBi, kL0}, k16x8}, {2, {kBi, kL0}, k8x16},
    {2, {kBi, kL1}, k16x8}, {2, {kBi, kL1}, k8x16},
    {2, {kBi, kBi}, k16x8}, {2, {kBi, kBi}, k8x16},
    {4, {kNone, kNone}, k8x8}}};

const std::array<SubMbType, kPSubMbTypeCount> kPSubMbTypes = {{
    {kL0, SubShape::k8x8}, {kL0, SubShape::k8x4}, {kL0, SubShape::k4x8}, {kL0, SubShape::k4x4}}};

// The direct entry has the shape for use without inference; ExpandSubMbTypes changes its own copy
// otherwise.
const std::array<SubMbType, kBSubMbTypeCount> kBSubMbTypes = {{
    {kDirect, SubShape::k4x4},
    {kL0, SubShape::k8x8}, {kL1, SubShape::k8x8}, {kBi, SubShape::k8x8},
    {kL0, SubShape::k8x4}, {kL0, SubShape::k4x8},
    {kL1, SubShape::k8x4}, {kL1, SubShape::k4x8},
    {kBi, SubShape::k8x4}, {kBi, SubShape::k4x8},
    {kL0, SubShape::k4x4}, {kL1, SubShape::k4x4}, {kBi, SubShape::k4x4}}};
// clang-format on

namespace {

// The first two records of each type as SetMbPartitions lays them out, ready to be copied whole.
template <size_t kCount>
constexpr auto FirstRecordsOf(const std::array<InterMbType, kCount>& types) {
  std::array<std::array<MotionRecord, 2>, kCount> records{};
  for (size_t i = 0; i < kCount; ++i) {
    for (int partition = 0; partition < 2; ++partition) {
      // A type with one partition gets a second record of mode kNone, which lies beyond its
      // recordCount.
      records[i][partition] = BlankRecord(types[i].predMode[partition], types[i].shape);
    }
  }
  return records;
}

constexpr auto kPFirstRecords = FirstRecordsOf(kPMbTypes);
constexpr auto kBFirstRecords = FirstRecordsOf(kBMbTypes);

// The records of a direct macroblock, without and with direct_8x8_inference_flag.
constexpr MotionRecord kDirectRecords[2] = {BlankRecord(kDirect, PartitionShape::kAll4x4),
                                            BlankRecord(kDirect, k8x8)};

// The records of a sub-macroblock by its PredMode.
constexpr auto kSubMbRecords = [] {
  // The index is the numeric value of the PredMode, so no mode in the sub-macroblock tables may
  // lie above kBi.
  std::array<MotionRecord, static_cast<int>(kBi) + 1> records{};
  for (int mode = 0; mode <= static_cast<int>(kBi); ++mode) {
    records[mode] = BlankRecord(static_cast<PredMode>(mode), k8x8);
  }
  return records;
}();

// For a P or B type other than the intra ones.
const InterMbType& InterMbTypeOf(const MbTypeInfo& type) {
  // Every class but kP reads the B table, so skipped and intra macroblocks must be dealt with
  // before this call.
  return type.mbClass == MbClass::kP ? kPMbTypes[type.mbTypeInClass]
                                     : kBMbTypes[type.mbTypeInClass];
}

// The motion records of a P or B type: 1, 2, or 4 for the split into sub-macroblocks.
int GetPartitionCount(const MbTypeInfo& type) { return InterMbTypeOf(type).recordCount; }

// Records 0 and 1 of a P or B type: the PredMode of each, and the shape in record 0.
void SetPartitionPredModes(const MbTypeInfo& type, MbPredInfo& pred) {
  // Both records are copied whatever the count, which spares a branch on it.
  const auto& first = type.mbClass == MbClass::kP ? kPFirstRecords[type.mbTypeInClass]
                                                  : kBFirstRecords[type.mbTypeInClass];
  pred.records[0] = first[0];
  pred.records[1] = first[1];
}

}  // namespace

void SetDirectMbMotion(bool direct_8x8_inference_flag, MbPredInfo& pred) {
  pred.predKind = kDirect;
  pred.recordCount = direct_8x8_inference_flag ? 4 : kLumaBlocks;
  // The flag is also the index: false gives 16 records of shape kAll4x4, true gives 4 of shape
  // kAll8x8.
  std::fill_n(pred.records.begin(), pred.recordCount, kDirectRecords[direct_8x8_inference_flag]);
}

void SetMbPartitions(bool direct_8x8_inference_flag, const MbTypeInfo& type, MbPredInfo& pred) {
  if (IsIntra(type.mbClass)) {
    // MbNeighbourRow::StoreWith recognises an intra macroblock by this zero. Record 0 is still
    // written, so that its mode tells the kind of intra prediction.
    pred.recordCount = 0;
    pred.predKind = type.IsIntraNxN() ? PredMode::kIntraNxN : PredMode::kIntraOther;
    pred.records[0] = {.predMode = pred.predKind};
    return;
  }
  const InterMbType& inter = InterMbTypeOf(type);
  // This has to come before the count is taken from the table, which says 16 for the direct type
  // even when inference needs only 4.
  if (inter.predMode[0] == kDirect) return SetDirectMbMotion(direct_8x8_inference_flag, pred);
  pred.recordCount = GetPartitionCount(type);
  pred.predKind = inter.predMode[0];
  SetPartitionPredModes(type, pred);
}

// Packs the records of the quadrants without gaps, so where a quadrant starts depends on the
// counts before it. For P sub_mb_types 0, 1, 3, 0 the counts are 1, 2, 4, 1: quadrant 2 starts at
// record 3 and the total is 8. The modes and counts are also left in the type, so that later code
// can find a quadrant's records.
void ExpandSubMbTypes(bool direct_8x8_inference_flag, MbTypeInfo& type, MbPredInfo& pred) {
  PartitionShape shape = k8x8;
  int total = 0;
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const int sub_mb_type = type.sub_mb_type[quadrant];
    SubMbType sub =
        type.mbClass == MbClass::kP ? kPSubMbTypes[sub_mb_type] : kBSubMbTypes[sub_mb_type];
    // With inference a direct quadrant has one motion for all its blocks, hence one record instead
    // of four.
    if (sub.predMode == kDirect && direct_8x8_inference_flag) sub.shape = SubShape::k8x8;
    const int count = SubShapeRecords(sub.shape);
    type.subPredMode[quadrant] = sub.predMode;
    type.subRecordCount[quadrant] = static_cast<uint8_t>(count);
    std::fill_n(pred.records.begin() + total, count, kSubMbRecords[static_cast<int>(sub.predMode)]);
    shape = WithSubShape(shape, quadrant, sub.shape);
    total += count;
  }
  // Set after the loop, because filling quadrant 0 writes record 0 with the plain kAll8x8 shape.
  pred.records[0].partitionShape = shape;
  pred.recordCount = static_cast<uint8_t>(total);
}

void SetMbPrediction(bool direct_8x8_inference_flag, MbTypeInfo& type, MbPredInfo& pred) {
  // The skipped classes leave first, since SetMbPartitions would look them up in the B table.
  if (type.mbClass == MbClass::kBSkip) return SetDirectMbMotion(direct_8x8_inference_flag, pred);
  if (type.mbClass == MbClass::kPSkip) return SetPSkipMotion(pred);
  SetMbPartitions(direct_8x8_inference_flag, type, pred);
  if (type.HasSubMbTypes()) ExpandSubMbTypes(direct_8x8_inference_flag, type, pred);
}

}  // namespace jvt
