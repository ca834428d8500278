// The two analyses of a whole picture's motion, in 16x16 blocks on the first reference of each
// list. Each runs as two jobs, and does nothing without a reference. They match whole
// samples only, so they leave the references' half-sample caches unbuilt.
#pragma once

#include <array>
#include <cstdint>

#include "core/frame.h"
#include "encoder/motion/motion_field.h"
#include "platform/thread_pool.h"

namespace jvt {

// Fills `field` for `frame`. `range` is in whole samples; `lambda_mv` is a MotionLambda.
// `mv_range_max` is that of compParams, if the vectors are to keep to a level. The jobs
// `alongside` are run in any case, by the threads that the pass leaves idle.
void RunCoarseMotionPass(ThreadPool& pool, int range, const Frame* reference0,
                         const Frame* reference1, uint32_t lambda_mv, const Frame& frame,
                         MotionField& field, int mv_range_max = 0,
                         const ThreadJobs& alongside = {});

// Fills the frame's MbMotionResults, trying the further active references too. No vector component
// exceeds `range`.
void RunFrameMotionPass(ThreadPool& pool, int range, int qp, const std::array<RefList, 2>& lists,
                        std::array<int, 2> active_sizes, Frame& frame);

}  // namespace jvt
