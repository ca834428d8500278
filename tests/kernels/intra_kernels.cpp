/*
 * Adds rows for the intra prediction and reconstruction kernels to the table. The helpers draw
 * samples, residuals and neighbour flags while a row is prepared, and the closures run the kernel
 * on them later. No closure asks UseSse2() itself; that choice is left to the routine it calls.
 */
#include "kernels/kernel_table.h"
#include "recon/intra/intra_16x16.h"
#include "recon/intra/intra_4x4.h"
#include "recon/intra/intra_chroma.h"

namespace jvt::test {
namespace {

// Three macroblocks of 16 samples side by side, so the middle one, at row 1 and column 16, has
// neighbours on both sides.
constexpr int kStride = 48;

// A macroblock with samples all round it.
uint8_t* Macroblock(KernelTrial& trial) { return trial.Samples(18 * kStride) + kStride + kMbSize; }

IntraAvailability MostlyAvailable(KernelTrial& trial) {
  // True in four draws of five, so all four flags are set in about 41% of trials.
  const auto mostly = [&] { return trial.Between(0, 4) > 0; };
  return {mostly(), mostly(), mostly(), mostly()};
}

int16_t* Residual(KernelTrial& trial, int count) {
  // One trial in four, on average, spans the 16-bit range, -32768 to 32767; the rest stay within
  // -31 to 30.
  const int limit = trial.Between(0, 3) == 0 ? INT16_MAX : 30;
  return trial.Buffer<int16_t>(count, -limit - 1, limit);
}

template <auto kRecon, int kSamples, int kModes>
KernelCall Recon(KernelTrial& trial) {
  return [dst = Macroblock(trial), residual = Residual(trial, kSamples),
          available = MostlyAvailable(trial),
          mode = trial.Between(0, kModes - 1)] { kRecon(dst, kStride, residual, available, mode); };
}

// The prediction and residual buffers start with random contents, equal in both runs, so a value
// that only one form writes can show as a difference.
template <auto kPredict, int kSamples>
KernelCall Predict(KernelTrial& trial) {
  return [src = Macroblock(trial), prediction = trial.Samples(kSamples),
          residual = Residual(trial, kSamples), available = MostlyAvailable(trial),
          mode = trial.Between(0, 3)] {
    kPredict(src, kStride, prediction, residual, available, mode);
  };
}

KernelCall Predict4x4(KernelTrial& trial) {
  return [src = Macroblock(trial), prediction = trial.Samples(16 * kIntra4x4ModeCount),
          residual = Residual(trial, 16 * kIntra4x4ModeCount), flags = MostlyAvailable(trial)] {
    // These are not watched, so a difference in them shows only through the predictions.
    Intra4x4EdgeSamples samples;
    GatherIntra4x4Neighbours(src, kStride, flags, samples);
    for (int mode = 0; mode < kIntra4x4ModeCount; ++mode) {
      PredictIntra4x4Block(samples, prediction + 16 * mode, residual + 16 * mode, mode);
    }
  };
}

KernelCall ReconFwd4x4(KernelTrial& trial) {
  return [dst = Macroblock(trial), prediction = trial.Samples(16), residual = Residual(trial, 16)] {
    ReconIntra4x4BlockFwd(dst, kStride, prediction, residual);
  };
}

KernelCall ChooseChroma(KernelTrial& trial) {
  return [src = Macroblock(trial), available = MostlyAvailable(trial),
          &choice = trial.Output<IntraChromaChoice>()] {
    ChooseIntraChromaMode(src, kStride, available, choice);
  };
}

const KernelRows kRows({
    {"ReconIntra4x4Block", Recon<ReconIntra4x4Block, 4 * kMbSize, kIntra4x4ModeCount>},
    {"PredictIntra4x4Block", Predict4x4},
    {"ReconIntra4x4BlockFwd", ReconFwd4x4},
    {"ReconIntra16x16", Recon<ReconIntra16x16, kMbLumaSamples, 4>},
    {"PredictIntra16x16", Predict<PredictIntra16x16, kMbLumaSamples>},
    {"ReconIntraChroma", Recon<ReconIntraChroma, kMbChromaSamples, 4>},
    {"PredictIntraChroma", Predict<PredictIntraChroma, kMbChromaSamples>},
    {"ChooseIntraChromaMode", ChooseChroma},
});

}  // namespace
}  // namespace jvt::test
