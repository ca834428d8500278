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
      const int later = layout.levelLaterBins + slots.LaterBins();
      if (bins.WriteTruncatedUnary(minus1 - 1, kLevelPrefixLimit - 1, [=](int) { return later; })) {
        bins.WriteExpGolombBypass(minus1 - kLevelPrefixLimit, 0);
      }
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
    if (!bins.Write(mask != 0, flags.Context(block))) return 0;
    flags.Set(block);
    CabacWriteSignificanceMap(bins, kLayout, mask);
    return CabacWriteLevels(bins, kLayout, mask, levels);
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
