/*
 * Turns the outcome of each analysis pass into the next setting, or ends the search.
 * ProcessNormalPass stores the pass as a point of setting, average QP and error, and the two
 * points kept in points_ feed both phases. SearchNominalQp interpolates between them or estimates
 * a step from the error alone. Once it finds no untried QP it sets in_ref_luma_sad_phase_, and the
 * same call can go straight on to SearchRefLumaSad. Each new point belongs to setting_, so the
 * pass must have run with that setting before its outcome comes in here.
 */
#include "control/multipass/qp_search.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "control/rate_math.h"
#include "core/qp.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

// Beyond this error, in percent, earlier passes say too little to interpolate between them.
constexpr double kBigStepError = 35;

void PrintFinal(const char* name, int value, const PassOutcome& outcome) {
  Diagnose("final %s = %d for target rate of %u Kbps with %g percent error in pass %d\n", name,
           value, outcome.target / 1000, outcome.error, outcome.pass);
}

}  // namespace

void QpSearch::PrintFinalQp(const PassOutcome& outcome) const {
  PrintFinal("nominalQp", setting_.nominalQp, outcome);
}

void QpSearch::PrintFinalRefLumaSad(const PassOutcome& outcome) const {
  PrintFinal("refLumaSad", setting_.refLumaSad, outcome);
}

void QpSearch::PrintNewSetting(const char* caller) const {
  Diagnose("\n{%s} new nominalQp: %d    new average maskedQp %f     refLumaSad = %d\n", caller,
           setting_.nominalQp, frames_.GetAvgMaskedQp(setting_), setting_.refLumaSad);
}

// A bigIError makes the pass forced: a total rate that is close enough no longer ends the search,
// because the intra pictures still have to shrink.
bool QpSearch::ProcessNormalPass(const PassOutcome& outcome) {
  const bool forced = outcome.bigIError.has_value();
  if (!forced && outcome.RateIsClose()) {
    in_ref_luma_sad_phase_ ? PrintFinalRefLumaSad(outcome) : PrintFinalQp(outcome);
    return false;
  }
  // The test for the low end of the QP range holds for forced passes too, and both tests use the
  // measured error rather than bigIError.
  if ((!forced && CannotGoLower(outcome.error)) || CannotGoHigher(outcome.error)) {
    PrintFinalQp(outcome);
    Diagnose("We cannot possibly reach the requested bit rate!\n");
    return false;
  }
  const double avg_qp = frames_.statistics().avgQp;
  RecordSearchPoint({setting_, avg_qp, outcome.error}, forced);

  // The recorded point keeps the measured error, while the search is steered by bigIError where
  // there is one. Changing a copy keeps the two apart.
  PassOutcome steering = outcome;
  steering.error = outcome.bigIError.value_or(outcome.error);
  if (!in_ref_luma_sad_phase_) SearchNominalQp(steering, avg_qp);
  // Not an else branch: SearchNominalQp may just have entered this phase, and then this pass must
  // still yield a new refLumaSad. A forced pass skips it and runs with the estimate set there.
  if (in_ref_luma_sad_phase_ && !forced && !SearchRefLumaSad(steering, avg_qp)) return false;
  PrintNewSetting(__func__);
  return true;
}

// The first pass lands in p1 and leaves p0 empty; the second moves it to p0. From the third on,
// KeepBracket chooses which two survive, unless a forced pass simply pushes out the older slot.
void QpSearch::RecordSearchPoint(const SearchPoint& point, bool forced) {
  auto& [p0, p1] = points_;
  if (forced || !p0.Exists()) {
    p0 = std::exchange(p1, point);
  } else {
    KeepBracket(point);
    UpdateBounds();
  }
  Diagnose("prev two nominalQps: %d, %d\n", p0.setting.nominalQp, p1.setting.nominalQp);
  Diagnose("prev two refLumaSads: %d, %d\n", p0.setting.refLumaSad, p1.setting.refLumaSad);
  Diagnose("prev two avgMaskedQps: %g, %g\n", p0.avgQp, p1.avgQp);
  Diagnose("prev two Errors: %g, %g\n", p0.error, p1.error);
}

// Of three points, keeps the best on each side of the target, or the two latest if all lie on one.
void QpSearch::KeepBracket(const SearchPoint& point) {
  auto& [p0, p1] = points_;
  // Returns a copy, and on equal errors the second argument, so a new point replaces an equally
  // good old one.
  const auto better = [](const SearchPoint& a, const SearchPoint& on_tie) {
    return std::abs(a.error) < std::abs(on_tie.error) ? a : on_tie;
  };
  // Both old points lie on one side. With errors of 40 and 15, a new 8 leaves 15 and 8, while a
  // new -10 leaves 15 and -10.
  if (p0.Undershoots() == p1.Undershoots()) {
    points_ = {point.Undershoots() == p0.Undershoots() ? p1 : better(p0, p1), point};
  } else if (point.Undershoots() == p0.Undershoots()) {
    p0 = better(p0, point);
  } else {
    // The new point lies on p1's side, and the order is swapped: -30 and 12 with a new 6 become 6
    // and -30. So p1 is not necessarily the latest pass.
    points_ = {better(p1, point), p0};
  }
}

