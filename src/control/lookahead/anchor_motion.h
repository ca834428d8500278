// The motion of the newest frame since the last anchor. While it stays steady, B pictures suit it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame.h"
#include "encoder/comp_params.h"
#include "encoder/motion/motion_field.h"
#include "platform/thread_pool.h"

namespace jvt {

class AnchorMotion {
 public:
  explicit AnchorMotion(const compParams& params);

  // The frame stays in the look-ahead for as long as others are measured against it.
  void SetAnchor(const Frame& anchor) { anchor_ = &anchor; }

  // Searches `frame` in the anchor; the measures below then describe it.
  void Search(ThreadPool& pool, const Frame& frame);

  // How much the vectors' directions vary.
  double DirectionSpread() const;

  // How far, in samples per frame, the motion strays from that of the first frame after the anchor.
  // `run` is the distance to the anchor. It also takes the mean motion.
  double MotionDeviation(int run);

  // Whether the last MotionDeviation found the picture moving by a sample a frame or more.
  bool Moves() const { return mean_motion_ != 0; }

 private:
  double picture_samples_;
  const Frame* anchor_ = nullptr;
  MotionField field_;
  std::vector<int16_t> first_motion_;  // By macroblock.
  int64_t mean_motion_ = 0;
};

}  // namespace jvt
