/*
 * Adds rows for the motion compensation kernels. The helpers at the top draw a reference picture,
 * blocks, weights and macroblock planes from the trial; each prepare function combines what it
 * needs and returns a closure that runs the kernel. The reference planes are not watched: results
 * are compared in the destination buffers or, for the cache row, in the tiles.
 */
#include "kernels/kernel_table.h"
#include "mc/chroma_prediction.h"
#include "mc/half_sample_cache.h"
#include "mc/luma_prediction.h"
#include "mc/residual.h"
#include "mc/weighted_prediction.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

// Twice a macroblock's width, so that writes beyond a 16-sample row fall in watched samples and
// can show.
constexpr int kStride = 32;

const PictureBuffer& Reference(KernelTrial& trial) {
  Frame& frame = trial.Make<Frame>();
  PictureBuffer& picture = frame.picture;
  const int width = kMbSize * trial.Between(1, 5);
  AllocPictureBuffer(width, kMbSize * trial.Between(1, 3), picture);
  // One fill covers both planes, which relies on chroma lying directly behind luma.
  trial.Fill(picture.lumaPlane, picture.LumaBytes() + picture.ChromaBytes(), 0, 255);
  AttachHalfSampleCache(frame);
  return picture;
}

int BlockSide(KernelTrial& trial) { return 4 << trial.Between(0, 2); }

// Anywhere within the picture's bounds; `plane` is 0 for luma and 1 for chroma.
BlockRect AnyRect(KernelTrial& trial, const PictureBuffer& picture, int plane) {
  // The clamp arrays keep one coordinate at index `plane` and the other at 2 + `plane`, so chroma
  // reads entries 1 and 3.
  return {trial.Between(picture.clampMin[plane], picture.clampMax[plane]),
          trial.Between(picture.clampMin[2 + plane], picture.clampMax[2 + plane]), BlockSide(trial),
          BlockSide(trial)};
}

PredictedBlock AnyBlock(KernelTrial& trial) {
  return {trial.Samples(kMbSize * kStride), kStride, BlockSide(trial), 2 << trial.Between(0, 3)};
}

// Callers pass 127 or 128 as `high`; 128 is one more than a signed byte holds.
BytePair AnyPair(KernelTrial& trial, int high) {
  BytePair pair;
  trial.Fill(pair.data(), pair.size(), -128, high);
  return pair;
}

MbPlanes AnyMacroblock(KernelTrial& trial, int stride) {
  return {trial.Samples(kMbSize * stride), stride, trial.Samples(kMbChromaRows * stride), stride};
}

KernelCall CacheBuild(KernelTrial& trial) {
  const PictureBuffer& picture = Reference(trial);
  const HalfSampleCache& cache = *picture.halfSampleCache;
  // Covers the border tile rows too, kBorderTiles at each end, besides one row for each macroblock
  // row.
  trial.Watch(cache.tiles.get(), (picture.HeightInMbs() + 2 * kBorderTiles) * cache.tileRowBytes);
  return [&picture] {
    // Without this, a repeated call would start from a cache that the call before had brought up
    // to date.
    InvalidateHalfSampleCache(picture);
    UpdateHalfSampleCache(picture);
  };
}

KernelCall LumaFetch(KernelTrial& trial) {
  const PictureBuffer& picture = Reference(trial);
  const BlockRect rect = AnyRect(trial, picture, 0);
  const auto plane = static_cast<TilePlane>(trial.Between(0, kTilePlanes - 1));
  uint8_t* dst = trial.Samples(kMbSize * kStride);
  // The cache is asked for inside the closure, so any building it still needs runs in the imposed
  // form too.
  return [=, &picture] {
    (UseSse2() ? FetchLumaBlockSSE2 : FetchLumaBlock)(rect, CurrentHalfSampleCache(picture), plane,
                                                      dst, kStride);
  };
}

