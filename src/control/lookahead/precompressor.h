// The look-ahead: source frames wait here while their texture and motion are measured and their
// types are decided, and leave for the encoder core in groups.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "control/lookahead/frame_ring.h"
#include "control/lookahead/frame_type_selector.h"
#include "control/multipass/multi_pass_comp.h"
#include "core/frame.h"
#include "encoder/comp_params.h"
#include "platform/thread_pool.h"

namespace jvt {

// It serves one pass. The pool, the controller and every frame given to it outlive it.
class Precompressor {
 public:
  // `multi_pass` is null for a single pass. Only this may throw std::bad_alloc.
  Precompressor(const compParams& params, MultiPassComp* multi_pass, ThreadPool& pool);

  // Takes the next frame, or null to move the window on without one. Returns the frames that leave,
  // in display order; the view holds until the next call.
  std::span<Frame* const> ProcessFrame(Frame* frame, bool force_anchor);

  bool HasPendingFrames() const { return ring_.HasPending(); }

 private:
  bool IsLaterPass() const { return multi_pass_ && multi_pass_->IsLaterPass(); }

  void AnalyseNewest(Frame& newest);
  void RecallNewest(Frame& newest);
  void CompareWithPrevious(const Frame& previous, Frame& newest);
  // The current frame's masking strength, then the types that the selector settles.
  void DecideCurrent();
  void MaskCurrent(Frame& current);
  void CollectMotionCosts();

  const compParams params_;
  MultiPassComp* const multi_pass_;
  ThreadPool& pool_;
  PrecompFrameRing ring_;
  FrameTypeSelector selector_;

  // Reserved once, and reused by every step.
  std::vector<uint32_t> older_costs_;
  std::vector<uint32_t> newer_costs_;
  std::vector<Frame*> leaving_;
};

// Throws std::bad_alloc when memory is short.
std::unique_ptr<Precompressor> CreatePrecompressor(const compParams& params,
                                                   MultiPassComp* multi_pass, ThreadPool& pool);

// Leaves `precompressor` null. The frames that it still holds go back to the pool.
void DestroyPrecompressor(std::unique_ptr<Precompressor>& precompressor);

}  // namespace jvt
