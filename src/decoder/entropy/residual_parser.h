// Parses the residual of a macroblock whose type and coded block patterns are known: the levels
// into coeffLevels, their counts into nbCur. No level lands outside its block.
#pragma once

#include "core/bit_reader.h"
#include "core/mb_context.h"
#include "decoder/entropy/cabac_decoder.h"

namespace jvt {

// H.264 9.2. A pattern that is no codeword, or a position outside the block, fails the reader.
void ReadMbResidualCavlc(BitReader& reader, MbContext& context);

// H.264 7.3.5.3.3. A level that does not fit 16 bits sets the decoder's badValue.
void CabacReadMbResidual(CabacDecoder& decoder, MbContext& context);

}  // namespace jvt
