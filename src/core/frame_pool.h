// The pool from which an encoder or a decoder takes all its frames.
#pragma once

#include <memory>
#include <vector>

#include "core/frame.h"
#include "platform/result.h"

namespace jvt {

// Frames of one format. It is used by one thread, and its frames live as long as it does.
class FreeFrameList {
 public:
  static constexpr int kMaxFrames = 255;  // A pool id is one byte, and 0 means no picture.

  // Makes the first `count` frames. kOutOfMemory, or kFailed for more than kMaxFrames.
  Result Init(int count, const FrameFormat& format);

  // A frame that nobody holds, reset; the pool grows if there is none. Null when it cannot. The
  // caller sets one of the frame's busy flags before it asks again.
  Frame* GetFreeFrame();

  // Takes every frame back, whoever holds it.
  void ResetAllFrames();

  int FrameCount() const { return static_cast<int>(all_frames_.size()); }

 private:
  Result AddFrame();
  void RecycleFrames();

  FrameFormat format_;
  std::vector<std::unique_ptr<Frame>> all_frames_;
  std::vector<Frame*> free_stack_;
  uint64_t frames_handed_out_ = 0;
};

}  // namespace jvt
