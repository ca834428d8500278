// What stands in for the macroblocks of a picture that no slice has supplied.
#pragma once

#include "core/frame.h"
#include "decoder/slice_plan.h"
#include "recon/deblock/loop_filter.h"

namespace jvt {

// Once the jobs of `plan` have run: copies the macroblocks that they left undecoded from `source`,
// or makes them grey if that is null, and returns their number. To later pictures and to the loop
// filter they are intra macroblocks of the last slice, at QP 0.
int ConcealUncoveredMbs(const SlicePlan& plan, const Frame* source, Frame& frame,
                        LoopFilterContext& loop_filter);

}  // namespace jvt
