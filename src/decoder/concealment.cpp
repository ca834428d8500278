/*
 * Fills the macroblocks that the plan reports as uncovered and notes each in the motion records
 * and the loop filter, so it has to run before the filter does.
 */
#include "decoder/concealment.h"

#include "core/picture_fills.h"

namespace jvt {

int ConcealUncoveredMbs(const SlicePlan& plan, const Frame* source, Frame& frame,
                        LoopFilterContext& loop_filter) {
  const int width_in_mbs = frame.picture.WidthInMbs();
  const int last_slice = plan.Jobs().back().sliceIndex;
  int concealed = 0;
  // `end` is exclusive, but the fills take the last address: 5 to 8 passes 5 and 7 and counts 3.
  plan.ForEachUncoveredRange([&](int first, int end) {
    if (source) {
      ConcealCopyMbs(first, end - 1, width_in_mbs, source->picture, frame.picture);
    } else {
      ConcealGreyMbs(first, end - 1, width_in_mbs, frame.picture);
    }
    for (int mb_addr = first; mb_addr < end; ++mb_addr) {
      frame.motionRecords.MarkIntraMb(mb_addr);
      LoopFilterNoteMb(loop_filter, mb_addr, last_slice, 0, 0);
    }
    concealed += end - first;
  });
  return concealed;
}

}  // namespace jvt
