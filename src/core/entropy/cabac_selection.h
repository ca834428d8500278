// The choice of context models from what was coded around a macroblock (H.264 9.3.3.1), and the
// upkeep of the CabacNeighbourInfo that it rests on.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "core/entropy/cabac_contexts.h"
#include "core/entropy/mb_syntax.h"
#include "core/mb_context.h"

namespace jvt {

// Gives condTermFlag 0 under every rule but that of coded_block_flag.
inline constexpr CabacNeighbourInfo kAbsentCabacNeighbour = {.mb_skip_flag = true,
                                                             .CodedBlockPatternLuma = 15};

struct CabacNeighbourSet {
  explicit CabacNeighbourSet(const MbContext& mb)
      : left(mb.nbA ? mb.nbA->cabac : kAbsentCabacNeighbour),
        top(mb.nbB ? mb.nbB->cabac : kAbsentCabacNeighbour),
        current(mb.nbCur->cabac) {}

  const CabacNeighbourInfo& left;
  const CabacNeighbourInfo& top;
  CabacNeighbourInfo& current;
};

// An I_PCM macroblock counts as one in which every block has levels.
inline void SetPcmCabacInfo(CabacNeighbourInfo& info) {
  info.CodedBlockPatternLuma = 15;
  info.CodedBlockPatternChroma = kChromaPatternAc;
  info.codedBlockFlags = UINT32_MAX;
}

inline void SetCabacPatterns(const MbTypeInfo& type, CabacNeighbourInfo& info) {
  info.CodedBlockPatternLuma = type.CodedBlockPatternLuma;
  info.CodedBlockPatternChroma = type.CodedBlockPatternChroma;
}

// The functions named ...Context give the number of the model for an element's first bin.

inline int SkipFlagContext(const CabacNeighbourSet& around, SliceType slice_type) {
  return (slice_type == SliceType::kB ? context::kSkipB : context::kSkipP) +
         !around.left.mb_skip_flag + !around.top.mb_skip_flag;
}

// For I and B slices. The types that do not count are I_NxN in the one, and B_Direct_16x16 and
// B_Skip in the other: all of them leave mb_type 0.
inline int MbTypeContext(const CabacNeighbourSet& around, SliceType slice_type) {
  return (slice_type == SliceType::kB ? context::kMbTypeB : context::kMbTypeI) +
         (around.left.mb_type != 0) + (around.top.mb_type != 0);
}

// For the first bin behind the prefix that announces an intra type in a P or a B slice.
constexpr int IntraSuffixContext(SliceType slice_type) {
  return slice_type == SliceType::kB ? context::kMbTypeBTail + 2 : context::kMbTypeP + 3;
}

// The models for the bins of an Intra_16x16 type that follow the terminating bin.
struct Intra16x16TypeContexts {
  int lumaPattern;
  int chromaPattern;
  int chromaAcPattern;
  int modeHigh;
  int modeLow;
};

constexpr Intra16x16TypeContexts Intra16x16TypeContextsOf(SliceType slice_type) {
  constexpr int kOwn = context::kMbTypeITail, kSuffix = context::kIntraSuffix;
  if (IsIntraSlice(slice_type)) return {kOwn, kOwn + 1, kOwn + 2, kOwn + 3, kOwn + 4};
  return {kSuffix, kSuffix + 1, kSuffix + 1, kSuffix + 2, kSuffix + 2};
}

inline int ChromaModeContext(const CabacNeighbourSet& around) {
  return context::kChromaMode + (around.left.intra_chroma_pred_mode != 0) +
         (around.top.intra_chroma_pred_mode != 0);
}

// Of masks with a bit for each quadrant: the bit left of `quadrant` plus twice the bit above it.
constexpr int QuadrantBitsAround(int quadrant, int current, int left, int top) {
  return ((quadrant & 1 ? current : left) >> (quadrant ^ 1) & 1) +
         2 * ((quadrant & 2 ? current : top) >> (quadrant ^ 2) & 1);
}

// `pattern` has the bits of the quadrants before this one.
inline int LumaPatternContext(const CabacNeighbourSet& around, int pattern, int quadrant) {
  return context::kLumaPattern + 3 -
         QuadrantBitsAround(quadrant, pattern, around.left.CodedBlockPatternLuma,
                            around.top.CodedBlockPatternLuma);
}

// For the bin that tells whether the chroma pattern is above `bin`, 0 or 1.
inline int ChromaPatternContext(const CabacNeighbourSet& around, int bin) {
  return (bin == 0 ? context::kChromaPattern : context::kChromaAcPattern) +
         (around.left.CodedBlockPatternChroma > bin) +
         2 * (around.top.CodedBlockPatternChroma > bin);
}

inline int QpDeltaContext(const MbContext& mb) {
  return context::kQpDelta + (mb.nbPrev && mb.nbPrev->cabac.mb_qp_delta != 0);
}

constexpr int QuadrantOf(PartitionRect rect) { return rect.x / 8 + 2 * (rect.y / 8); }

inline int RefIdxContext(const CabacNeighbourSet& around, int list, PartitionRect rect) {
  return context::kRefIdx +
         QuadrantBitsAround(QuadrantOf(rect), around.current.refIdxAboveZero[list],
                            around.left.refIdxAboveZero[list], around.top.refIdxAboveZero[list]);
}

inline void NoteRefIdxAboveZero(CabacNeighbourInfo& info, int list, PartitionRect rect) {
  const int columns = rect.width > 8 ? 0b11 : 0b01;
  const int rows = rect.height > 8 ? 0b101 : 0b001;
  info.refIdxAboveZero[list] |= columns * rows << QuadrantOf(rect);
}

// The prefix of an mvd has at most this many ones; an Exp-Golomb suffix of this order follows.
inline constexpr int kMvdPrefixLimit = 9;
inline constexpr int kMvdSuffixOrder = 3;

// The model for bin 1 or a later one of an mvd prefix.
constexpr int MvdTailContext(int component, int bin) {
  return context::kMvdTail + context::kMvdStride * component + std::min(bin - 1, 3);
}

// In coding order, the block left of a partition is the one last coded in its row, and the block
// above it the one last coded in its column. So it is enough to keep a value for each row and
// column: they start as the neighbours' edges and end as the macroblock's own. Every partition
// has to be noted, with a zero difference if it codes none.
class MvdNeighbours {
 public:
  explicit MvdNeighbours(const CabacNeighbourSet& around) : info_(around.current) {
    info_.absMvdRight = around.left.absMvdRight;
    info_.absMvdBottom = around.top.absMvdBottom;
  }

