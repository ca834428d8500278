/*
 * Takes luma and chroma residuals through forward transform and quantiser and back, with scalar or
 * SSE2 kernels as UseSse2() tells. Where DC coefficients are coded on their own, they are taken
 * out before the rest is quantised. Luma levels are then lowered where the inverse transform could
 * overflow, and inter luma and chroma AC levels that are too cheap are dropped. The inverse comes
 * last and works from the levels that are left, so the reconstructed residual reflects those
 * changes.
 */
#include "recon/transform/residual_coding.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

#include "platform/processor.h"
#include "recon/transform/forward.h"
#include "recon/transform/inverse_kernels.h"
#include "recon/transform/level_limiter.h"

namespace jvt {
namespace {

// The least BlockCoeffCost totals that are worth coding.
constexpr int kMinQuadrantCost = 5;
constexpr int kMinLumaCost = 6;
constexpr int kMinChromaAcCost = 4;

struct alignas(16) LumaCoeffs {
  int16_t blocks[kLumaBlocks][kBlockCoeffs];
};

constexpr unsigned BitsOf(NonzeroPair nonzero) { return nonzero.a | nonzero.b << 1; }

// `bits` is a copy, so `visit` may clear bits of the mask it came from without upsetting the loop.
template <typename Visit>
void ForEachSetBit(unsigned bits, Visit visit) {
  for (; bits != 0; bits &= bits - 1) visit(std::countr_zero(bits));
}

bool HasLevels(std::span<const int16_t> levels) {
  int any = 0;
  for (const int16_t level : levels) any |= level;
  return any != 0;
}

// Of the four blocks of a quadrant or a chroma component; `nonzero` has a bit for each with levels.
int FourBlockCost(const int16_t (*blocks)[kBlockCoeffs], unsigned nonzero, int start) {
  const auto block_cost = UseSse2() ? BlockCoeffCostSSE2 : BlockCoeffCost;
  int cost = 0;
  ForEachSetBit(nonzero, [&](int block) { cost += block_cost(blocks[block], start); });
  return cost;
}

void ClearFourBlocks(int16_t (*blocks)[kBlockCoeffs]) {
  std::memset(blocks, 0, 4 * sizeof(*blocks));
}

void TransformLuma(const int16_t* residual, LumaCoeffs& coeffs) {
  const auto transform = UseSse2() ? ForwardTransformMbPairSSE2 : ForwardTransformMbPair;
  for (int block = 0; block < kLumaBlocks; block += 2) {
    transform(residual + BlockOffset(block), coeffs.blocks[block]);
  }
}

CodedBlockMask QuantizeLuma(const LumaCoeffs& coeffs, const QuantParams& params,
                            MbCoeffLevels& levels) {
  const auto quantize = UseSse2() ? QuantizeBlockPairSSE2 : QuantizeBlockPair;
  CodedBlockMask mask;
  for (int block = 0; block < kLumaBlocks; block += 2) {
    const NonzeroPair nonzero =
        quantize(coeffs.blocks[block], params, levels.luma[block], levels.luma[block + 1]);
    mask.blocks |= BitsOf(nonzero) << block;
  }
  return mask;
}

// Takes the (0,0) coefficients out of the blocks and makes levels of them.
void CodeLumaDc(LumaCoeffs& coeffs, const QuantParams& params, int16_t* dc_levels) {
  alignas(16) int16_t dc[kLumaBlocks], transformed[kLumaBlocks];
  // The DC array is in raster order, column n % 4 and row n / 4, and BlockAt finds the block
  // there. Leaving 0 behind makes the first level of each block 0, so `luma` then holds AC levels
  // alone.
  for (int n = 0; n < kLumaBlocks; ++n) {
    dc[n] = std::exchange(coeffs.blocks[BlockAt(n % 4, n / 4)][0], 0);
  }
  const bool sse2 = UseSse2();
  (sse2 ? ForwardLumaDcHadamardSSE2 : ForwardLumaDcHadamard)(dc, transformed);
  (sse2 ? QuantizeLumaDcSSE2 : QuantizeLumaDc)(transformed, params, dc_levels);
}

// The DC levels are already fixed, so only AC levels give way. The inverse DC transform supplies
// the (0,0) value that each block's AC levels have to fit around.
void ReduceOverflowingIntra16x16(PackedQp qp, MbCoeffLevels& levels, CodedBlockMask& mask) {
  alignas(16) int16_t dc[kLumaBlocks];
  const auto inverse_dc = UseSse2() ? InverseLumaDcHadamardSSE2 : InverseLumaDcHadamard;
  inverse_dc(levels.lumaDc, LevelScalesOf(qp)[0], dc);
  ForEachSetBit(mask.blocks, [&](int block) {
    ReduceOverflowingAcLevels(dc[block], qp, levels.luma[block]);
    // With a separate DC a block may lose its last AC level, and the mask has to follow because
    // the returned pattern depends on it.
    if (!HasLevels(levels.luma[block])) mask.blocks &= ~(1 << block);
  });
}

// Returns what the quadrant costs, 0 if it has been dropped.
int DiscardCheapLumaQuadrant(int quadrant, MbCoeffLevels& levels, CodedBlockMask& mask) {
  const unsigned nonzero = mask.blocks >> (4 * quadrant) & 0xF;
  if (nonzero == 0) return 0;
  const int cost = FourBlockCost(&levels.luma[4 * quadrant], nonzero, 0);
  if (cost >= kMinQuadrantCost) return cost;
  ClearFourBlocks(&levels.luma[4 * quadrant]);
  mask.blocks &= ~CodedBlockMask::Quadrant(quadrant);
  return 0;
}

int DecideLumaCodedPattern(MbCoeffLevels& levels, CodedBlockMask& mask) {
  int pattern = 0;
  int total = 0;
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const int cost = DiscardCheapLumaQuadrant(quadrant, levels, mask);
    // A kept quadrant costs at least 5, so a cost of 0 means that it was empty or has been
    // dropped.
    if (cost > 0) pattern |= 1 << quadrant;
    total += cost;
  }
  // A single quadrant that costs exactly 5 passes its own test but falls here, since 5 is less
  // than 6. Clearing the mask is enough: the levels stay in place and no longer count.
  if (total >= kMinLumaCost) return pattern;
  mask = {};
  return 0;
}

// Cb and Cr alternate within each block.
struct alignas(16) ChromaCoeffs {
  int16_t blocks[kChromaBlocks][2 * kBlockCoeffs];
};

// Takes the (0,0) coefficients out of the blocks and makes levels of them. True if any is not 0.
bool CodeChromaDc(ChromaCoeffs& coeffs, const QuantParams& params, ChromaCodingRecord& record) {
  alignas(16) int16_t dc[2 * kChromaBlocks], transformed[2 * kChromaBlocks];
  // Entry 5 is Cr of block 2. Zeroing the source leaves CodeChromaAc with AC coefficients alone.
  for (int n = 0; n < 2 * kChromaBlocks; ++n) dc[n] = std::exchange(coeffs.blocks[n / 2][n % 2], 0);
  const bool sse2 = UseSse2();
  (sse2 ? ForwardChromaDcHadamardSSE2 : ForwardChromaDcHadamard)(dc, transformed);
  (sse2 ? QuantizeChromaDcSSE2 : QuantizeChromaDc)(transformed, params, dc);
  std::memcpy(record.dcLevels, dc, sizeof(dc));
  return HasLevels(dc);
}

// Drops the AC levels of one component if they cost too little. True if any is left.
bool DiscardCheapChromaAc(int16_t (*blocks)[kBlockCoeffs], unsigned nonzero) {
  if (nonzero == 0) return false;
  // Counting starts at entry 1, as the DC has its own levels. One block with a lone 1 right there
  // costs 3 and is dropped; two of them cost 6 and stay.
  if (FourBlockCost(blocks, nonzero, 1) >= kMinChromaAcCost) return true;
  ClearFourBlocks(blocks);
  return false;
}

// True if either component keeps a level.
bool CodeChromaAc(const ChromaCoeffs& coeffs, const ChromaQuantParams& params,
                  ChromaAcLevels& levels) {
  const auto quantize = UseSse2() ? QuantizeChromaPairSSE2 : QuantizeChromaPair;
  unsigned cb_blocks = 0, cr_blocks = 0;
  for (int block = 0; block < kChromaBlocks; ++block) {
    const NonzeroPair nonzero =
        quantize(coeffs.blocks[block], params, levels[0][block], levels[1][block]);
    cb_blocks |= nonzero.a << block;
    cr_blocks |= nonzero.b << block;
  }
  // Both calls come before the `||`, whose short circuit would otherwise leave cheap Cr levels in
  // place whenever Cb is kept.
  const bool cb_kept = DiscardCheapChromaAc(levels[0], cb_blocks);
  const bool cr_kept = DiscardCheapChromaAc(levels[1], cr_blocks);
  return cb_kept || cr_kept;
}

// The levels and the reconstructed residual of the record's chroma. Returns the chroma pattern.
int EncodeChromaBlocks(ChromaCodingRecord& record) {
  const auto params = QuantSetupChroma(record.qpc, record.sliceType);
  const auto transform = UseSse2() ? ForwardTransformChromaSSE2 : ForwardTransformChroma;
  ChromaCoeffs coeffs;
  for (int block = 0; block < kChromaBlocks; ++block) {
    transform(record.residual + ChromaBlockOffset(block), coeffs.blocks[block]);
  }
  // This has to come before CodeChromaAc, because it empties the (0,0) entries.
  const bool dc_coded = CodeChromaDc(coeffs, params.dc, record);
  const bool ac_coded = CodeChromaAc(coeffs, params.ac, record.acLevels);
  // AC levels force the larger pattern even if the DC levels are all 0.
  const int pattern = ac_coded ? kChromaDcAndAc : dc_coded ? kChromaDcOnly : kChromaNotCoded;
  DequantInverseChromaMb(record.dcLevels, record.acLevels, pattern, record.qpc,
                         record.reconResidual);
  return pattern;
}

}  // namespace

