/*
 * Turns the peer's two slice lists into what one slice must do. Skipping is looked up by the
 * slice's exact first macroblock. Intra coding follows from gaps in the received list, searched
 * within the slice's sub-frame if there is a layout, and otherwise from a mere count of entries.
 */
#include "encoder/slice_feedback.h"

#include <algorithm>

#include "encoder/slice_split.h"

namespace jvt {
namespace {

bool HasEntryIn(const SliceList& list, MbRange range) {
  const auto entries = list.Entries();
  return std::any_of(entries.begin(), entries.end(),
                     [range](int first_mb) { return range.Contains(first_mb); });
}

// The peer counts slices as if there were four sub-frames, with equal shares of the slices.
bool SubFrameLost(const SliceList& received, const Palaver1x4Config& layout, int slice_count,
                  int mb_addr) {
  const int sub_frame_mbs = layout.MbsPerSubFrame();
  const int start = mb_addr - mb_addr % sub_frame_mbs;
  for (int i = 0; i < slice_count / Palaver1x4Config::kMaxSubFrames; ++i) {
    // With 320x240 sub-frames of 300 macroblocks and 8 slices, a sub-frame is searched in 2 ranges
    // of 1200 / 8 = 150.
    const int slice_mbs = sub_frame_mbs * Palaver1x4Config::kMaxSubFrames / slice_count;
    if (!HasEntryIn(received, {start + i * slice_mbs, slice_mbs})) return true;
  }
  return false;
}

}  // namespace

SliceRequest RequestForSlice(const SliceFeedback& feedback,
                             const std::optional<Palaver1x4Config>& layout, int slice_count,
                             int first_mb, bool flagged_intra) {
  SliceRequest request{flagged_intra, HasEntryIn(feedback.skipped, {first_mb, 1})};
  if (feedback.received.count > 0) {
    // A report replaces flagged_intra, even when that is set and nothing was lost.
    request.forceIntra = layout ? SubFrameLost(feedback.received, *layout, slice_count, first_mb)
                                : static_cast<int>(feedback.received.count) != slice_count;
  }
  return request;
}

}  // namespace jvt
