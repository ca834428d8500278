// Parsing of a picture parameter set (H.264 7.3.2.2).
#pragma once

#include "core/bit_reader.h"
#include "core/parameter_sets.h"
#include "decoder/headers/parameter_set_table.h"
#include "platform/result.h"

namespace jvt {

// Reads a whole PPS NAL unit, from its header byte on; the High profiles' extension is ignored.
// kBadData after a message for a value out of range, and silently if `sets` lacks the SPS that it
// names; kUnsupported for slice groups. After a failure `pps` holds what was read up to there.
Result PullParamSetPPS(BitReader& reader, const ParameterSetTable& sets, PicParamSet& pps);

}  // namespace jvt