NonzeroPair EncodeLumaBlockPair(const int16_t* residual_a, const int16_t* residual_b, PackedQp qp,
                                SliceType slice_type, int16_t* recon_a, int16_t* recon_b,
                                int16_t* levels_a, int16_t* levels_b) {
  const bool sse2 = UseSse2();
  const auto transform = sse2 ? ForwardTransformBlockPairSSE2 : ForwardTransformBlockPair;
  const auto quantize = sse2 ? QuantizeBlockPairSSE2 : QuantizeBlockPair;
  const auto inverse = sse2 ? DequantInverseBlockPairSSE2 : DequantInverseBlockPair;

  alignas(16) int16_t coeffs[2 * kBlockCoeffs];
  transform(residual_a, residual_b, coeffs);
  const NonzeroPair nonzero = quantize(coeffs, QuantSetupLuma(qp, slice_type), levels_a, levels_b);
  // With both blocks empty the inverse is skipped and zeros are written directly; with one empty,
  // both still go through it.
  if (BitsOf(nonzero) == 0) {
    ClearCoefficientBlocks(recon_a, 1);
    ClearCoefficientBlocks(recon_b, 1);
    return nonzero;
  }
  if (InverseMayOverflow(qp)) {
    // A lone level always fits, so no block is emptied.
    ReduceOverflowingLevels(qp, levels_a);
    // If A and B are the same arrays, this finds a block that fits already and changes nothing.
    ReduceOverflowingLevels(qp, levels_b);
  }
  inverse(levels_a, levels_b, LevelScalesOf(qp), recon_a, recon_b);
  return nonzero;
}

