// Intra_4x4 luma prediction (H.264 8.3.1): which neighbours and modes a block has, reconstruction
// in place, and prediction with residual for the encoder's trials.
//
// No sample of a neighbour that is not available is read. A mode that needs one, which only a
// damaged stream asks for, is predicted as DC. The arrays of a block hold 16 entries in raster
// order and start on 16-byte boundaries; its samples in a picture may lie anywhere.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/mb_context.h"

namespace jvt {

enum Intra4x4Mode : uint8_t {
  kIntra4x4Vertical,
  kIntra4x4Horizontal,
  kIntra4x4Dc,
  kIntra4x4DiagonalDownLeft,
  kIntra4x4DiagonalDownRight,
  kIntra4x4VerticalRight,
  kIntra4x4HorizontalDown,
  kIntra4x4VerticalLeft,
  kIntra4x4HorizontalUp,
};
inline constexpr int kIntra4x4ModeCount = 9;

// The neighbours of one block whose samples it may use.
using Intra4x4EdgeFlags = IntraAvailability;

// The availability of macroblocks A, B, C and D as bits 3 to 0.
inline int GetIntra4x4NeighbourAvailability(const MbContext& context) {
  const IntraAvailability mbs = GetIntraNeighbourAvailability(context);
  return mbs.left << 3 | mbs.top << 2 | mbs.topRight << 1 | mbs.topLeft;
}

// By block, then by the result of GetIntra4x4NeighbourAvailability (H.264 6.4.11.4).
inline constexpr auto Intra4x4EdgeFlagTable = [] {
  std::array<std::array<Intra4x4EdgeFlags, 16>, kLumaBlocks> table{};
  for (int block = 0; block < kLumaBlocks; ++block) {
    for (int mbs = 0; mbs < 16; ++mbs) {
      const auto available = [&](int right, int down) -> bool {
        const int column = BlockColumn(block) + right, row = BlockRow(block) + down;
        if (row < 0) return mbs & (column < 0 ? 1 : column < 4 ? 4 : 2);
        if (column < 0) return mbs & 8;
        return column < 4 && BlockAt(column, row) < block;
      };
      table[block][mbs] = {.left = available(-1, 0),
                           .top = available(0, -1),
                           .topLeft = available(-1, -1),
                           .topRight = available(1, -1)};
    }
  }
  return table;
}();

// Bit m is set if mode m has the neighbours that it needs.
constexpr unsigned AvailableIntra4x4Modes(Intra4x4EdgeFlags flags) {
  constexpr unsigned kFromTop =
      1 << kIntra4x4Vertical | 1 << kIntra4x4DiagonalDownLeft | 1 << kIntra4x4VerticalLeft;
  constexpr unsigned kFromLeft = 1 << kIntra4x4Horizontal | 1 << kIntra4x4HorizontalUp;
  constexpr unsigned kFromBoth =
      1 << kIntra4x4DiagonalDownRight | 1 << kIntra4x4VerticalRight | 1 << kIntra4x4HorizontalDown;
  return 1 << kIntra4x4Dc | (flags.top ? kFromTop : 0) | (flags.left ? kFromLeft : 0) |
         (flags.top && flags.left && flags.topLeft ? kFromBoth : 0);
}

constexpr bool Intra4x4ModeAllowed(int mode, Intra4x4EdgeFlags flags) {
  return AvailableIntra4x4Modes(flags) >> mode & 1;
}

// predIntra4x4PredMode (H.264 8.3.1.1). The modes of the earlier blocks must be in `nbCur`.
inline int GetPredIntra4x4Mode(int block, const MbContext& context) {
  const LeftAndTop& beside = Luma4x4NeighbourTable[block];
  const MbNeighbourInfo* left = beside.left.inside ? context.nbCur : context.nbA;
  const MbNeighbourInfo* top = beside.top.inside ? context.nbCur : context.nbB;
  if (!left || !top) return kIntra4x4Dc;
  const int left_mode = left->intraPredModes[beside.left.block];
  const int top_mode = top->intraPredModes[beside.top.block];
  if (context.constrained_intra_pred_flag &&
      (left_mode == kIntraModeInter || top_mode == kIntraModeInter)) {
    return kIntra4x4Dc;
  }
  return std::min(left_mode & kIntraModeMask, top_mode & kIntraModeMask);
}

// Derives the modes from `predInfo` into `nbCur` and reconstructs the macroblock's luma in the
// picture. `residual` has rows of 16 entries, or is null if there is none.
void ReconIntra4x4Mb(const MbContext& context, const int16_t* residual);

// Predicts the block at `dst` from the samples round it and adds `residual`, which lies in a
// macroblock's: its rows are 16 entries apart.
void ReconIntra4x4Block(uint8_t* dst, int stride, const int16_t* residual, Intra4x4EdgeFlags flags,
                        int mode);

// Every row that one of the nine modes predicts for a block; intra_4x4_kernels.h has the layout.
struct alignas(16) Intra4x4RowPool {
  uint8_t bytes[112];
};

// What the trials of one block share.
struct alignas(16) Intra4x4EdgeSamples {
  Intra4x4RowPool pool;
  uint8_t source[16];  // The block's own samples.
};

// `block` lies in a buffer that holds its source samples and its reconstructed neighbours.
void GatherIntra4x4Neighbours(const uint8_t* block, int stride, Intra4x4EdgeFlags flags,
                              Intra4x4EdgeSamples& samples);

// Writes the prediction of an available mode, and the source less that prediction.
void PredictIntra4x4Block(const Intra4x4EdgeSamples& samples, uint8_t* prediction,
                          int16_t* residual, int mode);

// The encoder's reconstruction of a block in place: prediction plus residual of the trial that
// won, which is what predicting the block again from its neighbours would give.
void ReconIntra4x4BlockFwd(uint8_t* dst, int stride, const uint8_t* prediction,
                           const int16_t* residual);

}  // namespace jvt
