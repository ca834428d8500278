/*
 * Frames shift through a vector with the newest in front, marked busy from Push until they drop
 * off the back, while a separate flag tracks whether HandBack has passed them on.
 */
#include "control/lookahead/frame_ring.h"

#include <algorithm>

namespace jvt {
namespace {

void Release(const PrecompFrameRing::Slot& slot) {
  if (slot.frame) slot.frame->lookAheadBusy = false;
}

}  // namespace

PrecompFrameRing::PrecompFrameRing(int look_ahead, int b_frames, int extra_look_behind,
                                   int min_slots)
    : look_ahead_(look_ahead),
      b_frames_(b_frames),
      behind_count_(1 + b_frames + extra_look_behind),
      slots_(std::max(look_ahead + behind_count_, min_slots)) {}

PrecompFrameRing::~PrecompFrameRing() { std::ranges::for_each(slots_, Release); }

void PrecompFrameRing::Push(Frame* frame, bool force_anchor) {
  // This comes before the shift, which overwrites the last slot; otherwise its frame would stay
  // marked busy.
  Release(slots_.back());
  std::shift_right(slots_.begin(), slots_.end(), 1);
  slots_.front() = {frame, frame != nullptr, force_anchor};
  if (frame) frame->lookAheadBusy = true;
}

void PrecompFrameRing::HandBack(std::vector<Frame*>& frames) {
  const int oldest = look_ahead_ + b_frames_;
  if (!slots_[oldest].pending) return;
  const auto is_anchor = [](const Slot& slot) {
    return slot.pending && slot.frame->pixInfo.isReference;
  };
  // The search starts at the newest end, so as many frames as possible leave together: with B, P,
  // B from current to oldest, the P and the older B go.
  int newest_anchor = look_ahead_;
  while (newest_anchor <= oldest && !is_anchor(slots_[newest_anchor])) ++newest_anchor;
  for (int i = oldest; i >= newest_anchor; --i) {
    if (slots_[i].pending) frames.push_back(slots_[i].frame);
    // The frame keeps its slot, so the look-behind can still read it.
    slots_[i].pending = false;
  }
}

bool PrecompFrameRing::HasPending() const { return std::ranges::any_of(slots_, &Slot::pending); }

PrecompFrameRing::Slot PrecompFrameRing::GetSlot(int index) const {
  return index >= 0 && index < std::ssize(slots_) ? slots_[index] : Slot{};
}

}  // namespace jvt
