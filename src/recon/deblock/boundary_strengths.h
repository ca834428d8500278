// The boundary strength of every edge segment of a picture (H.264 8.7.2.1, frame macroblocks).
#pragma once

#include "core/motion_records.h"
#include "recon/deblock/loop_filter.h"

namespace jvt {

// Fill `context.bsMap` for the macroblock rows [first_row, end_row); both give the same map. They
// write nothing else, so disjoint bands may run at once.
//
// A macroblock is intra when it has the pool's default record. Motion is compared by picture id,
// which is 0 for a list that a block does not use: two slices may order their lists differently,
// and a P slice may border on a B slice that reaches the same picture through list 1.
void ComputeBoundaryStrengths(LoopFilterContext& context, const MotionRecordPool& motion_pool,
                              int first_row, int end_row);
void ComputeBoundaryStrengthsSSE2(LoopFilterContext& context, const MotionRecordPool& motion_pool,
                                  int first_row, int end_row);

}  // namespace jvt
