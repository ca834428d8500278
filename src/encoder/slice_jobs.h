// A picture's slices as jobs of the thread pool.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/mb_neighbours.h"
#include "core/nal_units.h"
#include "encoder/decision/mode_decision.h"
#include "encoder/slice_split.h"
#include "platform/aligned_memory.h"
#include "platform/result.h"
#include "platform/semaphore.h"

namespace jvt {

struct CompCore;

// All that a thread needs to code a slice. Nothing in it carries over from one slice to the next.
struct SliceEncoderContext {
  SliceEncoderContext(int pool_index, const compParams& params)
      : index(pool_index),
        neighbourRow(params.WidthInMbs()),
        mdState(BuildModeCandidates(params)) {}

  const int index;  // Chooses its end of the frame's motion buffers.
  EncoderMbContext mb;
  MbNeighbourInfo undecidedMb;  // The current record until the decision aims at a candidate's.
  MbNeighbourRow neighbourRow;
  Attached<ModeDecisionState> mdState;
};

// One context for each thread, so a job always finds one.
class SliceContextPool {
 public:
  SliceContextPool(int count, const compParams& params);

  SliceEncoderContext& AcquireSliceContext();
  void ReleaseSliceContext(SliceEncoderContext& context);

 private:
  friend void DestroySliceContextPool(SliceContextPool& pool);

  std::vector<std::unique_ptr<SliceEncoderContext>> contexts_;
  SemaphoreObject lock_;  // Guards free_.
  std::vector<SliceEncoderContext*> free_;
};

// `count` contexts for `params`. Throws std::bad_alloc.
inline SliceContextPool CreateSliceContextPool(int count, const compParams& params) {
  return SliceContextPool(count, params);
}

// Frees every context; no job may hold one. The pool is empty afterwards.
void DestroySliceContextPool(SliceContextPool& pool);

struct alignas(kCacheAlignment) SliceJob {
  int index = 0;
  MbRange mbs;
  SliceRequest request;
  AlignedArray<uint8_t> out;
  size_t capacity = 0;

  Result result = Result::kOk;
  std::span<const uint8_t> nalUnit;  // In `out`, unescaped.
  int64_t textureBits = 0;
  uint64_t cabacBins = 0;  // 0 with CAVLC.
};

// The current picture's jobs. Their buffers are kept for the next picture.
struct SliceJobTable {
  std::vector<MbRange> slices;
  std::vector<SliceJob> jobs;
};

// Frees the jobs and their buffers; the table is empty afterwards.
inline void FreeSliceJobTable(SliceJobTable& table) { table = {}; }

// Divides the current picture, and settles what feedback and flags ask of each slice.
void BuildSliceJobTable(CompCore& core, int slice_count);

// Whether no macroblock of the current picture will look for motion.
bool IsEverySliceForcedIntra(const CompCore& core);

// Runs the jobs and joins their units in NalFraming::kTaggedSlices, the last one with the
// cabac_zero_words that the picture needs. It fails if any slice does.
Result EncodeSlices(CompCore& core, std::vector<uint8_t>& tagged_slices, NalUnitList& nal_units);

int64_t TextureBits(const SliceJobTable& table);

// BinCountsInNALunits of H.264 7.4.2.10: the bins of all the picture's slices.
uint64_t CabacBins(const SliceJobTable& table);

}  // namespace jvt
