// Parsing of a sequence parameter set (H.264 7.3.2.1).
#pragma once

#include "core/bit_reader.h"
#include "core/parameter_sets.h"
#include "platform/result.h"

namespace jvt {

// Reads a whole SPS NAL unit, from its header byte on. kBadData, after a message, for a value out
// of range or a unit that ends early; kUnsupported, silently, for field coding and for the profiles
// with the extended syntax. After a failure `sps` holds what was read up to there.
Result PullParamSetSPS(BitReader& reader, SeqParamSet& sps);

// Whether an SPS of this profile carries chroma_format_idc, bit depths and scaling matrices.
bool HasExtendedSpsSyntax(int profile_idc);

}  // namespace jvt
