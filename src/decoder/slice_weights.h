// The weights with which a slice scales its predictions (H.264 8.4.2.3).
#pragma once

#include "core/mb_context.h"
#include "core/parameter_sets.h"
#include "core/pred_weights.h"
#include "core/slice_header.h"

namespace jvt {

// Fills `weights` for the slice whose type, picture and reference lists `context` already has.
void SetupWeightedPrediction(const PicParamSet& pps, const SliceHeader& header,
                             const MbContext& context, PredWeights& weights);

}  // namespace jvt
