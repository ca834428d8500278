/*
 * Search fills one field of vectors against the stored anchor, the measures then reduce it to
 * single numbers, and MotionDeviation must see run 1 after each new anchor, since that call stores
 * the baseline for longer runs.
 */
#include "control/lookahead/anchor_motion.h"

#include <cassert>
#include <cmath>

#include "encoder/motion/frame_motion_passes.h"

namespace jvt {
namespace {

constexpr int kSearchRange = 16;

// Keeps a vertical vector from dividing by zero.
constexpr double kTinyOffset = 0.00001;

// Rounds to the nearest whole sample, halves upwards: 6 gives 2 and -6 gives -1.
constexpr int WholeSamples(int quarter_samples) { return (quarter_samples + 2) >> 2; }

}  // namespace

AnchorMotion::AnchorMotion(const compParams& params)
    : picture_samples_(static_cast<double>(params.Area())),
      field_(params.WidthInMbs(), params.HeightInMbs()),
      first_motion_(field_.MbCount()) {}

void AnchorMotion::Search(ThreadPool& pool, const Frame& frame) {
  assert(anchor_ && anchor_->lookAheadBusy);
  RunCoarseMotionPass(pool, kSearchRange, anchor_, nullptr, 0, frame, field_);
}

double AnchorMotion::DirectionSpread() const {
  double sum = 0, squares = 0;
  for (int mb = 0; mb < field_.MbCount(); ++mb) {
    const MotionVector mv = field_.GetEntry(mb).mv[0];
    const double angle = std::atan(WholeSamples(mv.y) / (WholeSamples(mv.x) + kTinyOffset));
    sum += angle;
    squares += angle * angle;
  }
  return (squares - sum) / (picture_samples_ - 1);
}

double AnchorMotion::MotionDeviation(int run) {
  int64_t sum = 0, deviation = 0;
  for (int mb = 0; mb < field_.MbCount(); ++mb) {
    const MotionVector mv = field_.GetEntry(mb).mv[0];
    const int motion = WholeSamples(mv.x) + WholeSamples(mv.y);
    if (run == 1) first_motion_[mb] = static_cast<int16_t>(motion);
    sum += motion;
    // Steady motion grows with the distance: after 3 samples in the first frame, 7 at run 2 is off
    // by |7 - 2 * 3| = 1.
    deviation += std::abs(motion - run * first_motion_[mb]);
  }
  const int count = run * field_.MbCount();
  // Whole division drops the fraction, so a mean below one sample becomes 0.
  mean_motion_ = sum / count;
  return static_cast<double>(deviation) / count;
}

}  // namespace jvt
