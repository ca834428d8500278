// Writers of the parameter sets and the buffering-period SEI. Each writes a whole NAL unit, header
// byte to trailing bits, without emulation prevention. kUnsupported means that the record asks for
// something that the encoder never produces; the unit is then incomplete.
#pragma once

#include "core/nal_units.h"
#include "core/parameter_sets.h"
#include "encoder/entropy/bit_writer.h"
#include "platform/result.h"

namespace jvt {

// nal_ref_idc is 1 for everything that later pictures depend on.
void PushNalHeader(NalUnitType type, bool is_reference, BitWriter& writer);

Result PushParamSetSPS(const SeqParamSet& sps, BitWriter& writer);
Result PushParamSetPPS(const PicParamSet& pps, BitWriter& writer);

// One message for the one coded picture buffer that `hrd` describes.
void Push_SEI_BufferingPeriod(const SeiBufferingPeriod& sei, const HrdParameters& hrd,
                              BitWriter& writer);

}  // namespace jvt
