// What the options mean for the macroblock searches.
#pragma once

#include <algorithm>

#include "encoder/comp_params.h"
#include "encoder/motion/mv_limits.h"

namespace jvt {

// Distances are in whole samples.
struct SearchSettings {
  explicit SearchSettings(const compParams& params)
      : refinesMotionField(params.interDecision != InterDecision::kRd),
        patternStep(params.interDecision == InterDecision::kFastRdCoarse ||
                            params.interDecision == InterDecision::kFastRdCoarse8x8
                        ? 2
                        : 1),
        mvRangeMax(VerticalMvRange(params.mvRangeMax)),
        mvRangeRefinement(std::min(params.mvrRefine, mvRangeMax)),
        radius(refinesMotionField ? mvRangeRefinement : std::min(params.mvr, mvRangeMax)) {}

  // The search starts from the coarse pass's vectors and keeps to the first reference of each list.
  // Otherwise it covers the whole range round the predicted vector, in every reference.
  bool refinesMotionField;
  int patternStep;
  int mvRangeMax;
  int mvRangeRefinement;
  int radius;  // Of the pattern.
};

// Refines a block's vector from the pattern's step down to a quarter sample. `improve(step)` tries
// the eight neighbours of `best` at that many quarter samples, and updates it. Whole-sample steps
// repeat while they gain; the half and the quarter step are taken once.
template <class Improve>
void RefineByStep(const SearchSettings& settings, const MotionVector& best, Improve improve) {
  constexpr int kWholeStep = 4;
  if (settings.patternStep > 1) {
    while (IsMvInsideWindow(best, 4 * settings.mvRangeMax, kWholeStep)) {
      const MotionVector centre = best;
      improve(kWholeStep);
      if (best == centre) break;
    }
  }
  improve(2);
  improve(1);
}

}  // namespace jvt
