// Parsing of a slice header (H.264 7.3.3).
#pragma once

#include "core/bit_reader.h"
#include "core/slice_header.h"
#include "decoder/headers/parameter_set_table.h"
#include "platform/result.h"

namespace jvt {

// Reads a slice NAL unit from its header byte to the first bit of slice_data().
//
// On success the slice is I, P or B, `sets` holds its PPS and SPS, and every value lies in the
// standard's range under them: first_mb_in_slice inside that SPS's picture, SliceQP from 0 to 51.
//
// kBadData after a message for a bad value or a header that ends early, and silently for a missing
// parameter set; kUnsupported for SP and SI slices and where redundant pictures are allowed. After
// a failure `header` holds what was read up to there.
Result PullSliceHeader(BitReader& reader, const ParameterSetTable& sets, SliceHeader& header);

}  // namespace jvt