  // For the first bins of the horizontal and the vertical component.
  std::array<int, 2> Contexts(int list, PartitionRect rect) const {
    const uint64_t sums = (info_.absMvdRight[list] >> kBitsPerSample * rect.y) +
                          (info_.absMvdBottom[list] >> kBitsPerSample * rect.x);
    const auto slot = [](uint8_t sum) { return 2 * (sum > 2) + (sum > 32); };
    return {context::kMvd + slot(sums), context::kMvd + context::kMvdStride + slot(sums >> 8)};
  }

  void Note(int list, PartitionRect rect, MotionVector mvd) {
    const uint64_t both = Saturated(mvd.x) | Saturated(mvd.y) << 8;
    const uint64_t lanes = both * 0x0001'0001'0001'0001;
    Replace(info_.absMvdRight[list], lanes, rect.y, rect.height);
    Replace(info_.absMvdBottom[list], lanes, rect.x, rect.width);
  }

 private:
  static constexpr int kBitsPerSample = 4;  // Sixteen bits for each block of four samples.

  // Above the last threshold, and small enough that a sum stays within its byte.
  static uint64_t Saturated(int difference) { return std::min(std::abs(difference), 64); }

  static void Replace(uint64_t& edge, uint64_t lanes, int first, int samples) {
    const uint64_t mask = UINT64_MAX >> (64 - kBitsPerSample * samples) << kBitsPerSample * first;
    edge ^= (edge ^ lanes) & mask;
  }

