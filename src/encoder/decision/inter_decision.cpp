/*
 * Chooses the inter coding of a macroblock in two steps. The first measures direct and skip and
 * clears the record of motions already coded; the second searches the partitioned types, keeps
 * those with the lowest motion cost, and codes and measures them against the incumbent. Candidates
 * are reused from one macroblock to the next, and one must be committed to the macroblock before
 * its motion is derived, searched or coded. Types that arrive at a motion already coded share that
 * coding instead of repeating it.
 */
#include "encoder/decision/inter_decision.h"

#include <algorithm>
#include <bit>

#include "encoder/decision/b_partition_pruning.h"
#include "encoder/decision/mb_coding.h"
#include "encoder/motion/mv_predictors.h"
#include "mc/inter_prediction.h"

namespace jvt {
namespace {

void PredictSkip(ModeCandidate& skip, EncoderMbContext& mb) {
  // The calls below are given only the macroblock, so the skip has to be committed to it first.
  CommitCandidate(skip, mb);
  DeriveSkipDirectCandidates(mb);
  ReconInterMbComp(mb, nullptr, nullptr, skip.coding->reconLuma, skip.coding->reconChroma);
}

void CopyMotion(const ModeCandidate& from, ModeCandidate& to) {
  to.predInfo.recordCount = from.predInfo.recordCount;
  std::copy_n(from.motion.begin(), from.predInfo.recordCount, to.motion.begin());
}

// A skip cannot choose its vector, so it is refused where that leads out of the sub-frame.
bool StaysInSubFrame(const ModeCandidate& skip, const EncoderMbContext& mb) {
  if (!mb.subFrame) return true;
  // The vector is in quarter samples, and the bounds are rows, so only its vertical part counts.
  // For macroblock row 2 and -5, the shift gives -2 and the block covers rows 30 to 45; the
  // remainder of 3 means interpolation, which also reads rows around the block and so needs the
  // narrower inner bounds.
  const int down = skip.motion[0].mv[0].y;
  const int top = kMbSize * mb.mbY + (down >> 2), bottom = top + kMbSize - 1;
  const SubFrameBounds& bounds = *mb.subFrame;
  return down & 3 ? top >= bounds.FirstInnerRow() && bottom <= bounds.LastInnerRow()
                  : top >= bounds.firstRow && bottom <= bounds.lastRow;
}

}  // namespace

// At least one partitioned type is tried, even if the option is zero or negative.
InterModeDecision::InterModeDecision(const compParams& params)
    : p_candidates_(params, SliceType::kP),
      b_candidates_(params, SliceType::kB),
      search_(params),
      trial_count_(std::max(params.nMinMCostModesForRDOpt, 1)) {}

BestTwo InterModeDecision::EvalSkipDirect(const MbTrial& trial, bool skip_only) {
  const InterCandidates& candidates = CandidatesFor(trial.mb);
  ModeCandidate* const skip = candidates.skip.get();
  // Motions coded for the previous macroblock must not be shared with this one.
  coded_motions_.Clear();

  BestTwo ranking;
  if (candidates.direct && !skip_only) {
    // This also gives the skip its motion and prediction, which is why the skip is predicted
    // separately only when direct is not tried.
    ranking.Offer(TryDirect(trial, *candidates.direct, skip));
    if (candidates.direct->coding->lumaPattern == kAllQuadrants) return ranking;
  } else if (skip) {
    PredictSkip(*skip, trial.mb);
  }
  if (!skip) return ranking;
  // The empty result drops a direct contender too, as it has the same vectors.
  if (!StaysInSubFrame(*skip, trial.mb)) return {};
  LeaveUncoded(trial, *skip->coding);
  ranking.Offer({skip, trial.Measure(*skip)});
  return ranking;
}

// The skip gets the same prediction, and stands in for a direct macroblock without luma levels.
Contender InterModeDecision::TryDirect(const MbTrial& trial, ModeCandidate& direct,
                                       ModeCandidate* skip) {
  CommitCandidate(direct, trial.mb);
  DeriveSkipDirectCandidates(trial.mb);
  if (skip) CopyMotion(direct, *skip);
  // The record has just been cleared, so there is nothing to take over and the result is ignored;
  // the call is for later partitions with the same motion.
  coded_motions_.Share(direct);
  CodeInterMb(trial, *direct.coding, skip ? skip->coding : nullptr);
  if (direct.coding->lumaPattern == 0) return {};
  return {&direct, trial.Measure(direct)};
}

Contender InterModeDecision::DecideInterPartition(const MbTrial& trial,
                                                  const Contender& incumbent) {
  InterCandidates& candidates = CandidatesFor(trial.mb);
  const uint32_t ranked = RankPartitions(trial.mb, candidates);

  // Second place matters only as the way to the follow-up.
  const ModeCandidate* const quadrants = &candidates.partitions.back();
  // The 8x8 type is last, so its bit is the highest: with 22 partitions, bit 21. The shift leaves
  // it alone.
  const bool may_follow_up = candidates.sub8x8 && ranked >> (candidates.partitions.size() - 1) != 0;
  BestTwo ranking = {incumbent, {}};
  // Clearing the lowest set bit each time takes candidates in search order, not by cost: 0b1010
  // gives index 1, then 3.
  for (uint32_t left = ranked; left != 0; left &= left - 1) {
    ranking.Offer(TryPartition(trial, candidates.partitions[std::countr_zero(left)],
                               (may_follow_up ? ranking.second : ranking.best).cost));
  }

  if (may_follow_up &&
      (ranking.best.candidate == quadrants || ranking.second.candidate == quadrants)) {
    // Until this call the search keeps quadrants whole, so it must come before the new search and
    // after the ranking.
    search_.AllowSub8x8();
    CommitCandidate(*candidates.sub8x8, trial.mb);
    if (PartitionCosts costs; search_.SearchCandidate(trial.mb, costs) != kNoCost) {
      ranking.Offer(TryPartition(trial, *candidates.sub8x8, ranking.best.cost));
    }
  }
  return ranking.best;
}

// Returns a bit for each of the partitioned candidates that is to be coded on trial.
uint32_t InterModeDecision::RankPartitions(EncoderMbContext& mb, InterCandidates& candidates) {
  const bool prunes = mb.sliceType == SliceType::kB && !mb.entropy_coding_mode_flag;
  BPartitionPruning pruning;
  search_.BeginMb(candidates.searchOptions, mb);

  // The motion cost above the index, so that among equals the earlier sorts first.
  std::array<uint64_t, kMaxPartitionCandidates> keys;
  int count = 0;
  for (size_t index = 0; index < candidates.partitions.size(); ++index) {
    ModeCandidate& candidate = candidates.partitions[index];
    const int type = candidate.typeInfo.mbTypeInClass;
    // Pruning judges a type by the costs noted for earlier ones, so the loop has to keep the
    // list's order.
    if (prunes && !pruning.Allows(kBMbTypes[type])) continue;
    CommitCandidate(candidate, mb);
    PartitionCosts costs;
    const uint32_t cost = search_.SearchCandidate(mb, costs);
    if (prunes) pruning.Note(kBMbTypes[type], costs);
    // A cost of 5 at index 2 becomes 0x500000002. Failed searches get no key and so can't be
    // selected.
    if (cost != kNoCost) keys[count++] = uint64_t{cost} << 32 | index;
  }

  if (count > trial_count_) {
    // A partial sort is enough, since the chosen keys end up as bits in a mask, where their order
    // is lost.
    std::nth_element(keys.begin(), keys.begin() + trial_count_, keys.begin() + count);
    count = trial_count_;
  }
  uint32_t ranked = 0;
  // The cast drops the cost and leaves the index, at most 21, which fits the mask.
  for (int i = 0; i < count; ++i) ranked |= 1u << static_cast<uint32_t>(keys[i]);
  return ranked;
}

Contender InterModeDecision::TryPartition(const MbTrial& trial, ModeCandidate& candidate,
                                          const RdCost& to_beat) {
  // The ranking has committed other candidates since this one's search, so it is committed again
  // before coding. A shared coding needs neither step, only the measurement.
  if (!coded_motions_.Share(candidate)) {
    CommitCandidate(candidate, trial.mb);
    CodeInterMb(trial, *candidate.coding);
  }
  return {&candidate, trial.Measure(candidate, to_beat)};
}

}  // namespace jvt
