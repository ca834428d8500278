// Intra_16x16 luma prediction (H.264 8.3.3).
//
// No sample of a macroblock that is not available is read. A mode that needs one, which only a
// damaged stream asks for, is predicted as DC. Predictions and residuals have rows of 16 entries;
// they and the macroblock's rows in the picture start on 16-byte boundaries.
#pragma once

#include <cstdint>

#include "core/mb_context.h"

namespace jvt {

// Intra16x16PredMode. Any other value counts as plane.
enum Intra16x16Mode : uint8_t {
  kIntra16x16Vertical,
  kIntra16x16Horizontal,
  kIntra16x16Dc,
  kIntra16x16Plane,
};

bool Intra16x16ModeAllowed(int mode, IntraAvailability available);

// Predicts the macroblock at `dst` and adds `residual`, which is null if there is none.
void ReconIntra16x16(uint8_t* dst, int stride, const int16_t* residual, IntraAvailability available,
                     int mode);

// Writes the prediction, and the macroblock at `src` less that prediction.
void PredictIntra16x16(const uint8_t* src, int stride, uint8_t* prediction, int16_t* residual,
                       IntraAvailability available, int mode);

}  // namespace jvt
