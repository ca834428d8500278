// Writes the slice data below the macroblock loop, in either entropy mode (H.264 7.3.4, 7.3.5).
#pragma once

#include "core/mb_context.h"
#include "encoder/entropy/bit_writer.h"
#include "encoder/entropy/cabac_encoder.h"
#include "platform/result.h"

namespace jvt {

// Writes the macroblock_layer of a macroblock that is not skipped. It reads:
// - typeInfo: class and type, the sub-macroblock arrays, mb_qp_delta (-26 to 25) and the patterns,
//   which an Intra_16x16 type has to agree with;
// - predInfo: the intra modes as coded, or the records as SetMbPrediction lays them out, with their
//   reference indices and with the vector differences in place of the vectors;
// - coeffLevels: the blocks that the patterns name.
// It sets typeInfo's mb_type, and nbCur's counts of levels and CABAC part, whole: what an earlier
// trial left there does not matter. `residual_bits` receives what the residual alone took.
//
// With CABAC the bits go through `cabac` to the writer that it was started on; without, `cabac` is
// not touched. I_PCM, SI slices and types that the slice does not have give kUnsupported.
Result WriteMacroblock(MbContext& context, BitWriter& writer, CabacEncoder& cabac,
                       int& residual_bits);

// The two forms behind it, for a macroblock whose mb_type is set and whose nbCur is cleared. They
// return the bits of the residual.
int WriteMacroblockCavlc(MbContext& context, BitWriter& writer);
int WriteMacroblockCabac(MbContext& context, CabacEncoder& encoder);

// mb_skip_flag. A 1 also makes nbCur's counts and CABAC part those of a skipped macroblock.
void CabacWriteSkipFlag(CabacEncoder& encoder, MbContext& context, bool skipped);

// One block's prev_intra4x4_pred_mode_flag and, if that is not set, rem_intra4x4_pred_mode.
void CabacWriteIntraPredMode(CabacEncoder& encoder, bool predicted, int rem_mode);

inline void CabacWriteEndOfSlice(CabacEncoder& encoder, bool last) {
  CabacEncodeTerminate(encoder, last);
}

}  // namespace jvt
