/*
 * Joins dequantisation and prediction to write a macroblock's samples into the current picture.
 * Inter and intra macroblocks get their residual from the Dequant functions, whose results live in
 * the caller's MbResidualBuffer, while PCM samples are copied straight from the coefficient
 * storage.
 */
#include "decoder/mb_reconstruction.h"

#include <algorithm>

#include "decoder/mb_residual.h"
#include "recon/intra/intra_16x16.h"
#include "recon/intra/intra_4x4.h"
#include "recon/intra/intra_chroma.h"

namespace jvt {

bool ReconCodedInterMb(const MbContext& context, MbResidualBuffer& residual) {
  // The pointer is held while chroma is dequantised into the same buffer, so the two must not
  // overlap. Null means no luma residual.
  const int16_t* luma = DequantLumaMb(context, residual);
  ReconInterMb(context, luma, DequantChromaMb(context, residual));
  return luma != nullptr;
}

void ReconPcmMb(const MbContext& context) {
  const MbCoeffLevels& samples = *context.coeffLevels;
  const int stride = context.Picture().stride;
  for (int y = 0; y < kMbSize; ++y) {
    std::copy_n(samples.luma[y], kMbSize, context.MbLuma() + y * stride);
  }
  constexpr int kChromaWidth = kMbSize / 2;
  for (int component = 0; component < 2; ++component) {
    for (int i = 0; i < kChromaWidth * kMbChromaRows; ++i) {
      // Chroma is interleaved in the picture but stored by component, in runs of 16. Sample 19
      // comes from run 1, entry 3, and goes to row 2, byte 6 + component.
      context.MbChroma()[i / kChromaWidth * stride + i % kChromaWidth * 2 + component] =
          static_cast<uint8_t>(samples.chromaAc[component][i / kBlockCoeffs][i % kBlockCoeffs]);
    }
  }
}

void ReconIntraMb(const MbContext& context, MbResidualBuffer& residual) {
  const MbTypeInfo& type = *context.typeInfo;
  const IntraAvailability available = GetIntraNeighbourAvailability(context);
  const int stride = context.Picture().stride;
  if (type.IsIntraNxN()) {
    ReconIntra4x4Mb(context, DequantLumaMb(context, residual));
  } else {
    ReconIntra16x16(context.MbLuma(), stride, DequantIntra16x16Luma(context, residual), available,
                    type.Intra16x16PredMode());
    // Marks the macroblock as having no 4x4 modes, so that neighbours do not predict theirs from
    // stale entries.
    context.nbCur->intraPredModes.fill(kIntraModeNot4x4);
  }
  ReconIntraChroma(context.MbChroma(), stride, DequantChromaMb(context, residual), available,
                   context.predInfo->intra_chroma_pred_mode);
}

}  // namespace jvt
