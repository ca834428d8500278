/*
 * Allocates a frame's storage once, then clears its per-picture state for each reuse.
 */
#include "core/frame.h"

namespace jvt {

std::unique_ptr<Frame> CreateFrame(const FrameFormat& format) {
  auto frame = std::make_unique<Frame>();
  if (format.kind == FrameKind::kNoPicture) return frame;
  AllocPictureBuffer(format.width, format.height, frame->picture);
  frame->motionRecords.Init(format.width, format.height, format.sliceContextCount);
  // Runs last, so the hook finds samples and motion storage allocated; kNoPicture frames never
  // reach it.
  if (format.outfit) format.outfit(*frame);
  return frame;
}

void ResetFrame(Frame& frame) {
  frame.lookAheadBusy = frame.refStoreBusy = false;
  // The defaults include outputDone = true; poolId and serial keep their values.
  frame.pixInfo = {};
  InvalidateHalfSampleCache(frame.picture);
  frame.motionRecords.Rewind();
}

}  // namespace jvt
