// The macroblock loop of one slice (H.264 7.3.4).
#pragma once

#include "decoder/slice_job.h"
#include "platform/result.h"
#include "recon/deblock/loop_filter.h"

namespace jvt {

// Decodes the macroblocks of `job` into the frame of `context`, which has the slice's reference
// lists, and tells `loop_filter` about each. Sets the job's nextMb and, on success, its two
// reports.
//
// kBadData if a value is out of range or the data runs out: the macroblock in which that happens
// leaves no trace, and those before it stand. kBadData too if the data goes on where the next slice
// starts: the slice's whole range stands, but the slice is not whole. Allocates nothing.
Result DecodeSliceData(SliceDecodeJob& job, SliceDecoderContext& context,
                       LoopFilterContext& loop_filter);

}  // namespace jvt
