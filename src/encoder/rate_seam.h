// The one seam through which the encoder core reaches rate control and the multi-pass QP plan.
// Encoder control implements both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/frame.h"
#include "encoder/comp_params.h"

namespace jvt {

// The QP of the latest picture of each type. The first P picture also stands in for a B picture
// that has not come yet, and the first I picture for a P picture.
struct LastQps {
  std::optional<int> b;
  std::optional<int> p;
  int i = 0;

  void Note(SliceType type, int qp) {
    if (type == SliceType::kB || (type == SliceType::kP && !b)) b = qp;
    if (type == SliceType::kP || (type == SliceType::kI && !p)) p = qp;
    if (type == SliceType::kI) i = qp;
  }

  // What a picture of this type starts from.
  std::optional<int> Before(SliceType type) const { return type == SliceType::kB ? b : p; }
};

struct PictureToCode {
  Frame& frame;  // It still holds the source samples; its motion analysis has run.
  const std::array<RefList, 2>& refLists;
  const Frame* pendingB;  // The earliest B picture that waits, if runs of B pictures are 1 long.
  const LastQps& lastQps;
};

// What a macroblock took.
struct MbBits {
  int total = 0;
  int texture = 0;  // The residual's share.
  int skip = 0;     // The share of mb_skip_run or mb_skip_flag.
  // How far its QP lies above the one that it asked for, where CAVLC could not write its levels at
  // that one.
  int qpRise = 0;
};

// The controllers that compParams::rcType selects.
class RateControl {
 public:
  virtual ~RateControl() = default;

  // Returns the picture's QP, and may mark the frame as skipped.
  virtual int RC_BeforeEncoding(const PictureToCode& picture) = 0;

  // Learns what the picture took, and returns its QP as the controller sees it: a mean, if it
  // chose one for each macroblock.
  virtual float RC_AfterEncoding(Frame& frame, int qp, int64_t bits, int64_t texture_bits) = 0;

  // If this is true, the slice jobs call the two below for every macroblock, from their threads.
  virtual bool ControlsMacroblocks() const = 0;
  virtual int ComputeMbQp(int mb_addr) = 0;
  virtual void UpdateMb(int mb_addr, const MbBits& bits) = 0;
};

// Builds the controllers for parameters that ask for rate control. Throws std::bad_alloc.
using RateControlFactory = std::unique_ptr<RateControl> (*)(const compParams& params);

// What a pass of multi-pass encoding is to do with each frame, by its index in display order.
class QpPlan {
 public:
  virtual int GetFrameQp(uint32_t display_index) const = 0;
  virtual void SetFrameQp(uint32_t display_index, int qp) = 0;
  // Whether the frame stays as the pass before coded it.
  virtual bool GetSkipEncoding(uint32_t display_index) const = 0;
  // The masking strength that gets the nominal QP; 0 if there is none.
  virtual uint32_t GetRefLumaSad() const = 0;
  virtual void CountFrameEncoded() = 0;

 protected:
  ~QpPlan() = default;
};

}  // namespace jvt
