#include <algorithm>

#include "core/entropy/cabac_selection.h"
#include "decoder/entropy/residual_parser.h"

namespace jvt {
namespace {

// Everything is inlined into one routine, so that the engine stays in registers from the first
// block of a macroblock to the last.
class BlockReader {
 public:
  BlockReader(CabacDecoder& decoder, const MbContext& context)
      : decoder_(decoder), engine_(decoder.engine), flags_(context) {}
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;
  ~BlockReader() { decoder_.engine = engine_; }

  template <BlockCategory kCategory>
  [[gnu::always_inline]] int operator()(ResidualBlock<kCategory> block, int16_t* levels) {
    return CabacReadResidualBlock(block, levels);
  }

 private:
  [[gnu::always_inline]] bool Decode(size_t context) {
    return CabacDecodeDecision(engine_, decoder_.contexts[context]) != 0;
  }

  // residual_block_cabac. Returns the number of levels that are not zero.
  template <BlockCategory kCategory>
  [[gnu::always_inline]] int CabacReadResidualBlock(ResidualBlock<kCategory> block,
                                                    int16_t* levels) {
    constexpr BlockLayout kLayout = LayoutOf(kCategory);
    std::fill_n(levels, kLayout.lastPosition + 1, 0);
    if (!CabacReadCodedBlockFlag(block)) return 0;
    uint32_t positions[kBlockCoeffs];
    const int count = CabacReadSignificanceMap(kLayout, positions);
    CabacReadLevels(kLayout, positions, count, levels);
    return count;
  }

  // Also notes the flag, which the blocks right of and below this one select their models by.
  template <BlockCategory kCategory>
  [[gnu::always_inline]] bool CabacReadCodedBlockFlag(ResidualBlock<kCategory> block) {
    if (!Decode(flags_.Context(block))) return false;
    flags_.Set(block);
    return true;
  }

  // Lists the scan positions that have a level, and returns how many they are.
  [[gnu::always_inline]] int CabacReadSignificanceMap(const BlockLayout& layout,
                                                      uint32_t* positions) {
    int count = 0;
    for (int position = layout.firstPosition; position < layout.lastPosition; ++position) {
      if (!Decode(layout.significant + position)) continue;
      positions[count++] = position;
      if (Decode(layout.last + position)) return count;
    }
    positions[count++] = layout.lastPosition;
    return count;
  }

  [[gnu::always_inline]] void CabacReadLevels(const BlockLayout& layout, const uint32_t* positions,
                                              int count, int16_t* levels) {
    LevelContexts slots;
    do {
      int level;
      if (!Decode(layout.levelFirstBin + slots.FirstBin())) {
        level = CabacDecodeSign(engine_, 1);
        slots.NoteOne();
      } else {
        level = ReadLevelAboveOne(layout.levelLaterBins + slots.LaterBins());
        slots.NoteAboveOne();
      }
      levels[positions[--count]] = static_cast<int16_t>(level);
    } while (count > 0);
  }

  [[gnu::always_inline]] int ReadLevelAboveOne(int context) {
    int magnitude = 2;
    while (Decode(context)) {
      if (++magnitude <= kLevelPrefixLimit) continue;
      magnitude += CabacReadExpGolombBypass(engine_, 0);
      return CheckedInt16(decoder_, CabacDecodeSign(engine_, magnitude));
    }
    return CabacDecodeSign(engine_, magnitude);
  }

  CabacDecoder& decoder_;
  CabacEngine engine_;
  CodedBlockFlags flags_;
};

}  // namespace

void CabacReadMbResidual(CabacDecoder& decoder, MbContext& context) {
  ForEachResidualBlock(context, BlockReader(decoder, context));
}

}  // namespace jvt
