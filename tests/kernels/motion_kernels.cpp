/*
 * Prepares trials for the motion search kernels. A function here draws its random input from a
 * KernelTrial, registers where the result goes and returns a closure that makes the kernel call.
 * The closure asks UseSse2() when it runs, not when it is built, so the same prepared input can
 * serve both forms. The SAD trials read samples through views from AnyView; the scan trials work
 * on the made-up SADs, vectors and rates in ScanInput. kRows lists the functions for the table.
 */
#include "encoder/lambda.h"
#include "encoder/motion/group_scan.h"
#include "encoder/motion/sad_kernels.h"
#include "kernels/kernel_table.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

constexpr int kStride = 37;
constexpr int kPatternGroups = 4;

LumaView AnyView(KernelTrial& trial) {
  // The random offset varies the alignment. At offset 15 the last sample of a 16x16 block is 15 *
  // 37 + 15 + 15 = 585, still inside the 592 allocated.
  const auto block = [&] { return trial.Samples(kMbSize * kStride) + trial.Between(0, 15); };
  const uint8_t* first = block();
  // Half of the views name one block twice, the others two blocks with offsets of their own.
  return {first, trial.Between(0, 1) ? first : block(), kStride};
}

KernelCall WholeMbSad(KernelTrial& trial) {
  const uint8_t* source = trial.Samples(kMbLumaSamples);
  const LumaView view = AnyView(trial);
  auto& sad = trial.Output<uint32_t>();
  return [=, &sad] { sad = (UseSse2() ? Sad16x16SSE2 : Sad16x16)(source, view); };
}

KernelCall BiSad(KernelTrial& trial) {
  const int width = 4 << trial.Between(0, 2), height = 4 << trial.Between(0, 2);
  // Sets the block against the right edge: width 4 starts at column 12, so in rows of 16 a block
  // of height 16 ends at the last sample.
  const uint8_t* source = trial.Samples(kMbLumaSamples) + kMbSize - width;
  const LumaView first = AnyView(trial), second = AnyView(trial);
  auto& sad = trial.Output<uint32_t>();
  return [=, &sad] {
    sad = (UseSse2() ? SadBiBlockSSE2 : SadBiBlock)(source, first, second, width, height);
  };
}

template <auto kPlain, auto kSse2>
KernelCall GroupSads(KernelTrial& trial) {
  const uint8_t* source = trial.Samples(kMbLumaSamples);
  std::array<LumaView, kGroupSize> views;
  for (LumaView& view : views) view = AnyView(trial);
  auto& group = trial.Output<SadGroup>();
  // Draws above kGroupSize are cut to it, so a little over half of the trials have a full group.
  group.count = std::min(trial.Between(1, 2 * kGroupSize), kGroupSize);
  // The views are copied into the closure, as the local array is gone when the call is made.
  return [=, &group] { (UseSse2() ? kSse2 : kPlain)(source, views.data(), group); };
}

// Measured vectors and their rates. Narrow spreads make ties; the largest SADs overflow 16 bits.
struct ScanInput {
  explicit ScanInput(KernelTrial& trial)
      : reach((1 << trial.Between(0, 11)) - 1),
        lowestSad(!trial.IsTimed() && trial.Between(0, 3) == 0
                      ? kMbLumaSamples * 255 - kWidestSpread
                      : 0) {
    // From 512 down to 1, where a row holds at most two different SADs. Above the raised lowestSad
    // of 65280 - 512 = 64768, the widest spread just reaches 256 * 255.
    const int spread = kWidestSpread >> trial.Between(0, 9);
    const auto any_mv = [&] {
      return MakeMv(trial.Between(-reach, reach), trial.Between(-reach, reach));
    };
    for (SadGroup& group : groups) {
      // A pattern or a ring of neighbours fills its groups; a check also tries partial ones.
      group.count = trial.IsTimed() ? kGroupSize : trial.Between(1, kGroupSize);
      std::generate(group.mv.begin(), group.mv.end(), any_mv);
      // Entries past count repeat entry 0, here and in the SAD rows, so a scan of the whole group
      // meets copies of a real candidate there.
      std::fill(group.mv.begin() + group.count, group.mv.end(), group.mv[0]);
      for (auto& row : group.sad) {
        trial.Fill(row.data(), row.size(), lowestSad, lowestSad + spread);
        std::fill(row.begin() + group.count, row.end(), row[0]);
      }
    }
    const uint32_t lambda_mv = MotionLambda(ComputeModeLambda(trial.Between(0, 51), 1, true));
    const int ref_bits = RefBits(trial.Between(1, kMaxRefs));
    for (int row = 0; row < kLargePartitionRows; ++row) {
      rates[row] = {any_mv(), lambda_mv, ref_bits};
      // The starting cost is what the plain scan finds for this row, or one more, which sets the
      // start right at the edge between a tie and a gain. It needs rates[row] to be set already.
      best[row] = {any_mv(),
                   ImproveVector(groups[0], row, rates[row], {}).cost + trial.Between(0, 1)};
      if (trial.Between(0, 3) == 0) best[row].cost = kNoCost;
    }
  }

  static constexpr int kWidestSpread = 512;

  int reach;
  int lowestSad;
  std::array<SadGroup, kPatternGroups> groups;
  LargeRates rates;
  LargeVectors best;
};

KernelCall PatternScan(KernelTrial& trial) {
  const auto& input = trial.Make<ScanInput>(trial);
  const int row = trial.Between(0, kPartitionRows - 1);
  auto& best = trial.Output<BestVector>();
  return [&input, row, &best] {
    const auto scan = UseSse2() ? SearchAroundPredictorSSE2 : SearchAroundPredictor;
    best = scan(input.groups, row, input.rates[0]);
  };
}

KernelCall NeighbourScan(KernelTrial& trial) {
  const auto& input = trial.Make<ScanInput>(trial);
  auto& best = trial.Output<BestVector>();
  return [&input, &best] {
    const auto improve = UseSse2() ? ImproveVectorSSE2 : ImproveVector;
    best = improve(input.groups[0], 0, input.rates[0], input.best[0]);
  };
}

KernelCall LargeScan(KernelTrial& trial) {
  const auto& input = trial.Make<ScanInput>(trial);
  auto& best = trial.Output<LargeVectors>();
  return [&input, &best] {
    // The kernel updates best in place, so the start is restored before each call; otherwise a
    // repeated call would begin from the previous result.
    best = input.best;
    (UseSse2() ? ImproveLargeVectorsSSE2 : ImproveLargeVectors)(input.groups[0], input.rates, best);
  };
}

const KernelRows kRows({{"Sad16x16", WholeMbSad},
                        {"SadBiBlock", BiSad},
                        {"Sad8x8Quads", GroupSads<Sad8x8Quads, Sad8x8QuadsSSE2>, 100},
                        {"Sad4x4x16", GroupSads<Sad4x4x16, Sad4x4x16SSE2>, 100},
                        {"SearchAroundPredictor", PatternScan},
                        {"ImproveVector", NeighbourScan},
                        {"ImproveLargeVectors", LargeScan}});

}  // namespace
}  // namespace jvt::test
