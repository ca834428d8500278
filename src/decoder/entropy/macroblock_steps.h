// The steps of parsing a macroblock that are the same in both entropy modes.
#pragma once

#include "core/bit_reader.h"
#include "core/mb_context.h"

namespace jvt {

// Sets the type from a valid mb_type, and lays out the partitions that it implies.
inline void StartMacroblock(int mb_type, MbContext& context) {
  MbTypeInfo& type = *context.typeInfo;
  SplitMbType(context.sliceType, mb_type, type);
  type.mb_qp_delta = 0;
  SetMbPartitions(context.direct_8x8_inference_flag, type, *context.predInfo);
}

// Reads the 384 samples from the next byte boundary into coeffLevels, and makes nbCur that of an
// intra macroblock whose blocks are all full. Fails the reader if the samples are not there.
void ReadPcmSamples(BitReader& reader, MbContext& context);

}  // namespace jvt
