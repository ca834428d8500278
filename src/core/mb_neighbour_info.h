// What a macroblock leaves behind for the macroblocks right of it and below it.
#pragma once

#include <array>
#include <cstdint>

#include "core/mb_types.h"
#include "core/motion_records.h"

namespace jvt {

// An intra mode byte is an Intra4x4PredMode or one of these. Both read as DC in their low bits.
inline constexpr uint8_t kIntraModeMask = 0x0F;
inline constexpr uint8_t kIntraModeNot4x4 = 0x12;  // Intra 16x16 or I_PCM.
inline constexpr uint8_t kIntraModeInter = 0x22;

// One bit for each block whose coded_block_flag is 1: the luma DC in bit 0, the luma blocks from
// bit 1 in raster order, the chroma DCs in bits 17 and 18, and the Cb and Cr AC blocks from bits 19
// and 23.
using MbCodedFlagWord = uint32_t;

// The syntax values by which CABAC selects contexts; kept only in slices that use it. What a
// macroblock does not code stays zero, which is also how the selection rules count it.
// core/entropy/cabac_selection.h reads and writes these.
struct alignas(16) CabacNeighbourInfo {
  bool mb_skip_flag = false;
  uint8_t mb_type = 0;  // As coded.
  uint8_t intra_chroma_pred_mode = 0;
  uint8_t CodedBlockPatternLuma = 0;
  uint8_t CodedBlockPatternChroma = 0;
  int8_t mb_qp_delta = 0;
  std::array<uint8_t, 2> refIdxAboveZero{};  // By list, one bit for each quadrant.
  MbCodedFlagWord codedBlockFlags = 0;
  // By list, for the four blocks along an edge: a byte each for |mvd| in x and in y, saturated.
  std::array<uint64_t, 2> absMvdRight{};
  std::array<uint64_t, 2> absMvdBottom{};
};

// The part of the record that every slice keeps.
struct alignas(16) MbNeighbourCommon {
  std::array<uint8_t, kLumaBlocks> intraPredModes;  // In block order.
  std::array<uint8_t, kLumaBlocks> totalCoeff;      // Non-zero levels of each luma block.
  std::array<std::array<uint8_t, kChromaBlocks>, 2> totalCoeffChroma;  // Of the Cb, Cr AC blocks.
  // A finished macroblock's records in the picture's pool (the default record if it is intra).
  // Not set in the current macroblock's record: see MbContext::motion.
  const MotionRecord* motion;
};

struct MbNeighbourInfo : MbNeighbourCommon {
  CabacNeighbourInfo cabac;
};

// Forgets the syntax values of the CABAC part, reference indices and vector differences among them.
inline void ClearMbNeighbourMotion(MbNeighbourInfo& info) { info.cabac = {}; }

// The record of an inter macroblock without coefficients: the state before anything is known.
inline void InitMbNeighbourInfo(bool cabac, MbNeighbourInfo& info) {
  info.intraPredModes.fill(kIntraModeInter);
  info.totalCoeff = {};
  info.totalCoeffChroma = {};
  if (cabac) ClearMbNeighbourMotion(info);
}

// Whether intra prediction may read the samples of a neighbour, which may be null.
inline bool AvailableForIntra(const MbNeighbourInfo* neighbour, bool constrained_intra_pred_flag) {
  return neighbour &&
         !(constrained_intra_pred_flag && neighbour->intraPredModes[0] == kIntraModeInter);
}

}  // namespace jvt
