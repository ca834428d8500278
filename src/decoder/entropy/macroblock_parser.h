// Parses the slice data below the macroblock loop, in either entropy mode (H.264 7.3.4, 7.3.5).
//
// A parsed macroblock is in the context's records:
// - typeInfo: the types, the coded block patterns and mb_qp_delta (0 where none is coded);
// - predInfo: the intra modes as coded, or the records with their reference indices, inferred ones
//   included, and with the vector differences in place of the vectors;
// - coeffLevels: every block that the patterns name, whole, and nothing else; or the PCM samples;
// - nbCur, which has to be freshly initialised: the counts of levels, the CABAC part and, for
//   I_PCM, the intra mode bytes.
//
// Every value is within its range, a reference index within num_ref_idx_active_minus1. A bad value,
// or data that ends within the macroblock, gives kBadData; the records then mean nothing.
#pragma once

#include <cstdint>

#include "core/bit_reader.h"
#include "core/mb_context.h"
#include "decoder/entropy/cabac_decoder.h"
#include "platform/result.h"

namespace jvt {

Result ParseMacroblockCavlc(BitReader& reader, MbContext& context);

// `reader` is the one with which the decoder was started; PCM samples come from it.
Result ParseMacroblockCabac(BitReader& reader, CabacDecoder& decoder, MbContext& context);

inline Result ParseMacroblock(BitReader& reader, CabacDecoder& decoder, MbContext& context) {
  return context.entropy_coding_mode_flag ? ParseMacroblockCabac(reader, decoder, context)
                                          : ParseMacroblockCavlc(reader, context);
}

// Not checked: the caller knows how many macroblocks are left.
inline uint32_t ReadMbSkipRun(BitReader& reader) { return reader.ReadUe(); }

// These two cannot fail; after a skipped macroblock, CabacDataRanOut tells whether it was there.
bool CabacReadSkipFlag(CabacDecoder& decoder, MbContext& context);
inline bool CabacReadEndOfSlice(CabacDecoder& decoder) {
  return CabacDecodeTerminate(decoder.engine);
}

}  // namespace jvt
