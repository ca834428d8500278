// The window through which source frames pass on their way to the encoder core.
//
//   slot   0 ... lookAhead-1 | lookAhead | ... lookAhead+B | ...
//          newer frames      | current   | its group       | look-behind
//
// Each push moves every frame on by one slot. A frame's type is settled by the time that it is
// current, and it is handed back, with the anchor that it needs, before it leaves the group.
#pragma once

#include <vector>

#include "core/frame.h"

namespace jvt {

class PrecompFrameRing {
 public:
  struct Slot {
    Frame* frame = nullptr;
    bool pending = false;  // It has a frame that is not handed back yet.
    bool forceAnchor = false;
  };

  // The ring holds its frames for `min_slots` pushes, even where the look-behind ends sooner.
  PrecompFrameRing(int look_ahead, int b_frames, int extra_look_behind, int min_slots);
  PrecompFrameRing(const PrecompFrameRing&) = delete;
  PrecompFrameRing& operator=(const PrecompFrameRing&) = delete;
  ~PrecompFrameRing();

  // A null frame leaves a gap. The frame that drops out is released.
  void Push(Frame* frame, bool force_anchor);

  // Appends the frames that must leave now, in display order; the last of them is an anchor.
  void HandBack(std::vector<Frame*>& frames);

  bool HasPending() const;

  // An empty slot, if there is none that far away.
  Slot GetSlot(int index) const;
  Slot GetNewer(int distance) const { return GetSlot(look_ahead_ - distance); }
  Slot GetOlder(int distance) const {
    return distance < behind_count_ ? GetSlot(look_ahead_ + distance) : Slot{};
  }

 private:
  int look_ahead_;
  int b_frames_;
  int behind_count_;  // The current slot, its group and the look-behind.
  std::vector<Slot> slots_;
};

}  // namespace jvt
