// The CABAC context models of a slice, numbered alike in the decoder and the encoder.
#pragma once

#include <array>
#include <cstdint>

#include "core/entropy/cabac_states.h"
#include "core/slice_type.h"

namespace jvt {

// The models are grouped by syntax element, in rows of equal length, so the numbers are not the
// standard's ctxIdx. Slots that no bin uses are spare.
inline constexpr int kCabacContextCount = 701;
using CabacContextTable = std::array<CabacContext, kCabacContextCount>;

// The first model of each use. A count says how many follow one another; ctxIdxInc picks one.
namespace context {

inline constexpr int kMbTypeI = 0;      // 3: bin 0.
inline constexpr int kMbTypeITail = 4;  // 5: luma pattern, chroma pattern (2), mode (2).
inline constexpr int kSkipP = 11;       // 3.
inline constexpr int kMbTypeP = 15;     // 4: bins 0 and 1, bin 2 after a 0 and after a 1.
// 3: luma pattern, chroma pattern and mode of an Intra_16x16 type in a P or a B slice. The standard
// has a set for each, but with the same initial values, and a slice uses only one of them.
inline constexpr int kIntraSuffix = 19;
inline constexpr int kMbTypeB = 22;      // 3: bin 0.
inline constexpr int kMbTypeBTail = 26;  // 3: bin 1, bin 2 after a 1, all other bins.
inline constexpr int kSkipB = 29;        // 3.

inline constexpr int kSubMbTypeP = 34;      // Bin 0.
inline constexpr int kSubMbTypePTail = 36;  // 2: bins 1 and 2.
inline constexpr int kSubMbTypeB = 42;      // 4: bins 0 and 1, bin 2 after a 1, all other bins.

inline constexpr int kMvd = 51;       // Bin 0, at +0, +2 and +3.
inline constexpr int kMvdTail = 61;   // 4: bins 1, 2, 3 and the later ones.
inline constexpr int kMvdStride = 5;  // From the horizontal to the vertical component.

inline constexpr int kRefIdx = 71;       // 4: bin 0.
inline constexpr int kRefIdxTail = 75;   // 2: bin 1 and the later ones.
inline constexpr int kQpDelta = 83;      // 2: bin 0.
inline constexpr int kQpDeltaTail = 85;  // 2: bin 1 and the later ones.
inline constexpr int kFieldFlag = 87;    // 3.

inline constexpr int kPrevIntraMode = 91;
inline constexpr int kRemIntraMode = 92;
inline constexpr int kChromaMode = 93;  // 3: bin 0.
inline constexpr int kChromaModeTail = 96;

inline constexpr int kLumaPattern = 97;       // 4.
inline constexpr int kChromaPattern = 101;    // 4: any chroma level.
inline constexpr int kChromaAcPattern = 105;  // 4: chroma AC levels.

// The residual groups have eight rows each; a block's category picks the row.
inline constexpr int kCodedBlockFlag = 109;    // Rows of 4.
inline constexpr int kSignificant = 141;       // Rows of 15, by scan position.
inline constexpr int kLast = 261;              // Likewise.
inline constexpr int kLevelFirstBin = 381;     // Rows of 5.
inline constexpr int kLevelLaterBins = 421;    // Likewise.
inline constexpr int kFieldSignificant = 461;  // Rows of 15.
inline constexpr int kFieldLast = 581;         // Likewise.

}  // namespace context

// The kinds of residual block. The value is the row in the significance groups; rows 2 to 4 are
// laid out for blocks of 64 and 32 coefficients, which the codec does not have.
enum class BlockCategory : uint8_t {
  kLumaDc = 0,
  kLumaAc = 1,
  kLuma4x4 = 5,
  kChromaDc = 6,
  kChromaAc = 7,
};

// The scan positions that a category codes, and the first model of each of its rows.
struct BlockLayout {
  int firstPosition;
  int lastPosition;
  int codedBlockFlag;
  int significant;
  int last;
  int levelFirstBin;
  int levelLaterBins;

  constexpr int maxNumCoeff() const { return lastPosition - firstPosition + 1; }
};

constexpr BlockLayout LayoutOf(BlockCategory category) {
  const int map_row = static_cast<int>(category);
  // In the other groups the two 32-coefficient categories share a row.
  const int row = category >= BlockCategory::kLuma4x4 ? map_row - 1 : map_row;
  const bool ac = category == BlockCategory::kLumaAc || category == BlockCategory::kChromaAc;
  return {.firstPosition = ac ? 1 : 0,
          .lastPosition = category == BlockCategory::kChromaDc ? 3 : 15,
          .codedBlockFlag = context::kCodedBlockFlag + 4 * row,
          .significant = context::kSignificant + 15 * map_row,
          .last = context::kLast + 15 * map_row,
          .levelFirstBin = context::kLevelFirstBin + 5 * row,
          .levelLaterBins = context::kLevelLaterBins + 5 * row};
}

// Puts every model in its state for the start of a slice (H.264 9.3.1.1). cabac_init_idc is 0 to 2,
// and has no effect in I slices.
void CabacInitContexts(CabacContextTable& table, SliceType slice_type, int cabac_init_idc,
                       int slice_qp);

}  // namespace jvt
