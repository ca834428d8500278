#include "recon/deblock/loop_filter.h"

#include <algorithm>

#include "platform/processor.h"
#include "recon/deblock/boundary_strengths.h"
#include "recon/deblock/chroma_filter.h"
#include "recon/deblock/luma_filter.h"

namespace jvt {
namespace {

void ComputeBoundaryStrengthRows(LoopFilterContext& context, const MotionRecordPool& motion_pool,
                                 int first_row, int end_row) {
  const auto compute = UseSse2() ? ComputeBoundaryStrengthsSSE2 : ComputeBoundaryStrengths;
  compute(context, motion_pool, first_row, end_row);
}

// The strengths of the top and of the bottom half of the macroblock rows.
void LoopFilterJobBsTop(LoopFilterContext& context, const MotionRecordPool& motion_pool) {
  ComputeBoundaryStrengthRows(context, motion_pool, 0, context.heightInMbs / 2);
}

void LoopFilterJobBsBottom(LoopFilterContext& context, const MotionRecordPool& motion_pool) {
  ComputeBoundaryStrengthRows(context, motion_pool, context.heightInMbs / 2, context.heightInMbs);
}

// The first macroblock of a row that belongs to the right job, 1..widthInMbs. The split moves one
// to the left with each row, so the left job never needs a macroblock of the right one, not even
// the one above and to the right, whose left edge changes the macroblock above. Any start from
// heightInMbs to widthInMbs keeps every split within the row.
//
// The left job also filters the chroma of the whole picture, which takes about 0.4 of the time of
// the luma. So it gets 30 % of the luma macroblocks, rows of s - row for s = 0.3 W + (H - 1) / 2,
// and both jobs end at about the same time.
int SplitColumn(const LoopFilterContext& context, int row) {
  const int width = context.widthInMbs;
  const int height = context.heightInMbs;
  return std::clamp(3 * width / 10 + (height - 1) / 2, height, width) - row;
}

void LoopFilterJobLeft(LoopFilterContext& context, PictureBuffer& picture) {
  for (int row = 0; row < context.heightInMbs; ++row) {
    DeblockLumaWindow(context, picture, {0, SplitColumn(context, row), row, row + 1});
    SignalSemaphoreObject(context.rowDone[row]);
  }
  DeblockChromaPicture(context, picture);
}

void LoopFilterJobRight(LoopFilterContext& context, PictureBuffer& picture) {
  for (int row = 0; row < context.heightInMbs; ++row) {
    WaitHandleObject(context.rowDone[row]);
    DeblockLumaWindow(context, picture,
                      {SplitColumn(context, row), context.widthInMbs, row, row + 1});
  }
}

void LoopFilterJobSerial(const LoopFilterContext& context, PictureBuffer& picture) {
  DeblockLumaWindow(context, picture, {0, context.widthInMbs, 0, context.heightInMbs});
  DeblockChromaPicture(context, picture);
}

}  // namespace

LoopFilterContext::LoopFilterContext(int width_in_mbs, int height_in_mbs)
    : widthInMbs(width_in_mbs),
      heightInMbs(height_in_mbs),
      mbRecordGrid(size_t{16} * width_in_mbs * height_in_mbs),
      mbs(mbRecordGrid.size() / 16),
      codedBlockMasks(mbs.size()),
      bsMap(AllocCacheAlignedZeroed<MbStrengths>(mbs.size())),
      rowDone(height_in_mbs) {}

std::unique_ptr<LoopFilterContext> LoopFilterInit(int width_in_mbs, int height_in_mbs) {
  return std::make_unique<LoopFilterContext>(width_in_mbs, height_in_mbs);
}

void LoopFilterFree(std::unique_ptr<LoopFilterContext>& context) { context.reset(); }

void LoopFilterBeginPicture(LoopFilterContext& context, int slice_count) {
  context.sliceRecords.assign(slice_count, SliceDeblockRecord{});
}

Result LoopFilterStoreSliceParams(LoopFilterContext& context, int slice_index,
                                  int disable_deblocking_filter_idc, int slice_alpha_c0_offset_div2,
                                  int slice_beta_offset_div2) {
  if (slice_index < 0) return Result::kParamErr;
  const ScopedLock lock(context.sliceLock);
  return CatchOutOfMemory([&] {
    // The table grows only for a slice that LoopFilterBeginPicture did not count.
    if (slice_index >= std::ssize(context.sliceRecords)) {
      context.sliceRecords.resize(size_t{1} + slice_index);
    }
    context.sliceRecords[slice_index] = {static_cast<DeblockIdc>(disable_deblocking_filter_idc),
                                         static_cast<int8_t>(2 * slice_alpha_c0_offset_div2),
                                         static_cast<int8_t>(2 * slice_beta_offset_div2)};
    return Result::kOk;
  });
}

void LoopFilterClearMbMasks(LoopFilterContext& context) {
  std::fill(context.codedBlockMasks.begin(), context.codedBlockMasks.end(), 0);
}

bool LoopFilterHasEnabledSlice(const LoopFilterContext& context) {
  return std::ranges::any_of(context.sliceRecords, [](const SliceDeblockRecord& slice) {
    return slice.disable_deblocking_filter_idc != DeblockIdc::kOff;
  });
}

void LoopFilterRunPicture(LoopFilterContext& context, PictureBuffer& picture,
                          const MotionRecordPool& motion_pool, ThreadPool& pool) {
  ThreadPoolRunJobs(pool, 2, [&](int half) {
    (half == 0 ? LoopFilterJobBsTop : LoopFilterJobBsBottom)(context, motion_pool);
  });
  if (context.widthInMbs >= context.heightInMbs) {
    // Jobs are claimed in order, so the left one, which never waits, always starts first.
    ThreadPoolRunJobs(pool, 2, [&](int job) {
      (job == 0 ? LoopFilterJobLeft : LoopFilterJobRight)(context, picture);
    });
  } else {
    LoopFilterJobSerial(context, picture);
  }
  LoopFilterClearMbMasks(context);
}

}  // namespace jvt