// Needs both points. Too few bits mean that the QP was too high, so an undershooting point gives
// the upper bound and an overshooting one the lower. QP 30 at -30 percent and QP 26 at 12 percent
// give the bounds 26 and 30. If both lie on one side, the one nearer the target sets that bound
// and the other bound stays as it was.
void QpSearch::UpdateBounds() {
  const auto& [p0, p1] = points_;
  if (p0.Undershoots()) {
    highest_qp_ = p0.setting.nominalQp;
    if (p1.error > p0.error) (p1.error > 0 ? lowest_qp_ : highest_qp_) = p1.setting.nominalQp;
  } else {
    lowest_qp_ = p0.setting.nominalQp;
    if (p1.error < p0.error) (p1.error < 0 ? highest_qp_ : lowest_qp_) = p1.setting.nominalQp;
  }
}

// The AMQP at which the line through the two points has no error.
double QpSearch::InterpolatedAmqp() const {
  // An average QP of 30 at -30 percent and one of 26 at 10 percent give 30 - 4 * 30 / 40 = 27.
  // With both errors on one side this extrapolates, so callers clip the result where they need a
  // valid QP.
  const auto& [p0, p1] = points_;
  return InterpolateLinear(0, p0.error, p1.error, p0.avgQp, p1.avgQp);
}

std::optional<int> QpSearch::FindRefLumaSadForInterpolatedAmqp(int nominal_qp) const {
  return FindRefLumaSadForTargetAmqp(frames_, nominal_qp, ClipAverageQp(InterpolatedAmqp()),
                                     AmqpOrigin::kInterpolated);
}

// When no nominal QP is left, the refLumaSad phase begins from the best one, and `outcome` takes
// the error of that one.
void QpSearch::SearchNominalQp(PassOutcome& outcome, double avg_qp) {
  const bool forced = outcome.bigIError.has_value();
  // After a big miss, or for bigIError, which the stored points do not measure, the step is
  // estimated from the error alone.
  const bool big_step = forced || std::abs(outcome.error) > kBigStepError;
  if (const std::optional<QpSetting> next = coarseAdjustment(outcome.error, avg_qp, big_step)) {
    setting_ = *next;
    return;
  }
  // Nothing clears this flag again, so later passes leave the nominal QP search alone.
  in_ref_luma_sad_phase_ = true;
  // A forced step takes the estimating branch of coarseAdjustment, so estimate_ comes from this
  // very call. Using it from before the bounds lets the setting move although the bounded QP has
  // been tried.
  if (forced) {
    setting_ = estimate_;
    return;
  }
  auto& [p0, p1] = points_;
  // Puts the point with the smaller error in p1, from which the error and the nominal QP are then
  // taken.
  if (p0.Exists() && std::abs(p0.error) < std::abs(p1.error)) std::swap(p0, p1);
  outcome.error = p1.error;
  setting_.nominalQp = p1.setting.nominalQp;
  PrintFinalQp(outcome);
}

// The next setting, unless its nominal QP has been tried.
std::optional<QpSetting> QpSearch::coarseAdjustment(double error, double avg_qp, bool big_step) {
  const bool interpolate = points_[0].Exists() && !big_step;
  QpSetting next = setting_;
  if (interpolate) {
    const std::optional<int> qp = NominalQpBetweenPoints();
    if (!qp) return std::nullopt;
    next.nominalQp = *qp;
  } else {
    const double target = ClipAverageQp(avg_qp + QpDeltaForRateChange(error));
    // Adding 0.5 before truncating rounds to the nearest QP: 27.6 becomes 28.
    next.nominalQp = TruncateToInt(target + 0.5);
    if (next.refLumaSad > 0 && !MatchMasking(next, target, AmqpOrigin::kEstimated)) {
      Diagnose("{coarseAdjustment} Initial search failure1 for refLumaSad\n");
      return next;
    }
    // Must come before the bounds are applied, since SearchNominalQp falls back on this unbounded
    // value.
    estimate_ = next;
  }
  // Noisy passes can leave the bounds crossed.
  next.nominalQp = std::min(std::max(next.nominalQp, lowest_qp_), highest_qp_);
  // An empty slot holds kNoQp, which is beyond the QP range and so matches nothing.
  for (const SearchPoint& point : points_) {
    if (next.nominalQp == point.setting.nominalQp) return std::nullopt;
  }
  // The masking is matched after the QP has passed the check for repeats, and may still shift it
  // by up to ten. If the match fails, the QP is tried with the old refLumaSad.
  if (interpolate && next.refLumaSad > 0 &&
      !MatchMasking(next, ClipAverageQp(InterpolatedAmqp()), AmqpOrigin::kInterpolated)) {
    Diagnose("{coarseAdjustment} Initial search failure2 for refLumaSad\n");
  }
  return next;
}

