/*
 * Solves for a nominal QP, a refLumaSad or a segment correction by trying values in the AMQP
 * estimates of MPMetaData and closing in on the target. The first search walks in single QP steps;
 * the other two bracket the target and then halve the bracket, at most kMaxProbes times. Each
 * expects the AMQP to move one way as the searched value grows. The frame data is only read, so
 * applying the result is left to the caller.
 */
#include "control/multipass/amqp_search.h"

#include <cmath>

#include "core/qp.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

constexpr int kMaxProbes = 14;

// Two values of refLumaSad between which the AMQP crosses the target; it falls as they grow.
struct SadBracket {
  int above;  // The AMQP is above the target here.
  int below;
};

template <typename Excess>
std::optional<SadBracket> BracketRefLumaSad(Excess excess) {
  // The far end moves away from 1000 in steps of 20 percent, for example 1000, 1200, 1440, 1728
  // upwards or 1000, 800, 640, 512 downwards. The near end stays at 1000. Truncation lets the
  // downward walk reach 0. An exact hit at 1000 returns a bracket of zero width, which the
  // caller's first probe accepts.
  constexpr int kStart = 1000;
  const bool grow = excess(kStart) > 0;
  int far = kStart;
  for (int steps = 0; steps < (grow ? 20 : 30); ++steps) {
    if (grow && excess(far) <= 0) return SadBracket{kStart, far};
    if (!grow && excess(far) >= 0) return SadBracket{far, kStart};
    far = static_cast<int>(far * (grow ? 1.2 : 0.8));
  }
  return std::nullopt;
}

// Looks for a QP delta with which some masking multiplier gives a segment the target AMQP.
class MultiplierSearch {
 public:
  MultiplierSearch(const MPMetaData& frames, QpSetting setting, FrameRange range, double target)
      : frames_(frames), setting_(setting), range_(range), target_(target) {}

  // The delta moves one way only, and only when masking alone cannot reach the target.
  bool Bracket(double first_guess) {
    while (setting_.nominalQp + delta_ >= 10 && setting_.nominalQp + delta_ <= 45) {
      // The flags are cleared for each delta because an AMQP found with another delta says nothing
      // about this one.
      found_low_ = found_high_ = false;
      // The downward probes may find the high end on the way. If 0.8 of the guess lands above the
      // target and 0.68 below it, both ends are known and the upward probes are skipped.
      Probe(first_guess * 0.8f, 0.85f, found_low_);
      if (found_low_ && !found_high_) Probe(first_guess * 1.2f, 1.2f, found_high_);
      if (found_low_ && found_high_) return true;
      // No low end means that even small multipliers overshoot, so the QP goes down; no high end
      // means that it must go up. A change of direction ends the search, which would otherwise
      // swing between two deltas.
      const int step = found_low_ ? 1 : -1;
      if (step * delta_ < 0) return false;
      delta_ += step;
    }
    return false;
  }

  // Needs a Bracket call that returned true, so that both ends belong to the current delta. A miss
  // is accepted within 0.1 percent of the target.
  SegmentCorrection Bisect() {
    for (int round = 1; round <= kMaxProbes; ++round) {
      const double multiplier = (low_ + high_) * 0.5;
      const double miss = std::abs(Try(multiplier) - target_) / target_;
      if (miss <= 0.001 && round < kMaxProbes) return {multiplier, delta_};
    }
    Diagnose(
        "proposedMultFactor interpolation failed in Buffer segment correction (not very serious)\n"
        "\t\tnewTargeAvgMaskedQp = %g   achievedAvgMaskedQp = %g \n",
        target_, Amqp(high_));
    // Try puts a multiplier here only when its AMQP is at or above the target, so the fallback
    // errs towards the higher QP.
    return {high_, delta_};
  }

  void ReportFailure() const {
    Diagnose("\nproposedMultFactor extrapolation failure in Buffer segment correction\n");
    Diagnose("in segment: startfrm %6d endfrm %6d  targetAmqp = %10g\n", range_.start, range_.end,
             target_);
    Diagnose(
        "prevMultFactor0 = %g  amqp0 = %g    prevMultFactor1 = %g  amqp1 = %g   "
        "proposedDeltaDeltaQp = %d\n\n",
        low_, Amqp(low_), high_, Amqp(high_), delta_);
  }

 private:
  double Amqp(double multiplier) const {
    return frames_.EstimateSegmentAvgMaskedQp(setting_, {multiplier, delta_}, range_);
  }

