// What the look-ahead measures of source pictures: texture, masking and scene changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/frame.h"
#include "encoder/precomp_analysis.h"
#include "platform/thread_pool.h"

namespace jvt {

// Fills in everything up to the spatial masking value, from the whole padded luma plane.
void ActivityPass(ThreadPool& pool, const PictureBuffer& picture, PrecompAnalysis& analysis);

// Fills in the motion masking value and the masking strength. The spans hold the mean motion costs
// of the frames on either side, nearest first; `older` starts with the frame's own.
void ComputeMaskingStrength(std::span<const uint32_t> older, std::span<const uint32_t> newer,
                            PrecompAnalysis& analysis);

// Whether predicting a picture costs over twice what its own texture does.
constexpr bool SceneChangeByCost(uint32_t mean_motion_cost, uint32_t mean_activity) {
  return 2 * (uint64_t{mean_activity} + 1) < uint64_t{mean_motion_cost} + 1;
}

// The magnitude of the normalised cross-correlation of two runs of samples, which start on 16-byte
// boundaries. It is not finite if either is flat.
float ComputeBlockCorrelation(const uint8_t* a, const uint8_t* b, size_t count);

// Sets the frame's sceneCorrelation and sceneCutFlag.
void SceneCutByCorrelation(const Frame& previous, Frame& frame);

// Whether a new scene starts at the frame: both tests say so, or the one that applies.
bool SceneFlag(const Frame& frame);

}  // namespace jvt