  CabacNeighbourInfo& info_;
};

// The coded_block_flags of a macroblock as they are coded, in its MbCodedFlagWord. Two more words
// hold, at each block's bit, the flag of the block left of it and of the block above it.
class CodedBlockFlags {
 public:
  explicit CodedBlockFlags(const MbContext& mb) : word_(mb.nbCur->cabac.codedBlockFlags) {
    const uint32_t absent = IsIntra(mb.typeInfo->mbClass) ? UINT32_MAX : 0;
    const MbCodedFlagWord left = mb.nbA ? mb.nbA->cabac.codedBlockFlags : absent;
    const MbCodedFlagWord top = mb.nbB ? mb.nbB->cabac.codedBlockFlags : absent;
    left_ = (left & kDc) | (left >> 3 & kLumaColumn0) | (left >> 1 & kChromaColumn0);
    top_ = (top & kDc) | (top >> 12 & kLumaRow0) | (top >> 2 & kChromaRow0);
    Spread(word_);
  }

  template <BlockCategory kCategory>
  int Context(ResidualBlock<kCategory> block) const {
    const int bit = BitOf(block);
    return block.kLayout.codedBlockFlag + (left_ >> bit & 1) + 2 * (top_ >> bit & 1);
  }

  template <BlockCategory kCategory>
  void Set(ResidualBlock<kCategory> block) {
    const uint32_t flag = 1u << BitOf(block);
    word_ |= flag;
    Spread(flag);
  }

  // For a block that is coded again. The blocks after it must not be coded with this object.
  template <BlockCategory kCategory>
  void Clear(ResidualBlock<kCategory> block) {
    word_ &= ~(1u << BitOf(block));
  }

 private:
  static constexpr int kLumaBit = 1, kChromaDcBit = 17, kChromaAcBit = 19;
  static constexpr uint32_t kDc = 1 | 0b11 << kChromaDcBit;
  static constexpr uint32_t kLuma = 0xFFFF << kLumaBit, kChroma = 0xFF << kChromaAcBit;
  static constexpr uint32_t kLumaColumn0 = 0x1111 << kLumaBit, kLumaRow0 = 0x000F << kLumaBit;
  static constexpr uint32_t kChromaColumn0 = 0x55 << kChromaAcBit;
  static constexpr uint32_t kChromaRow0 = 0x33 << kChromaAcBit;

  template <BlockCategory kCategory>
  static int BitOf(ResidualBlock<kCategory> block) {
    if (kCategory == BlockCategory::kLumaDc) return 0;
    if (kCategory == BlockCategory::kChromaDc) return kChromaDcBit + block.plane;
    if (kCategory == BlockCategory::kChromaAc) return kChromaAcBit + 4 * block.plane + block.index;
    return kLumaBit + 4 * BlockRow(block.index) + BlockColumn(block.index);
  }

  // Shows flags of this macroblock to the blocks right of them and below them.
  void Spread(uint32_t flags) {
    left_ |= flags << 1 & ((kLuma & ~kLumaColumn0) | (kChroma & ~kChromaColumn0));
    top_ |= (flags << 4 & kLuma & ~kLumaRow0) | (flags << 2 & kChroma & ~kChromaRow0);
  }

  MbCodedFlagWord& word_;
  MbCodedFlagWord left_;
  MbCodedFlagWord top_;
};

// The prefix of coeff_abs_level_minus1 has at most this many ones.
inline constexpr int kLevelPrefixLimit = 14;

// Follows the levels of one block and gives the slots in its two level rows.
class LevelContexts {
 public:
  int FirstBin() const { return first_bin_; }
  int LaterBins() const { return later_bins_; }

  void NoteOne() { first_bin_ = kFirstBinAfterOne[first_bin_]; }
  void NoteAboveOne() {
    first_bin_ = 0;
    later_bins_ = std::min(later_bins_ + 1, 4);
  }

 private:
  static constexpr uint8_t kFirstBinAfterOne[5] = {0, 2, 3, 4, 4};

  int first_bin_ = 1;
  int later_bins_ = 0;
};

}  // namespace jvt
