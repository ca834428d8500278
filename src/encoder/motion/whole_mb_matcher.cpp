#include "encoder/motion/whole_mb_matcher.h"

#include <array>
#include <bit>

#include "encoder/motion/mv_rate.h"

namespace jvt {
namespace {

constexpr int kWholeStep = 4;  // Quarter samples.

constexpr std::array<MotionVector, 8> kDirections = {
    {{0, -1}, {0, 1}, {1, 0}, {1, -1}, {1, 1}, {-1, 0}, {-1, -1}, {-1, 1}}};

constexpr unsigned kAllDirections = 0xFF;

// After a move in each direction: one bit for each neighbour that the last round has not tried.
constexpr auto kNewDirections = [] {
  std::array<unsigned, kDirections.size()> masks{};
  for (size_t move = 0; move < masks.size(); ++move) {
    for (size_t i = 0; i < kDirections.size(); ++i) {
      const MotionVector offset = kDirections[move] + kDirections[i];
      const bool beyond = offset.x * offset.x > 1 || offset.y * offset.y > 1;
      masks[move] |= unsigned{beyond} << i;
    }
  }
  return masks;
}();

}  // namespace

MatchedVector PatternSearchStepHalving(const WholeMbMatcher& matcher, const Frame& reference,
                                       const StepHalvingSettings& settings, MotionVector start,
                                       uint32_t start_sad) {
  MatchedVector best = {WholePart(start), {start_sad, static_cast<uint16_t>(start_sad), 0}};
  const MvRate rate = {start, settings.lambdaMv};
  // No other vector costs less than this, however well it matches.
  const uint32_t least_cost = rate.Cost(start);
  int step = start_sad > kWideSearchSad ? 8 * kWholeStep : 2 * kWholeStep;
  unsigned directions = kAllDirections;
  while (step >= kWholeStep && best.cost.total > least_cost) {
    const MotionVector centre = best.mv;
    if (std::max(centre.x, centre.y) + step > 4 * settings.range) directions = 0;
    int move = -1;
    for (; directions != 0; directions &= directions - 1) {
      const int i = std::countr_zero(directions);
      const MotionVector mv = centre + MakeMv(step * kDirections[i].x, step * kDirections[i].y);
      const uint32_t mv_rate = rate.Cost(mv);
      if (mv_rate >= best.cost.total || !settings.limits.Allows(mv)) continue;
      const uint32_t sad = matcher.CandidateCostUni(reference, mv);
      if (sad + mv_rate >= best.cost.total) continue;
      best = {mv, {sad + mv_rate, static_cast<uint16_t>(sad), static_cast<uint16_t>(mv_rate)}};
      move = i;
    }
    // The cost of a fractional start says nothing of the whole-sample vector that stood in for it.
    const bool centre_unmeasured = centre != start && centre == WholePart(start);
    directions = move < 0 || centre_unmeasured ? kAllDirections : kNewDirections[move];
    if (move < 0) step /= 2;
  }
  return best;
}

}  // namespace jvt
