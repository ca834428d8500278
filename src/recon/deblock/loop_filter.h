// The deblocking filter (H.264 8.7) over a whole picture, and what it must be told beforehand.
//
// For each picture:
//   1. LoopFilterBeginPicture, before the slice jobs start.
//   2. From the slice jobs: LoopFilterStoreSliceParams per slice, under the slice table's lock; per
//      macroblock LoopFilterNoteMb, StoreMbMotionRecords (which fills `mbRecordGrid`) and, if it is
//      an inter macroblock with luma residual, LoopFilterSetMbMask. Each job writes only the
//      entries of its own macroblocks, so these take no lock.
//   3. After the jobs: LoopFilterRunPicture if LoopFilterHasEnabledSlice, else (and also when the
//      picture is given up) LoopFilterClearMbMasks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/motion_records.h"
#include "core/picture_buffer.h"
#include "platform/result.h"
#include "platform/semaphore.h"
#include "platform/thread_pool.h"
#include "recon/deblock/coded_block_mask.h"
#include "recon/deblock/strength_map.h"

namespace jvt {

// The values of disable_deblocking_filter_idc.
enum class DeblockIdc : uint8_t { kAllEdges = 0, kOff = 1, kInsideSlice = 2 };

struct SliceDeblockRecord {
  DeblockIdc disable_deblocking_filter_idc = DeblockIdc::kOff;
  int8_t FilterOffsetA = 0;
  int8_t FilterOffsetB = 0;
};

struct MbDeblockRecord {
  uint16_t mbSliceIndex = 0;
  uint8_t mbQp = 0;
  uint8_t mbChromaQp = 0;
};

// Made once for a picture size and reused for every picture; LoopFilterInit is the way to make one.
struct LoopFilterContext {
  LoopFilterContext(int width_in_mbs, int height_in_mbs);

  int MbAddress(int mb_x, int mb_y) const { return mb_y * widthInMbs + mb_x; }

  int widthInMbs;
  int heightInMbs;
  // The motion of each 4x4 luma block, in rows of 4 * widthInMbs. Stale in intra macroblocks.
  std::vector<const MotionRecord*> mbRecordGrid;
  std::vector<SliceDeblockRecord> sliceRecords;
  SemaphoreObject sliceLock;  // Guards sliceRecords while the slice jobs run.
  // One entry per macroblock, in raster order.
  std::vector<MbDeblockRecord> mbs;
  std::vector<uint32_t> codedBlockMasks;  // All zero between pictures.
  BoundaryStrengthMap bsMap;
  // One per macroblock row: the left filtering job hands the row to the right one. All are taken
  // between pictures.
  std::vector<SignalObject> rowDone;
};

// A context for pictures of `width_in_mbs` x `height_in_mbs` macroblocks, with every mask clear.
// Throws std::bad_alloc. The owner frees it with LoopFilterFree.
std::unique_ptr<LoopFilterContext> LoopFilterInit(int width_in_mbs, int height_in_mbs);
void LoopFilterFree(std::unique_ptr<LoopFilterContext>& context);

// Gives each of the picture's slices a record, which says "not filtered" until the slice stores its
// own. Allocates only when the picture has more slices than any before it.
void LoopFilterBeginPicture(LoopFilterContext& context, int slice_count);

// Registers a slice with the values of its header; any job of the picture may call it at any time.
// A `slice_index` beyond the picture's count grows the table, whose new records say "not
// filtered"; kOutOfMemory if that fails, kParamErr for a negative index.
[[nodiscard]] Result LoopFilterStoreSliceParams(LoopFilterContext& context, int slice_index,
                                                int disable_deblocking_filter_idc,
                                                int slice_alpha_c0_offset_div2,
                                                int slice_beta_offset_div2);

// Notes a finished (or concealed) macroblock. For I_PCM, `qp` is 0 and `chroma_qp` is what
// chroma_qp_index_offset makes of QP 0.
inline void LoopFilterNoteMb(LoopFilterContext& context, int mb_address, int slice_index, int qp,
                             int chroma_qp) {
  context.mbs[mb_address] = {static_cast<uint16_t>(slice_index), static_cast<uint8_t>(qp),
                             static_cast<uint8_t>(chroma_qp)};
}

// Notes which luma blocks of an inter macroblock have coefficients; `total_coeff` is in block
// order.
inline void LoopFilterSetMbMask(LoopFilterContext& context, int mb_x, int mb_y,
                                std::span<const uint8_t, 16> total_coeff) {
  context.codedBlockMasks[context.MbAddress(mb_x, mb_y)] = MakeCodedBlockMask(total_coeff);
}

void LoopFilterClearMbMasks(LoopFilterContext& context);

// Whether any slice of the picture asks for filtering.
[[nodiscard]] bool LoopFilterHasEnabledSlice(const LoopFilterContext& context);

// Deblocks `picture` in place, on at most two threads of `pool`, and clears the masks. Every
// macroblock must have been noted. Allocates nothing.
void LoopFilterRunPicture(LoopFilterContext& context, PictureBuffer& picture,
                          const MotionRecordPool& motion_pool, ThreadPool& pool);

}  // namespace jvt
