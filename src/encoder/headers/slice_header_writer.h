// The writer of a slice's NAL header byte and slice header (H.264 7.3.3).
#pragma once

#include "core/parameter_sets.h"
#include "core/slice_header.h"
#include "encoder/entropy/bit_writer.h"
#include "platform/result.h"

namespace jvt {

// Leaves the writer where the slice data begins. kUnsupported, with nothing written, for what the
// encoder never produces: SP and SI slices, redundant pictures, order-count deltas, reordering and
// marking commands.
Result PushSliceHeader(const SliceHeader& header, const SeqParamSet& sps, const PicParamSet& pps,
                       BitWriter& writer);

}  // namespace jvt