KernelCall LumaQpel(KernelTrial& trial) {
  const PictureBuffer& picture = Reference(trial);
  const BlockRect rect = AnyRect(trial, picture, 0);
  const PositionCode code = kPositionCodes[trial.Between(0, 15)];
  uint8_t* dst = trial.Samples(kMbSize * kStride);
  return [=, &picture] {
    (UseSse2() ? PredictLumaQpelSSE2 : PredictLumaQpel)(rect, CurrentHalfSampleCache(picture), code,
                                                        dst, kStride);
  };
}

KernelCall Chroma(KernelTrial& trial) {
  const PictureBuffer& picture = Reference(trial);
  const BlockRect rect = AnyRect(trial, picture, 1);
  const int fx = trial.Between(0, 7), fy = trial.Between(0, 7);
  uint8_t* dst = trial.Samples(kMbChromaRows * kStride);
  return [=, &picture] {
    (UseSse2() ? PredictChromaSSE2 : PredictChroma)(rect, picture, fx, fy, dst, kStride);
  };
}

KernelCall Weight(KernelTrial& trial) {
  const PredictedBlock block = AnyBlock(trial);
  const int log_wd = trial.Between(0, 7);
  // The third value is half of 1 << log_wd: 16 for a log_wd of 5, and 0 for 0, where nothing is
  // shifted out.
  const SingleWeights weights = {AnyPair(trial, 128), AnyPair(trial, 127), (1 << log_wd) >> 1,
                                 log_wd};
  return [=] { (UseSse2() ? WeightRowsSSE2 : WeightRows)(block, weights); };
}

KernelCall WeightBi(KernelTrial& trial) {
  const PredictedBlock block = AnyBlock(trial);
  // Room for just 16 rows of 16 samples, so this list cannot be read with the block's stride of
  // 32.
  const uint8_t* list1 = trial.Samples(kMbLumaSamples);
  const int log_wd = trial.Between(0, 7);
  const BiWeights weights = {AnyPair(trial, 128), AnyPair(trial, 128), AnyPair(trial, 127),
                             1 << log_wd, log_wd + 1};
  return [=] { (UseSse2() ? WeightBiRowsSSE2 : WeightBiRows)(block, list1, weights); };
}

KernelCall Average(KernelTrial& trial) {
  const PredictedBlock block = AnyBlock(trial);
  const uint8_t* list1 = trial.Samples(kMbLumaSamples);
  return [=] { (UseSse2() ? CombineBiPredictionSSE2 : CombineBiPrediction)(block, list1); };
}

KernelCall AddResidual(KernelTrial& trial) {
  const MbPlanes dest = AnyMacroblock(trial, kStride);
  // Added to samples of 0 to 255, these reach from -300 to 555, past both ends of the sample
  // range.
  const int16_t* luma = trial.Buffer<int16_t>(kMbLumaSamples, -300, 300);
  // The full range tries the addition at its limits: 255 + 32767 no longer fits in 16 signed bits.
  const int16_t* chroma = trial.Buffer<int16_t>(kMbChromaSamples, INT16_MIN, INT16_MAX);
  return [=] { AddResidualMb(luma, chroma, dest); };
}

KernelCall ComputeResidual(KernelTrial& trial) {
  const MbPlanes source = AnyMacroblock(trial, kStride);
  const MbPlanes prediction = AnyMacroblock(trial, kMbSize);
  int16_t* luma = trial.Buffer<int16_t>(kMbLumaSamples, 0, 0);
  int16_t* chroma = trial.Buffer<int16_t>(kMbChromaSamples, 0, 0);
  return [=] {
    (UseSse2() ? ComputeResidualMbSSE2 : ComputeResidualMb)(source, prediction, luma, chroma);
  };
}

const KernelRows kRows({{"UpdateHalfSampleCache", CacheBuild, 100},
                        {"FetchLumaBlock", LumaFetch},
                        {"PredictLumaQpel", LumaQpel},
                        {"PredictChroma", Chroma},
                        {"WeightRows", Weight},
                        {"WeightBiRows", WeightBi},
                        {"CombineBiPrediction", Average},
                        {"AddResidualMb", AddResidual},
                        {"ComputeResidualMb", ComputeResidual}});

}  // namespace
}  // namespace jvt::test
