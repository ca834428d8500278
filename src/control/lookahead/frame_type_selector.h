// Decides which source frames become IDR, I, P and B pictures.
//
// The fixed pattern decides for the look-ahead's current frame; the variable one for its newest, by
// the motion. The first of several passes only stores these decisions, for the later ones to
// replay, and itself codes a simple pattern.
//
// Whatever the rules say, the frame before an IDR picture or before a gap in the look-ahead is an
// anchor, and no run of B pictures is longer than the look-ahead can hand on.
#pragma once

#include <cstdint>
#include <optional>

#include "control/frame_type_code.h"
#include "control/lookahead/anchor_motion.h"
#include "control/lookahead/frame_ring.h"
#include "control/multipass/multi_pass_comp.h"
#include "encoder/comp_params.h"

namespace jvt {

class FrameTypeSelector {
 public:
  // `multi_pass` is null for a single pass; else its pass is the one that this selector serves.
  FrameTypeSelector(const compParams& params, MultiPassComp* multi_pass);

  // Gives the variable pattern the motion of the newest frame. Without it, that becomes an anchor.
  void MeasureMotion(ThreadPool& pool, const Frame& previous, const Frame& newest);

  // Called after every push. It leaves the type of the current frame in its PixInfo.
  void Select(const PrecompFrameRing& ring);

 private:
  using Slot = PrecompFrameRing::Slot;

  // Of the variable pattern's key frames.
  enum class Cycle {
    kIdle,
    kNow,
    kNextFrame,
    kAtEndOfRun,
  };

  bool IsAnchor(const Frame& frame) const;
  void ForceAnchor(Frame* frame);
  void CloseRunBeforeGap(Frame& frame);

  void Decide(const Slot& slot, Frame* before, const Frame* after);
  void UpdatePeriods(float frame_rate);
  FrameTypeCode DecideFixed(const Slot& slot, const Frame* after) const;
  FrameTypeCode DecideVariable(const Slot& slot);
  void UpdateCycles(const Frame& frame);
  FrameTypeCode DecideByMotion(const Frame& frame);
  FrameTypeCode SimplePattern(const Slot& slot) const;
  void NoteDecision(FrameTypeCode code, uint32_t index);

  bool IdrFallsOn(uint32_t index) const { return (index - last_idr_) % idr_period_ == 0; }
  bool IFallsOn(uint32_t index) const { return (index - last_i_) % i_period_ == 0; }

  const compParams params_;
  MultiPassComp* const multi_pass_;
  const PassKind pass_;
  const int longest_run_;  // Of B pictures.

  uint32_t idr_period_;  // Frames; at least 1.
  uint32_t i_period_;
  uint32_t last_idr_ = 0;  // Display indices.
  uint32_t last_i_ = 0;
  std::optional<uint32_t> last_decided_;
  int b_count_ = 0;  // Since the last anchor.

  // The variable pattern only.
  std::optional<AnchorMotion> motion_;
  bool motion_measured_ = false;  // For the newest frame.
  Cycle idr_state_ = Cycle::kIdle;
  Cycle i_state_ = Cycle::kIdle;
};

}  // namespace jvt