std::optional<int> QpSearch::NominalQpBetweenPoints() {
  const auto& [p0, p1] = points_;
  UpdateBounds();
  const double target = InterpolatedAmqp();
  Diagnose("{coarseAdjustment} Accurate interpolated/extrapolated Qp: %g\n", target);
  // A higher QP costs fewer bits, so too many bits call for a step up.
  const int toward_target = p1.error > 0 ? 1 : -1;
  const int gap = highest_qp_ - lowest_qp_;
  if (gap > 2) {
    const QpSetting start{ClipQp(TruncateToInt(target + 0.5)), setting_.refLumaSad};
    const int qp = FindNominalQpThatBestMatchesTargetAmqp(frames_, start, target);
    // Repeating p1's QP would teach nothing, so the search moves one step on from it.
    return qp == p1.setting.nominalQp ? qp + toward_target : qp;
  }
  // One QP is left between the bounds: 27 for 26 and 28.
  if (gap == 2) return highest_qp_ - 1;
  const int qp = setting_.nominalQp;
  // Comes before the gap of one is given up: with both points more or less on one side, the target
  // may lie outside the bounds, so p1's error of over 12 percent justifies another step.
  if (p0.Undershoots() == p1.Undershoots() && std::abs(p1.error) > 12 && qp > kLowestUsefulQp) {
    return qp + toward_target;
  }
  return gap == 1 ? std::nullopt : std::optional(qp);
}

// Gives `setting` the AMQP `target`. Many pairs of QP and refLumaSad do so; of those near its QP,
// the one that changes the masking least is taken. Fails when its own QP has no such pair.
bool QpSearch::MatchMasking(QpSetting& setting, double target, AmqpOrigin origin) const {
  const int centre = setting.nominalQp;
  const std::optional<int> own = FindRefLumaSadForTargetAmqp(frames_, centre, target, origin);
  if (!own) return false;
  setting.refLumaSad = *own;
  // Measured against the member setting_, which the last pass used, not against the parameter
  // being filled in. If that pass had 8, a match of 14 at the centre loses to a 9 at a
  // neighbouring QP: a change of 1 beats 6.
  const auto change = [this](int sad) { return std::abs(sad - setting_.refLumaSad); };
  for (int qp = std::max(centre - 10, 1); qp <= std::min(centre + 10, kMaxQp - 1); ++qp) {
    const std::optional<int> sad = FindRefLumaSadForTargetAmqp(frames_, qp, target, origin);
    if (sad && change(*sad) < change(setting.refLumaSad)) setting = {qp, *sad};
  }
  return true;
}

bool QpSearch::SearchRefLumaSad(const PassOutcome& outcome, double avg_qp) {
  if (!masking_on_) {
    Diagnose(
        "visual masking is not on: nothing more we can do now to reach the target bit rate, so "
        "stop here\n");
    return false;
  }
  const std::optional<int> sad = fineAdjustment(outcome.error, avg_qp);
  if (!sad) {
    PrintFinalRefLumaSad(outcome);
    return false;
  }
  setting_.refLumaSad = *sad;
  return true;
}

// The next refLumaSad, unless it has been tried with this nominal QP or is not positive.
std::optional<int> QpSearch::fineAdjustment(double error, double avg_qp) const {
  const auto& [p0, p1] = points_;
  const int qp = setting_.nominalQp;
  const int sad0 = p0.setting.refLumaSad;
  const int sad1 = p1.setting.refLumaSad;
  std::optional<int> sad;
  // Equal errors give a line that never crosses zero, so they are handled like a single point, by
  // an estimate from the error.
  if (p0.Exists() && p0.error != p1.error) {
    sad = FindRefLumaSadForInterpolatedAmqp(qp);
    if (!sad && sad0 > 0 && sad0 != sad1) {
      // Used when no refLumaSad yields the interpolated AMQP. Values of 10 at -10 percent and 20
      // at 15 percent give 10 + 10 * 10 / 25 = 14.
      sad = TruncateToInt(InterpolateLinear(0, p0.error, p1.error, sad0, sad1) + 0.5);
    }
  } else {
    sad = FindRefLumaSadForTargetAmqp(frames_, qp, avg_qp + QpDeltaForRateChange(error),
                                      AmqpOrigin::kEstimated);
  }
  if (!sad) {  // A rule of thumb: two percent for each percent of error.
    const double current = setting_.refLumaSad;
    // Too many bits lower refLumaSad: 40 at an error of 10 percent loses 8 and becomes 32. A value
    // of zero stays zero, which ends the search below.
    sad = TruncateToInt(current - std::trunc(current * error * 0.02 + 0.5));
  }
  const QpSetting next{qp, *sad};
  if (*sad <= 0 || next == p0.setting || next == p1.setting) return std::nullopt;
  return sad;
}

}  // namespace jvt
