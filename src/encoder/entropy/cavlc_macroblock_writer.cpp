// The macroblock layer in CAVLC.
#include "core/entropy/cavlc_codes.h"
#include "core/entropy/mb_syntax.h"
#include "encoder/entropy/macroblock_writer.h"
#include "encoder/entropy/residual_writer.h"

namespace jvt {
namespace {

// Turns a table from code to pattern into one from pattern to code: if code 3 stands for pattern
// 0, entry 0 of the result is 3.
constexpr CodedBlockPatternMap Inverted(const CodedBlockPatternMap& pattern_of_code) {
  CodedBlockPatternMap code_of_pattern{};
  for (uint8_t code = 0; code < kCodedBlockPatterns; ++code) {
    code_of_pattern[pattern_of_code[code]] = code;
  }
  return code_of_pattern;
}

constexpr CodedBlockPatternMap kCodeOfIntraPattern = Inverted(kIntraPatternOfCode);
constexpr CodedBlockPatternMap kCodeOfInterPattern = Inverted(kInterPatternOfCode);
static_assert(Inverted(kCodeOfIntraPattern) == kIntraPatternOfCode &&
                  Inverted(kCodeOfInterPattern) == kInterPatternOfCode,
              "every pattern has exactly one code");

void WriteIntra4x4Modes(BitWriter& writer, const MbPredInfo& pred) {
  for (int block = 0; block < kLumaBlocks; ++block) {
    const bool predicted = pred.prev_intra4x4_pred_mode_flag[block] != 0;
    // The flag and the remaining mode go out in one write. A remaining mode of 5 needs three bits,
    // so written in four it is 0101, whose leading 0 is the flag.
    writer.WriteBits(predicted ? 1 : pred.rem_intra4x4_pred_mode[block],
                     predicted ? 1 : 1 + kRemIntraModeBits);
  }
}

// What mb_pred and sub_mb_pred share: all reference indices, then all vector differences.
void WriteMotion(BitWriter& writer, const MbContext& context) {
  ForEachRefIdx(context, [&](int list, PartitionRect, std::span<const MotionRecord> records) {
    const int ref_idx = records[0].refIdx[list];
    // With two references the index is a single inverted bit, 1 for index 0 and 0 for index 1,
    // where WriteUe would take three bits for index 1.
    if (context.num_ref_idx_active_minus1[list] == 1) return writer.WriteFlag(ref_idx == 0);
    WriteUe(writer, ref_idx);
  });
  ForEachMvd(context, [&](int, PartitionRect, const MotionVector* mvd) {
    // Unlike in the CABAC writer, nothing is noted for a missing vector, as no code here depends
    // on neighbouring differences.
    if (!mvd) return;
    WriteSe(writer, mvd->x);
    WriteSe(writer, mvd->y);
  });
}

void WriteMbPredCavlc(BitWriter& writer, const MbContext& context) {
  const MbTypeInfo& type = *context.typeInfo;
  if (type.IsDirect16x16()) return;
  if (!IsIntra(type.mbClass)) return WriteMotion(writer, context);
  if (type.IsIntraNxN()) WriteIntra4x4Modes(writer, *context.predInfo);
  WriteUe(writer, context.predInfo->intra_chroma_pred_mode);
}

void WriteSubMbPredCavlc(BitWriter& writer, const MbContext& context) {
  for (const uint8_t sub_mb_type : context.typeInfo->sub_mb_type) WriteUe(writer, sub_mb_type);
  WriteMotion(writer, context);
}

void WriteMbTypeUe(BitWriter& writer, const MbTypeInfo& type) { WriteUe(writer, type.mb_type); }

void WriteCodedBlockPatternMe(BitWriter& writer, const MbTypeInfo& type) {
  // A pattern can have different codes in intra and inter macroblocks, so the table has to follow
  // the class.
  const auto& codes = IsIntra(type.mbClass) ? kCodeOfIntraPattern : kCodeOfInterPattern;
  WriteUe(writer, codes[CodedBlockPatternOf(type)]);
}

}  // namespace

int WriteMacroblockCavlc(MbContext& context, BitWriter& writer) {
  const MbTypeInfo& type = *context.typeInfo;
  WriteMbTypeUe(writer, type);
  if (type.HasSubMbTypes()) {
    WriteSubMbPredCavlc(writer, context);
  } else {
    WriteMbPredCavlc(writer, context);
  }
  // Intra16x16 already carries its pattern in mb_type.
  if (!type.IsIntra16x16()) WriteCodedBlockPatternMe(writer, type);
  if (!HasResidual(type)) return 0;
  // A delta of zero is still sent when there is a residual; its bits are not in the count
  // returned.
  WriteSe(writer, type.mb_qp_delta);
  return WriteMbResidualCavlc(writer, context);
}

}  // namespace jvt