int EncodeIntra16x16Luma(const int16_t* residual, PackedQp qp, int16_t* recon,
                         MbCoeffLevels& levels) {
  const auto params = QuantSetupIntra16x16(qp);
  LumaCoeffs coeffs;
  TransformLuma(residual, coeffs);
  // Has to precede QuantizeLuma, which would otherwise put the DC coefficients among the AC
  // levels, and the overflow step, which needs the finished DC levels.
  CodeLumaDc(coeffs, params.dc, levels.lumaDc);
  CodedBlockMask mask = QuantizeLuma(coeffs, params.ac, levels);
  if (InverseMayOverflow(qp)) ReduceOverflowingIntra16x16(qp, levels, mask);
  DequantInverseIntra16x16Luma(levels, mask, qp, recon);
  return mask.blocks != 0 ? kAllQuadrants : 0;
}

int EncodeLumaMb(const int16_t* residual, PackedQp qp, int16_t* recon, MbCoeffLevels& levels) {
  LumaCoeffs coeffs;
  TransformLuma(residual, coeffs);
  CodedBlockMask mask = QuantizeLuma(coeffs, QuantSetupLumaInter(qp), levels);
  if (InverseMayOverflow(qp)) {
    // Lowering comes before the cost decision, so the cost is that of the final levels. The mask
    // stays right because a lone level fits and no block is emptied.
    ForEachSetBit(mask.blocks, [&](int block) { ReduceOverflowingLevels(qp, levels.luma[block]); });
  }
  const int pattern = DecideLumaCodedPattern(levels, mask);
  DequantInverseLumaBlocks(levels, mask, qp, recon);
  return pattern;
}

void EncodeChromaMb(ChromaCodingRecord& record) {
  record.codedPattern = EncodeChromaBlocks(record);
}

// Copies without looking at the pattern. That works because dropped chroma levels were set to 0,
// not just masked out as DecideLumaCodedPattern may do.
void StoreChromaLevels(const ChromaCodingRecord& record, MbCoeffLevels& levels) {
  std::memcpy(levels.chromaAc, record.acLevels, sizeof(levels.chromaAc));
  std::memcpy(levels.chromaDc, record.dcLevels, sizeof(levels.chromaDc));
}

}  // namespace jvt
