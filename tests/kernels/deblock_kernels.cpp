/*
 * Adds three rows to the kernel table. Each prepare function builds a random scene that its trial
 * owns and returns a closure that runs the kernel on it. The strengths row compares the strength
 * map; the two filter rows compare the luma and chroma planes, filtered with strengths computed
 * beforehand.
 */
#include "kernels/kernel_table.h"
#include "platform/processor.h"
#include "recon/deblock/boundary_strengths.h"
#include "recon/deblock/chroma_filter.h"
#include "recon/deblock/luma_filter.h"
#include "support/deblock_scene.h"

namespace jvt::test {
namespace {

constexpr int kWidthInMbs = 5;
constexpr int kHeightInMbs = 4;

DeblockScene& MakeScene(KernelTrial& trial) {
  return trial.Make<DeblockScene>(kWidthInMbs, kHeightInMbs, trial.Between(0, 1 << 30));
}

// With its strengths computed, and its planes moved between guard bytes.
DeblockScene& MakeSceneToFilter(KernelTrial& trial) {
  DeblockScene& scene = MakeScene(trial);
  // The plain form is called directly, so both runs filter with the same strengths and a
  // difference points to the filter.
  ComputeBoundaryStrengths(scene.context, scene.motion, 0, kHeightInMbs);
  const auto guard = [&](uint8_t*& plane, int size) {
    // Buffer also watches the copy, which makes the filtered planes part of the outcome.
    uint8_t* guarded = trial.Buffer<uint8_t>(size, 0, 0);
    std::copy_n(plane, size, guarded);
    plane = guarded;
  };
  guard(scene.picture.lumaPlane, scene.picture.LumaBytes());
  guard(scene.picture.chromaPlane, scene.picture.ChromaBytes());
  return scene;
}

KernelCall PrepareStrengths(KernelTrial& trial) {
  DeblockScene& scene = MakeScene(trial);
  trial.Watch(scene.context.bsMap.get(), scene.context.mbs.size() * sizeof(MbStrengths));
  // The form is chosen inside the closure, because the check imposes it only after preparing.
  return [&scene] {
    const auto compute = UseSse2() ? ComputeBoundaryStrengthsSSE2 : ComputeBoundaryStrengths;
    compute(scene.context, scene.motion, 0, kHeightInMbs);
  };
}

KernelCall PrepareLuma(KernelTrial& trial) {
  return [&scene = MakeSceneToFilter(trial)] {
    DeblockLumaWindow(scene.context, scene.picture, {0, kWidthInMbs, 0, kHeightInMbs});
  };
}

KernelCall PrepareChroma(KernelTrial& trial) {
  return
      [&scene = MakeSceneToFilter(trial)] { DeblockChromaPicture(scene.context, scene.picture); };
}

const KernelRows kRows({{"ComputeBoundaryStrengths", PrepareStrengths, 150},
                        {"DeblockLumaWindow", PrepareLuma, 300},
                        {"DeblockChromaPicture", PrepareChroma, 150}});

}  // namespace
}  // namespace jvt::test
