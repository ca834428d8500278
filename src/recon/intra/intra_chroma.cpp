/*
 * Maps a chroma mode to a macroblock predictor and runs it through the plain or the SSE2 kernels,
 * as UseSse2() decides. Reconstruction and prediction are thin wrappers over ReconIntraMb and
 * PredictIntraMb, which replace a mode lacking its neighbours by DC. ChooseIntraChromaMode builds
 * on PredictIntraChroma, trying the usable modes in turn and keeping the cheapest in one of two
 * records.
 */
#include "recon/intra/intra_chroma.h"

#include <limits>

#include "platform/processor.h"
#include "recon/intra/intra_mb_kernels.h"

namespace jvt {
namespace {

constexpr MbPredictor PredictorOf(int mode) {
  if (mode == kIntraChromaDc) return MbPredictor::kDc;
  if (mode == kIntraChromaHorizontal) return MbPredictor::kHorizontal;
  return mode == kIntraChromaVertical ? MbPredictor::kVertical : MbPredictor::kPlane;
}

}  // namespace

void ReconIntraChroma(uint8_t* dst, int stride, const int16_t* residual,
                      IntraAvailability available, int mode) {
  if (UseSse2()) return ReconIntraChromaSSE2(dst, stride, residual, available, mode);
  ReconIntraMb(kIntraChromaKernels, dst, stride, residual, available, PredictorOf(mode));
}

void ReconIntraChromaSSE2(uint8_t* dst, int stride, const int16_t* residual,
                          IntraAvailability available, int mode) {
  ReconIntraMb(kIntraChromaKernelsSSE2, dst, stride, residual, available, PredictorOf(mode));
}

void PredictIntraChroma(const uint8_t* src, int stride, uint8_t* prediction, int16_t* residual,
                        IntraAvailability available, int mode) {
  PredictIntraMb(UseSse2() ? kIntraChromaKernelsSSE2 : kIntraChromaKernels, src, stride, prediction,
                 residual, available, PredictorOf(mode));
}

int ChooseIntraChromaMode(const uint8_t* src, int stride, IntraAvailability available,
                          IntraChromaChoice& choice) {
  const auto residual_sad = UseSse2() ? ChromaResidualSadSSE2 : ChromaResidualSad;
  choice.chosen = 0;
  // Any real cost beats this, and DC needs no neighbours, so the first trial always wins and the
  // returned record is always filled.
  choice.Chosen().cost = std::numeric_limits<int>::max();
  for (uint8_t mode = kIntraChromaDc; mode <= kIntraChromaPlane; ++mode) {
    // Such a mode would be predicted as DC and only repeat the first trial.
    if (!HasNeighbours(PredictorOf(mode), available)) continue;
    ChromaCodingRecord& trial = choice.records[choice.chosen ^ 1];
    trial.intraChromaMode = mode;
    PredictIntraChroma(src, stride, trial.prediction, trial.residual, available, mode);
    trial.cost = residual_sad(trial.residual);
    // Flipping the index keeps the trial; otherwise the next one overwrites it. With costs 500,
    // 400 and 450, DC goes to record 1 and wins, horizontal to record 0 and wins, and vertical
    // replaces DC in record 1 and loses.
    if (trial.cost < choice.Chosen().cost) choice.chosen ^= 1;
  }
  return choice.Chosen().intraChromaMode;
}

}  // namespace jvt
