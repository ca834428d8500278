/*
 * Matches the 16x16 blocks of a frame against the first reference of each list and records
 * vectors, costs and a preferred prediction mode in a MotionField. Two jobs each walk half of the
 * macroblocks in address order and write the entries of their own half. A macroblock picks a cheap
 * start vector from zero, its neighbours and the co-located block, then refines it with a
 * step-halving search per list. The mean cost is computed last, from the entries of both halves.
 */
#include "encoder/frame_data.h"
#include "encoder/motion/frame_motion_passes.h"
#include "encoder/motion/frame_pass_common.h"

namespace jvt {
namespace {

// Whether a prediction was tried, and costs at most twice as much as another, which may not have
// been.
bool HoldsUp(const MotionCost& cost, const MotionCost& other) {
  return cost.total != kNoCost && cost.total <= 2 * other.total;
}

// Bi-prediction has to hold up against both lists. Costs of 100 and 150 with 180 for both together
// give kBi, since 180 <= 200; with 100 and 250 list 1 drops out, since 250 > 200, and list 0 is
// taken.
PredMode ChooseCoarseMode(const MotionFieldEntry& entry) {
  const auto& [cost0, cost1] = entry.cost;
  const bool list0 = HoldsUp(cost0, cost1), list1 = HoldsUp(cost1, cost0);
  if (list0 && list1 && HoldsUp(entry.biCost, cost0) && HoldsUp(entry.biCost, cost1)) {
    return PredMode::kBi;
  }
  return list1 ? PredMode::kList1 : list0 ? PredMode::kList0 : PredMode::kNone;
}

struct CoarseSearchState {
  void AnalyseMb(const PassMacroblock& mb) const {
    MotionFieldEntry entry;
    const auto neighbours = field.GetNeighbourEntries(mb.address, mb.first);
    for (int list = 0; list < 2; ++list) {
      if (!references[list]) continue;
      PrefetchAhead(references[list]->picture, mb.x, mb.y + 1);
      const StartCandidate start = ChooseStart(mb, neighbours, list);
      const MatchedVector found =
          PatternSearchStepHalving(mb.matcher, *references[list], settings, start.mv, start.sad);
      entry.refIdx[list] = 0;
      entry.mv[list] = found.mv;
      entry.cost[list] = found.cost;
    }
    if (HasBothLists()) {
      const uint32_t sad =
          mb.matcher.CandidateCostBi(*references[0], entry.mv[0], *references[1], entry.mv[1]);
      const uint32_t rate = entry.cost[0].rate + entry.cost[1].rate;
      // The SAD of 256 samples of 8 bits is at most 256 * 255 = 65280, so the cast to 16 bits
      // keeps it whole.
      entry.biCost = {sad + rate, static_cast<uint16_t>(sad), static_cast<uint16_t>(rate)};
    }
    entry.predMode = ChooseCoarseMode(entry);
    // Later macroblocks of this half read the entry as a neighbour, which is why the address order
    // matters.
    field.GetEntry(mb.address) = entry;
  }

  StartCandidate ChooseStart(const PassMacroblock& mb,
                             const std::array<const MotionFieldEntry*, 4>& neighbours,
                             int list) const {
    const Frame& reference = *references[list];
    StartCandidate start;
    // Zero is offered first, so it wins ties and the lambda below can skip it.
    start.Offer(mb.matcher, reference, {});
    const auto offer = [&](MotionVector mv) {
      if (mv != MotionVector{} && settings.limits.Allows(mv))
        start.Offer(mb.matcher, reference, mv);
    };
    for (const MotionFieldEntry* neighbour : neighbours) {
      if (neighbour && neighbour->refIdx[list] == 0) offer(neighbour->mv[list]);
    }
    if (HasBothLists()) {
      // A co-located vector of (24, -16) is offered as (12, -8) for list 0 and as (-12, 8) for
      // list 1.
      const MotionFieldEntry& colocated = references[1]->encoder->motionField.GetEntry(mb.address);
      if (colocated.refIdx[0] == 0) offer(ColocatedCandidate(colocated.mv[0], list));
    }
    return start;
  }

  bool HasBothLists() const { return references[0] && references[1]; }

  std::array<const Frame*, 2> references;
  StepHalvingSettings settings;
  MotionField& field;
};

// Half `job` of the coarse pass.
void CoarseMotionJob(const CoarseSearchState& pass, const Frame& frame, int job) {
  AnalyseHalf(frame, job, [&pass](const PassMacroblock& mb) { pass.AnalyseMb(mb); });
}

}  // namespace

void RunCoarseMotionPass(ThreadPool& pool, int range, const Frame* reference0,
                         const Frame* reference1, uint32_t lambda_mv, const Frame& frame,
                         MotionField& field, int mv_range_max, const ThreadJobs& alongside) {
  if (!reference0 && !reference1) return pool.RunJobs(alongside);
  const CoarseSearchState pass = {
      {reference0, reference1},
      {std::min(range, kLargestMvRange), MvLimits(mv_range_max), lambda_mv},
      field};
  RunJobsTogether(
      pool, kFramePassJobs, [&](int job) { CoarseMotionJob(pass, frame, job); }, alongside);
  field.ComputeMeanCost();
}

}  // namespace jvt
