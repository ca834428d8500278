#include "recon/transform/inverse.h"

#include <array>
#include <bit>
#include <cstring>

#include "core/process_setup.h"
#include "platform/processor.h"
#include "recon/transform/inverse_kernels.h"

namespace jvt {
namespace {

constexpr unsigned kAllPairs = 0x5555;

// The bit of the first block of each pair that has a marked block.
constexpr unsigned CodedPairs(CodedBlockMask mask) {
  return (mask.blocks | mask.blocks >> 1) & kAllPairs;
}

// Two blocks that have only their DC: 4 rows of 8 entries, which take turns in runs of `kRun`.
template <int kRun>
void FillFlatPair(const int16_t* dc, int16_t* out) {
  int16_t row[8];
  for (int x = 0; x < 8; ++x) row[x] = dc[x / kRun % 2] >> kInverseShift;
  for (int y = 0; y < 4; ++y) std::memcpy(out + y * kMbSize, row, sizeof(row));
}

// Where each pair's area begins in a luma residual, by the pair's first block.
constexpr auto kPairOffsets = [] {
  std::array<uint8_t, kLumaBlocks> offsets{};
  for (int block = 0; block < kLumaBlocks; block += 2) offsets[block] = BlockOffset(block);
  return offsets;
}();

// Zeros the 4 rows of 8 entries of one block pair.
void ClearPair(int16_t* out) {
#pragma GCC unroll 4  // Four stores in a row: the loop around them costs more than they do.
  for (int y = 0; y < 4; ++y) std::memset(out + y * kMbSize, 0, 8 * sizeof(*out));
}

}  // namespace

void DequantInverseLumaBlocks(const MbCoeffLevels& levels, CodedBlockMask mask, PackedQp qp,
                              int16_t* residual) {
  const auto inverse_pair = UseSse2() ? DequantInversePairSSE2 : DequantInversePair;
  const LevelScales& scales = LevelScalesOf(qp);
  unsigned pairs = CodedPairs(mask);
  // Clearing the whole residual first costs more than clearing the pairs that have no levels: the
  // others are written whole.
  for (unsigned empty = ~pairs & kAllPairs; empty != 0; empty &= empty - 1) {
    ClearPair(residual + kPairOffsets[std::countr_zero(empty)]);
  }
  for (; pairs != 0; pairs &= pairs - 1) {
    const int block = std::countr_zero(pairs);
    inverse_pair(levels.luma[block], scales, residual + kPairOffsets[block]);
  }
}

void DequantInverseIntra16x16Luma(const MbCoeffLevels& levels, CodedBlockMask mask, PackedQp qp,
                                  int16_t* residual) {
  const bool sse2 = UseSse2();
  const LevelScales& scales = LevelScalesOf(qp);
  alignas(16) int16_t dc[kLumaBlocks];
  (sse2 ? InverseLumaDcHadamardSSE2 : InverseLumaDcHadamard)(levels.lumaDc, scales[0], dc);

  const auto inverse_pair = sse2 ? DequantInversePairWithDcSSE2 : DequantInversePairWithDc;
  const unsigned pairs = CodedPairs(mask);
  for (int block = 0; block < kLumaBlocks; block += 2) {
    int16_t* out = residual + BlockOffset(block);
    if (pairs >> block & 1) {
      inverse_pair(dc + block, levels.luma[block], scales, out);
    } else {
      FillFlatPair<4>(dc + block, out);
    }
  }
}

void DequantInverseChromaMb(const ChromaDcLevels& dc_levels, const ChromaAcLevels& ac_levels,
                            int pattern, PackedQp qpc, int16_t* residual) {
  if (pattern == kChromaNotCoded) {
    clearCoefficientBlocks(residual, 2 * kChromaBlocks);
    return;
  }
  const bool sse2 = UseSse2();
  const LevelScales& scales = LevelScalesOf(qpc);
  alignas(16) int16_t dc[2 * kChromaBlocks];
  (sse2 ? InverseChromaDcHadamardSSE2 : InverseChromaDcHadamard)(dc_levels[0], scales[0], dc);

  const auto inverse_pair = sse2 ? DequantInverseChromaAcPairSSE2 : DequantInverseChromaAcPair;
  for (int block = 0; block < kChromaBlocks; ++block) {
    int16_t* out = residual + ChromaBlockOffset(block);
    if (pattern == kChromaDcAndAc) {
      inverse_pair(dc + 2 * block, ac_levels[0][block], ac_levels[1][block], scales, out);
    } else {
      FillFlatPair<1>(dc + 2 * block, out);
    }
  }
}

}  // namespace jvt
