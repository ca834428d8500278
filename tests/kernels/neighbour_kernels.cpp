#include <algorithm>
#include <array>
#include <cstddef>

#include "core/mb_neighbours.h"
#include "kernels/kernel_table.h"

namespace jvt::test {
namespace {

constexpr int kSideInMbs = 2;
constexpr int kGridEntries = 4 * kSideInMbs * 4 * kSideInMbs;  // One for each 4x4 block.

void FillRecord(KernelTrial& trial, MbNeighbourInfo& info) {
  trial.Fill(info.intraPredModes.data(), kLumaBlocks, 0, 8);
  trial.Fill(info.totalCoeff.data(), kLumaBlocks, 0, 16);
  for (auto& plane : info.totalCoeffChroma) trial.Fill(plane.data(), kChromaBlocks, 0, 15);
  trial.Fill(&info.cabac.codedBlockFlags, 1, 0, INT32_MAX);
  trial.Fill(info.cabac.absMvdRight.data(), 2, 0, INT32_MAX);
  trial.Fill(info.cabac.absMvdBottom.data(), 2, 0, INT32_MAX);
}

// The shape of the macroblock being stored: intra, one record, or split, roughly as often as in
// inter pictures.
PartitionShape AnyShape(KernelTrial& trial) {
  switch (trial.Between(0, 7)) {
    case 0:
      return PartitionShape::kNoMotion;
    case 1:
    case 2:
    case 3:
      return PartitionShape::k16x16;
    case 4:
      return PartitionShape::k16x8;
    case 5:
      return PartitionShape::k8x16;
    default:
      return static_cast<PartitionShape>(trial.Between(0, 255));
  }
}

// What storing an inter macroblock leaves in the pool and the grid, without addresses: its stored
// records, and the record at each grid entry (-1 where there is none).
struct StoredMotion {
  MbMotionRecords records;
  std::array<int8_t, kGridEntries> gridRecords;
};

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
  auto& grid = trial.Make<std::array<const MotionRecord*, kGridEntries>>();
  context.mbRecordGrid = grid.data();
  context.motion = trial.Make<MbMotionRecords>().data();
  const PartitionShape shape = AnyShape(trial);
  if (shape != PartitionShape::kNoMotion) {
    trial.Fill(reinterpret_cast<uint8_t*>(context.motion), sizeof(MbMotionRecords), 0, 255);
    context.motion[0].partitionShape = shape;
    context.predInfo->recordCount = LayoutOf(shape).recordCount;
  }

  auto& row = trial.Make<MbNeighbourRow>(kSideInMbs);
  row.SetUpMbNeighbours(0, context);
  FillRecord(trial, *context.nbCur);
  row.FinishMb(context, 0);
  FillRecord(trial, *context.nbCur);
  const MbNeighbourInfo* stored_entry = context.nbB;
  for (const MbNeighbourInfo* entry : {context.nbB, context.nbD}) {
    trial.Watch(entry, offsetof(MbNeighbourCommon, motion));  // Addresses differ between trials.
    trial.Watch(&entry->cabac.codedBlockFlags, sizeof(entry->cabac.codedBlockFlags));
    trial.Watch(&entry->cabac.absMvdRight, sizeof(entry->cabac.absMvdRight));
    trial.Watch(&entry->cabac.absMvdBottom, sizeof(entry->cabac.absMvdBottom));
  }
  auto& outcome = trial.Output<StoredMotion>();
  // The pool is emptied before each store, so that repeated calls stay inside its buffer.
  return [&, stored_entry, timed = trial.IsTimed()] {
    frame.motionRecords.Rewind();
    row.FinishMb(context, 0);
    if (timed) return;
    const MotionRecord* stored = stored_entry->motion;
    std::copy_n(stored, context.predInfo->recordCount, outcome.records.begin());
    std::transform(grid.begin(), grid.end(), outcome.gridRecords.begin(),
                   [=](const MotionRecord* at) { return at ? at - stored : -1; });
  };
}

const KernelRows kRows({{"StoreMbNeighbourInfo", PrepareStore, 20}});

}  // namespace
}  // namespace jvt::test
