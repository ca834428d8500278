/*
 * Hands out frames from a stack of free ones. Holders only clear a frame's busy flags; when the
 * stack runs dry, a scan of all frames collects the idle ones, and a new frame is made only if it
 * finds none. The frames belong to all_frames_, and the stack merely points at them.
 */
#include "core/frame_pool.h"

namespace jvt {

Result FreeFrameList::Init(int count, const FrameFormat& format) {
  format_ = format;
  for (int i = 0; i < count; ++i) JVT_TRY(AddFrame());
  return Result::kOk;
}

Frame* FreeFrameList::GetFreeFrame() {
  if (free_stack_.empty()) RecycleFrames();
  if (free_stack_.empty() && Failed(AddFrame())) return nullptr;
  Frame* frame = free_stack_.back();
  free_stack_.pop_back();
  frame->serial = ++frames_handed_out_;
  return frame;
}

void FreeFrameList::ResetAllFrames() {
  // Frames still on the stack would otherwise be pushed a second time.
  free_stack_.clear();
  for (const auto& frame : all_frames_) frame->lookAheadBusy = frame->refStoreBusy = false;
  RecycleFrames();
}

Result FreeFrameList::AddFrame() {
  if (FrameCount() == kMaxFrames) return Result::kFailed;
  return CatchOutOfMemory([this] {
    free_stack_.reserve(kMaxFrames);  // So that recycling never allocates.
    Frame& frame = *all_frames_.emplace_back(CreateFrame(format_));
    // Counted after the frame is added, so ids run from 1 to 255.
    frame.poolId = static_cast<uint8_t>(FrameCount());
    free_stack_.push_back(&frame);
    return Result::kOk;
  });
}

// Runs only while the free stack is empty, so no frame gets onto it twice.
void FreeFrameList::RecycleFrames() {
  for (const auto& frame : all_frames_) {
    if (frame->lookAheadBusy || frame->refStoreBusy) continue;
    ResetFrame(*frame);
    free_stack_.push_back(frame.get());
  }
}

}  // namespace jvt
