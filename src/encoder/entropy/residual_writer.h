// Writes the levels of a macroblock or of a single block, and estimates what a block would cost.
// A span of levels is in scan order and has maxNumCoeff entries: 16, 15 (an AC block, from scan
// position 1 on) or 4 (chroma DC).
#pragma once

#include <cstdint>
#include <span>

#include "core/entropy/cavlc_selection.h"
#include "core/mb_context.h"
#include "encoder/entropy/bit_writer.h"
#include "encoder/entropy/cabac_encoder.h"

namespace jvt {

// The blocks that the patterns name; their counts of levels go into nbCur. Both return the bits.
int WriteMbResidualCavlc(BitWriter& writer, MbContext& context);
int WriteMbResidualCabac(CabacEncoder& encoder, MbContext& context);

// Returns TotalCoeff. The quantiser keeps CAVLC levels within what the long escape can carry.
int WriteResidualBlockCavlc(BitWriter& writer, CoeffTokenClass table,
                            std::span<const int16_t> levels);

// One luma 4x4 block (in block order) of the context's macroblock, for trials. Returns the number
// of levels that are not zero, and sets or clears the block's bit in nbCur's codedBlockFlags.
int WriteResidualBlockCabac(CabacEncoder& encoder, MbContext& context, int block,
                            std::span<const int16_t, kBlockCoeffs> levels);

// The CAVLC bits of a block whose neighbours are empty, whatever the slice's entropy mode.
int EstimateBlockBitsCavlc(std::span<const int16_t> levels);

// The estimate for a block without levels, and the least for any.
inline constexpr uint32_t kEmptyBlockBits = 1;

}  // namespace jvt
