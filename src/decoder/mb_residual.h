// The residual of a parsed macroblock, from its levels and its QP. Each routine writes into
// `buffer` and returns the samples, or null if the macroblock has none for that component.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/mb_context.h"
#include "core/qp.h"
#include "recon/transform/inverse.h"

namespace jvt {

// Finer than the coded block pattern: a coded quadrant often has levels in only one of its blocks.
inline CodedBlockMask BlocksWithLevels(const MbNeighbourInfo& current) {
  const auto nonzero_bytes = [](const uint8_t* counts) {
    uint64_t word;
    std::memcpy(&word, counts, sizeof(word));
    // A count is at most 16, so the sum sets the top bit of its own byte or nothing. The product
    // gathers those eight bits in the highest byte.
    return ((word + 0x7F7F7F7F7F7F7F7F) & 0x8080808080808080) * 0x0002040810204081 >> 56;
  };
  const uint8_t* counts = current.totalCoeff.data();
  return {static_cast<uint16_t>(nonzero_bytes(counts) | nonzero_bytes(counts + 8) << 8)};
}

// Of an inter or Intra 4x4 macroblock.
inline const int16_t* DequantLumaMb(const MbContext& context, MbResidualBuffer& buffer) {
  const MbTypeInfo& type = *context.typeInfo;
  if (type.CodedBlockPatternLuma == 0) return nullptr;
  DequantInverseLumaBlocks(*context.coeffLevels, BlocksWithLevels(*context.nbCur),
                           PackedQp(type.QPY), buffer.luma);
  return buffer.luma;
}

// Never null: the DC levels are coded whatever the pattern says.
inline const int16_t* DequantIntra16x16Luma(const MbContext& context, MbResidualBuffer& buffer) {
  DequantInverseIntra16x16Luma(*context.coeffLevels, BlocksWithLevels(*context.nbCur),
                               PackedQp(context.typeInfo->QPY), buffer.luma);
  return buffer.luma;
}

inline const int16_t* DequantChromaMb(const MbContext& context, MbResidualBuffer& buffer) {
  const MbTypeInfo& type = *context.typeInfo;
  if (type.CodedBlockPatternChroma == kChromaNotCoded) return nullptr;
  const MbCoeffLevels& levels = *context.coeffLevels;
  DequantInverseChromaMb(levels.chromaDc, levels.chromaAc, type.CodedBlockPatternChroma,
                         GetChromaQpPacked(type.QPY, context.chroma_qp_index_offset),
                         buffer.chroma);
  return buffer.chroma;
}

}  // namespace jvt
