// The video usability information of an SPS (H.264 Annex E).
#pragma once

#include "core/bit_reader.h"
#include "core/parameter_sets.h"
#include "platform/result.h"

namespace jvt {

// Reads vui_parameters() into a zeroed record, with a notice for each part that the decoder does
// not act on. Fails, with kBadData, only for more than kMaxCpbCount schedules: no sample depends on
// the VUI, so one that is cut short does not cost the stream.
Result PullVuiParameters(BitReader& reader, VuiParameters& vui);

// Fills the VUI of an SPS that carries none, from its level and picture size. An unknown level is
// reported and taken as the highest. The presence flags stay clear.
void SetDefaultVuiParameters(SeqParamSet& sps);

}  // namespace jvt
