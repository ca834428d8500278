#include <cstdlib>

#include "core/entropy/cabac_selection.h"
#include "encoder/entropy/cabac_bin_writer.h"
#include "encoder/entropy/level_mask.h"
#include "encoder/entropy/residual_writer.h"

namespace jvt {
namespace {

// In these two, `mask` has a bit for each scan position that has a level, and is not empty.

[[gnu::always_inline]] inline void CabacWriteSignificanceMap(CabacBinWriter& bins,
                                                             const BlockLayout& layout,
                                                             uint32_t mask) {
  const int last = HighestBit(mask);
  for (int position = layout.firstPosition; position < last; ++position) {
    if (bins.Write(mask >> position & 1, layout.significant + position)) {
      bins.Write(false, layout.last + position);
    }
  }
  if (last == layout.lastPosition) return;
  bins.Write(true, layout.significant + last);
  bins.Write(true, layout.last + last);
}

// coeff_abs_level_minus1 after its first bin: the rest of the UEG0 prefix, and the suffix if the
// prefix is full. All the prefix's later bins share one model.
[[gnu::always_inline]] inline void CabacWriteLevelPrefix(CabacBinWriter& bins, int minus1,
                                                         size_t later) {
  if (bins.CabacWriteTruncatedUnary(minus1 - 1, kLevelPrefixLimit - 1,
                                    [=](int) { return later; })) {
    bins.CabacWriteExpGolombBypass(minus1 - kLevelPrefixLimit, 0);
  }
}

// Returns the number of levels.
[[gnu::always_inline]] inline int CabacWriteLevels(CabacBinWriter& bins, const BlockLayout& layout,
                                                   uint32_t mask, const int16_t* levels) {
  LevelContexts slots;
  int count = 0;
  for (; mask != 0; ++count) {
    const int position = HighestBit(mask);
    mask ^= 1u << position;
    const int level = levels[position];
    const int minus1 = std::abs(level) - 1;
    if (bins.Write(minus1 > 0, layout.levelFirstBin + slots.FirstBin())) {
      CabacWriteLevelPrefix(bins, minus1, layout.levelLaterBins + slots.LaterBins());
      slots.NoteAboveOne();
    } else {
      slots.NoteOne();
    }
    bins.WriteSign(level);
  }
  return count;
}

// Everything is inlined, so that the interval stays in registers from one block to the next.
struct BlockWriter {
  BlockWriter(CabacEncoder& encoder, const MbContext& context) : bins(encoder), flags(context) {}

  // residual_block_cabac. Returns the number of levels that are not zero.
  template <BlockCategory kCategory>
  [[gnu::always_inline]] int operator()(ResidualBlock<kCategory> block, const int16_t* levels) {
    constexpr BlockLayout kLayout = LayoutOf(kCategory);
    const uint32_t mask = NonZeroMask(block.CodedLevels(levels)) << kLayout.firstPosition;
    if (!CabacWriteCodedBlockFlag(block, mask != 0)) return 0;
    CabacWriteSignificanceMap(bins, kLayout, mask);
    return CabacWriteLevels(bins, kLayout, mask, levels);
  }

  // Returns the flag, and notes it for the blocks that take this one as a neighbour.
  template <BlockCategory kCategory>
  [[gnu::always_inline]] bool CabacWriteCodedBlockFlag(ResidualBlock<kCategory> block, bool coded) {
    if (!bins.Write(coded, flags.Context(block))) return false;
    flags.Set(block);
    return true;
  }

  CabacBinWriter bins;
  CodedBlockFlags flags;
};

}  // namespace

int WriteMbResidualCabac(CabacEncoder& encoder, MbContext& context) {
  const size_t start = CabacBitsWritten(encoder);
  ForEachResidualBlock(context, BlockWriter(encoder, context));
  return static_cast<int>(CabacBitsWritten(encoder) - start);
}

int WriteResidualBlockCabac(CabacEncoder& encoder, MbContext& context, int block,
                            std::span<const int16_t, kBlockCoeffs> levels) {
  const ResidualBlock<BlockCategory::kLuma4x4> place = {.index = block};
  BlockWriter writer(encoder, context);
  writer.flags.Clear(place);
  return writer(place, levels.data());
}

}  // namespace jvt
