// Which elements a macroblock carries, and in which order (H.264 7.3.5). The parsers and the
// writers of both entropy modes walk a macroblock with these routines.
#pragma once

#include <cstdint>
#include <span>

#include "core/entropy/cabac_contexts.h"
#include "core/mb_context.h"

namespace jvt {

inline constexpr int kMinMbQpDelta = -26;
inline constexpr int kMaxMbQpDelta = 25;
inline constexpr int kMaxIntraChromaPredMode = 3;
inline constexpr int kRemIntraModeBits = 3;

// CodedBlockPatternChroma of a macroblock with AC levels.
inline constexpr int kChromaPatternAc = 2;

inline int CodedBlockPatternOf(const MbTypeInfo& type) {
  return type.CodedBlockPatternChroma << 4 | type.CodedBlockPatternLuma;
}

// Whether mb_qp_delta and the residual follow.
inline bool HasResidual(const MbTypeInfo& type) {
  return CodedBlockPatternOf(type) != 0 || type.IsIntra16x16();
}

// Calls visit(list, rect, records) for each ref_idx of an inter macroblock that is not direct.
// `records` are those that share the index, `rect` is the place of the first.
template <typename Visit>
[[gnu::always_inline]] inline void ForEachRefIdx(const MbContext& context, Visit visit) {
  const MbTypeInfo& type = *context.typeInfo;
  MbPredInfo& pred = *context.predInfo;
  // CABAC has no P_8x8ref0: there it goes as P_8x8, with its indices.
  if (type.mbClass == MbClass::kP && type.mbTypeInClass == kMbP8x8Ref0 &&
      !context.entropy_coding_mode_flag) {
    return;
  }
  for (int list = 0; list < (type.mbClass == MbClass::kB ? 2 : 1); ++list) {
    if (context.num_ref_idx_active_minus1[list] == 0) continue;
    const PartitionLayout& layout = LayoutOf(pred.records[0].partitionShape);
    const bool split = type.HasSubMbTypes();
    for (int first = 0, partition = 0; first < pred.recordCount; ++partition) {
      const int count = split ? type.subRecordCount[partition] : 1;
      const std::span<MotionRecord> records(&pred.records[first], count);
      if (UsesList(records[0].predMode, list)) visit(list, layout.rect[first], records);
      first += count;
    }
  }
}

// Calls visit(list, rect, mvd) for each record in each list of the macroblock's class, in coding
// order. `mvd` points at the record's vector, and is null where the record codes none.
template <typename Visit>
[[gnu::always_inline]] inline void ForEachMvd(const MbContext& context, Visit visit) {
  MbPredInfo& pred = *context.predInfo;
  const PartitionLayout& layout = LayoutOf(pred.records[0].partitionShape);
  const int lists = context.typeInfo->mbClass == MbClass::kB ? 2 : 1;
  const int count = pred.recordCount;
  for (int list = 0; list < lists; ++list) {
    for (int index = 0; index < count; ++index) {
      MotionRecord& record = pred.records[index];
      visit(list, layout.rect[index], UsesList(record.predMode, list) ? &record.mv[list] : nullptr);
    }
  }
}

// The category is part of the type, so that each kind of block gets code of its own.
template <BlockCategory kCategory>
struct ResidualBlock {
  static constexpr BlockLayout kLayout = LayoutOf(kCategory);

  int plane = 0;  // Of a chroma block: 0 Cb, 1 Cr.
  int index = 0;  // Luma in block order, chroma AC in raster order; 0 for DC.

  // Of a block's values from scan position 0 on, those that it codes.
  template <typename Level>
  static std::span<Level, kLayout.maxNumCoeff()> CodedLevels(Level* levels) {
    return std::span<Level, kLayout.maxNumCoeff()>(levels + kLayout.firstPosition,
                                                   kLayout.maxNumCoeff());
  }
};

// Calls code_block(ResidualBlock, levels) for each block that the coded block pattern names, with
// `levels` at scan position 0 of the block. The call returns how many are not zero; that goes into
// nbCur for all but the DC blocks.
template <typename CodeBlock>
[[gnu::always_inline]] inline void ForEachResidualBlock(const MbContext& context,
                                                        CodeBlock&& code_block) {
  using enum BlockCategory;
  const MbTypeInfo type = *context.typeInfo;
  MbCoeffLevels& levels = *context.coeffLevels;
  MbNeighbourInfo& counts = *context.nbCur;

  if (type.IsIntra16x16()) {
    code_block(ResidualBlock<kLumaDc>{}, levels.lumaDc);
    for (int block = 0; block < kLumaBlocks && type.CodedBlockPatternLuma != 0; ++block) {
      counts.totalCoeff[block] = code_block(ResidualBlock<kLumaAc>{0, block}, levels.luma[block]);
    }
  } else {
    for (unsigned pattern = type.CodedBlockPatternLuma; pattern != 0; pattern &= pattern - 1) {
      const int first = 4 * __builtin_ctz(pattern);
      for (int block = first; block < first + 4; ++block) {
        counts.totalCoeff[block] =
            code_block(ResidualBlock<kLuma4x4>{0, block}, levels.luma[block]);
      }
    }
  }

  if (type.CodedBlockPatternChroma == 0) return;
  for (int plane = 0; plane < 2; ++plane) {
    code_block(ResidualBlock<kChromaDc>{plane, 0}, levels.chromaDc[plane]);
  }
  if (type.CodedBlockPatternChroma != kChromaPatternAc) return;
  for (int plane = 0; plane < 2; ++plane) {
    for (int block = 0; block < kChromaBlocks; ++block) {
      counts.totalCoeffChroma[plane][block] =
          code_block(ResidualBlock<kChromaAc>{plane, block}, levels.chromaAc[plane][block]);
    }
  }
}

}  // namespace jvt
