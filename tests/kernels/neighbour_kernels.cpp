#include <cstddef>

#include "core/mb_neighbours.h"
#include "kernels/kernel_table.h"

namespace jvt::test {
namespace {

constexpr int kSideInMbs = 2;

void FillRecord(KernelTrial& trial, MbNeighbourInfo& info) {
  trial.Fill(info.intraPredModes.data(), kLumaBlocks, 0, 8);
  trial.Fill(info.totalCoeff.data(), kLumaBlocks, 0, 16);
  for (auto& plane : info.totalCoeffChroma) trial.Fill(plane.data(), kChromaBlocks, 0, 15);
  trial.Fill(&info.cabac.codedBlockFlags, 1, 0, INT32_MAX);
  trial.Fill(info.cabac.absMvdRight.data(), 2, 0, INT32_MAX);
  trial.Fill(info.cabac.absMvdBottom.data(), 2, 0, INT32_MAX);
}

// Stores the last macroblock of a picture over the one above it, which moves to the extra entry.
KernelCall PrepareStore(KernelTrial& trial) {
  auto& frame = trial.Make<Frame>();
  AllocPictureBuffer(kSideInMbs * kMbSize, kSideInMbs * kMbSize, frame.picture);
  frame.motionRecords.Init(frame.picture.width, frame.picture.height, 1);
  auto& context = trial.Make<MbContext>();
  SetMbContextFrame(frame, context);
  SetMbAddress(kSideInMbs * kSideInMbs - 1, context);
  context.entropy_coding_mode_flag = trial.Between(0, 1);
  context.predInfo = &trial.Make<MbPredInfo>();
  context.nbCur = &trial.Make<MbNeighbourInfo>();

  auto& row = trial.Make<MbNeighbourRow>(kSideInMbs);
  row.SetUpMbNeighbours(0, context);
  FillRecord(trial, *context.nbCur);
  row.FinishMb(context, 0);
  FillRecord(trial, *context.nbCur);
  for (const MbNeighbourInfo* entry : {context.nbB, context.nbD}) {
    trial.Watch(entry, offsetof(MbNeighbourCommon, motion));  // Addresses differ between trials.
    trial.Watch(&entry->cabac.codedBlockFlags, sizeof(entry->cabac.codedBlockFlags));
    trial.Watch(&entry->cabac.absMvdRight, sizeof(entry->cabac.absMvdRight));
    trial.Watch(&entry->cabac.absMvdBottom, sizeof(entry->cabac.absMvdBottom));
  }
  return [&] { row.FinishMb(context, 0); };
}

const KernelRows kRows({{"StoreMbNeighbourInfo", PrepareStore, 20}});

}  // namespace
}  // namespace jvt::test
