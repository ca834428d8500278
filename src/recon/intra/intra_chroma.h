// Intra chroma prediction (H.264 8.3.4) of both components at once, and the encoder's choice of its
// mode.
//
// No sample of a macroblock that is not available is read. A mode that needs one, which only a
// damaged stream asks for, is predicted as DC. Predictions and residuals have 8 rows of 16 entries,
// Cb and Cr alternating; they and the macroblock's rows in the picture start on 16-byte boundaries.
#pragma once

#include <cstdint>

#include "core/mb_context.h"
#include "recon/transform/residual_coding.h"

namespace jvt {

// intra_chroma_pred_mode. Any other value counts as plane.
enum IntraChromaMode : uint8_t {
  kIntraChromaDc,
  kIntraChromaHorizontal,
  kIntraChromaVertical,
  kIntraChromaPlane,
};

// Predicts the macroblock at `dst` and adds `residual`, which is null if there is none. In the form
// that UseSse2() names; ReconIntraChromaSSE2 is the SSE2 form whatever it says.
void ReconIntraChroma(uint8_t* dst, int stride, const int16_t* residual,
                      IntraAvailability available, int mode);
void ReconIntraChromaSSE2(uint8_t* dst, int stride, const int16_t* residual,
                          IntraAvailability available, int mode);

// Writes the prediction, and the macroblock at `src` less that prediction.
void PredictIntraChroma(const uint8_t* src, int stride, uint8_t* prediction, int16_t* residual,
                        IntraAvailability available, int mode);

// Each trial goes into the record that does not hold the best so far, so nothing is copied.
struct IntraChromaChoice {
  uint8_t chosen;
  ChromaCodingRecord records[2];

  ChromaCodingRecord& Chosen() { return records[chosen]; }
  const ChromaCodingRecord& Chosen() const { return records[chosen]; }
};

// Returns the available mode whose residual has the least sum of magnitudes; of equals, the lowest.
// The chosen record has its mode, cost, prediction and residual.
int ChooseIntraChromaMode(const uint8_t* src, int stride, IntraAvailability available,
                          IntraChromaChoice& choice);

}  // namespace jvt