  // Makes `multiplier` the end of the bracket on its side of the target.
  double Try(double multiplier) {
    const double amqp = Amqp(multiplier);
    (amqp < target_ ? low_ : high_) = multiplier;
    (amqp < target_ ? found_low_ : found_high_) = true;
    return amqp;
  }

  // `found` refers to a member flag that Try sets, which is what ends the loop early. Passed by
  // value, it would never change and all the probes would run.
  void Probe(double multiplier, double factor, const bool& found) {
    for (int i = 0; i < kMaxProbes && !found; ++i, multiplier *= factor) Try(multiplier);
  }

  const MPMetaData& frames_;
  const QpSetting setting_;
  const FrameRange range_;
  const double target_;
  int delta_ = 0;
  double low_ = 1;
  double high_ = 1;
  bool found_low_ = false;
  bool found_high_ = false;
};

}  // namespace

int FindNominalQpThatBestMatchesTargetAmqp(const MPMetaData& frames, QpSetting start,
                                           double target) {
  constexpr int kMaxSteps = 7;
  int qp = start.nominalQp;
  double reached = frames.GetAvgMaskedQp(start);
  double next = reached;
  const int direction = reached < target ? 1 : -1;
  for (int steps = 0; steps < kMaxSteps; ++steps) {
    // A start already at or beyond the limit in the wanted direction is returned unchanged.
    if (direction > 0 ? qp >= kMaxQp : qp <= kLowestUsefulQp) break;
    next = frames.GetAvgMaskedQp({qp + direction, start.refLumaSad});
    if ((next - target) * direction >= 0) {
      // The target now lies between the two values, and the sum tells which is nearer. With target
      // 30, reached 29.2 and next 30.4, it is 59.6 - 60 = -0.4, so the step is taken. A tie keeps
      // the present QP.
      const bool next_is_nearer = (reached + next - 2 * target) * direction < 0;
      if (next_is_nearer) qp += direction;
      break;
    }
    qp += direction;
    reached = next;
  }
  Diagnose("{FindNominalQpThatBestMatchesTargetAmqp} prevAmqp=%g targetAmqp=%g amqp=%g\n", reached,
           target, next);
  return qp;
}

std::optional<int> FindRefLumaSadForTargetAmqp(const MPMetaData& frames, int nominal_qp,
                                               double target, AmqpOrigin origin) {
  constexpr double kTolerance = 1.0 / 30;
  const auto excess = [&](int sad) { return frames.GetAvgMaskedQp({nominal_qp, sad}) - target; };
  std::optional<SadBracket> bracket = BracketRefLumaSad(excess);
  if (!bracket) return std::nullopt;

  int sad = 0;
  double miss = 0;
  // Each probe replaces the end on its own side, so the target stays enclosed. A bracket of 1000
  // and 1728 is first tried at 1364.
  for (int probes = 0; probes < kMaxProbes; ++probes) {
    sad = (bracket->above + bracket->below) / 2;
    miss = excess(sad);
    if (std::abs(miss) <= kTolerance) break;
    (miss > 0 ? bracket->above : bracket->below) = sad;
  }
  // The AMQP is a step function, so the nearest step serves when none is near enough.
  if (std::abs(miss) > kTolerance) {
    const bool estimated = origin == AmqpOrigin::kEstimated;
    Diagnose("\n\t\t\tinterpolation failure%d - errors [0], x, [1] = %f  %f  %f\n",
             estimated ? 6 : 3, excess(bracket->below), miss, excess(bracket->above));
    if (estimated) {
      Diagnose("\t\t\tnominalQp=%d targetAMQP = %g achievedAMQP = %g \n", nominal_qp, target,
               target + miss);
    }
  }
  // The bracket may reach down to 0, where masking is off, so 0 counts as no answer.
  return sad > 0 ? std::optional(sad) : std::nullopt;
}

SegmentCorrection FindSegmentMultiplier(const MPMetaData& frames, QpSetting setting,
                                        FrameRange range, double current, double target) {
  MultiplierSearch search(frames, setting, range, target);
  // The first guess treats the AMQP as proportional to the multiplier. Going from 30 to 33 gives
  // 1.1, so the probes start at 0.88 and, if needed, 1.32. `current` must not be zero.
  if (search.Bracket(target / current)) return search.Bisect();
  search.ReportFailure();
  return {1.0, 1};
}

}  // namespace jvt
