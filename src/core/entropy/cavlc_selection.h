// The choice of the coeff_token table from the counts of the neighbouring blocks (H.264 9.2.1).
#pragma once

#include <array>

#include "core/entropy/cavlc_codes.h"
#include "core/entropy/mb_syntax.h"
#include "core/mb_context.h"

namespace jvt {

// Stands in for the count of a block that is not available. It is above every sum of two real
// counts, so the sum alone tells whether to average.
inline constexpr int kAbsentCount = 64;

inline constexpr auto kCoeffTokenClassOfSum = [] {
  std::array<CoeffTokenClass, 2 * kAbsentCount + 1> classes{};
  for (int sum = 0; sum <= 2 * kAbsentCount; ++sum) {
    const int nc = sum < kAbsentCount ? (sum + 1) / 2 : sum % kAbsentCount;
    classes[sum] = static_cast<CoeffTokenClass>((nc >= 2) + (nc >= 4) + (nc >= 8));
  }
  return classes;
}();

// For a luma block in block order. The blocks before it have their counts in nbCur.
inline CoeffTokenClass GetLumaCoeffTokenTable(const MbContext& context, int block) {
  const auto count = [&](BlockNeighbour neighbour, const MbNeighbourInfo* outside) {
    const MbNeighbourInfo* mb = neighbour.inside ? context.nbCur : outside;
    return mb ? mb->totalCoeff[neighbour.block] : kAbsentCount;
  };
  const LeftAndTop& around = Luma4x4NeighbourTable[block];
  return kCoeffTokenClassOfSum[count(around.left, context.nbA) + count(around.top, context.nbB)];
}

// For an AC block of Cb (plane 0) or Cr (plane 1).
inline CoeffTokenClass GetChromaCoeffTokenTable(const MbContext& context, int plane, int block) {
  const auto count = [&](BlockNeighbour neighbour, const MbNeighbourInfo* outside) {
    const MbNeighbourInfo* mb = neighbour.inside ? context.nbCur : outside;
    return mb ? mb->totalCoeffChroma[plane][neighbour.block] : kAbsentCount;
  };
  return kCoeffTokenClassOfSum[count(ChromaBlockLeftNeighbour(block), context.nbA) +
                               count(ChromaBlockTopNeighbour(block), context.nbB)];
}

template <BlockCategory kCategory>
CoeffTokenClass GetCoeffTokenTable(const MbContext& context, ResidualBlock<kCategory> block) {
  if (kCategory == BlockCategory::kChromaDc) return CoeffTokenClass::kChromaDc;
  if (kCategory == BlockCategory::kChromaAc) {
    return GetChromaCoeffTokenTable(context, block.plane, block.index);
  }
  return GetLumaCoeffTokenTable(context, block.index);
}

}  // namespace jvt
