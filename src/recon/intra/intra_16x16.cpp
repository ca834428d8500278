/*
 * Maps an Intra_16x16 mode to one of the shared macroblock predictors and leaves the work to the
 * common routines, choosing the SSE2 or the plain kernel table on each call.
 */
#include "recon/intra/intra_16x16.h"

#include "platform/processor.h"
#include "recon/intra/intra_mb_kernels.h"

namespace jvt {
namespace {

// The availability check and both entry points go through this mapping, so they agree on what a
// mode means: 7, say, is plane in all three.
constexpr MbPredictor PredictorOf(int mode) {
  if (mode == kIntra16x16Vertical) return MbPredictor::kVertical;
  if (mode == kIntra16x16Horizontal) return MbPredictor::kHorizontal;
  return mode == kIntra16x16Dc ? MbPredictor::kDc : MbPredictor::kPlane;
}

}  // namespace

bool Intra16x16ModeAllowed(int mode, IntraAvailability available) {
  return HasNeighbours(PredictorOf(mode), available);
}

void ReconIntra16x16(uint8_t* dst, int stride, const int16_t* residual, IntraAvailability available,
                     int mode) {
  ReconIntraMb(UseSse2() ? kIntra16x16KernelsSSE2 : kIntra16x16Kernels, dst, stride, residual,
               available, PredictorOf(mode));
}

void PredictIntra16x16(const uint8_t* src, int stride, uint8_t* prediction, int16_t* residual,
                       IntraAvailability available, int mode) {
  PredictIntraMb(UseSse2() ? kIntra16x16KernelsSSE2 : kIntra16x16Kernels, src, stride, prediction,
                 residual, available, PredictorOf(mode));
}

}  // namespace jvt
