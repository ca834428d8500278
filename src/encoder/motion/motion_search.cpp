/*
 * Searches the nine blocks from 16x16 down to 8x8 together: vectors are measured in groups, and
 * each group is offered to every block at once. SearchMb runs the whole-sample pattern in each
 * list, gives up poor layouts, refines the rest and, with two lists, costs bi-prediction. What it
 * leaves in lists_ and bi_cost_ feeds ChooseSubTypes8x8 and then CostCandidate, which writes the
 * motion into the macroblock. SearchMb must therefore come first for each macroblock, and
 * ChooseSubTypes8x8 before an 8x8 candidate is costed.
 */
#include "encoder/motion/motion_search.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "encoder/lambda.h"
#include "platform/processor.h"

namespace jvt {
namespace {

// The first block of each of the four layouts, and the end of the last.
constexpr std::array kLayoutStarts = {kRow16x16, kRow16x8, kRow8x16, kRow8x8, kLargePartitionRows};

constexpr std::array<PartitionRect, kLargePartitionRows> kBlockRects = {{{0, 0, 16, 16},
                                                                         {0, 0, 16, 8},
                                                                         {0, 8, 16, 8},
                                                                         {0, 0, 8, 16},
                                                                         {8, 0, 8, 16},
                                                                         {0, 0, 8, 8},
                                                                         {8, 0, 8, 8},
                                                                         {0, 8, 8, 8},
                                                                         {8, 8, 8, 8}}};

// Larger than a real cost, but four times this needs more than 32 bits, so comparisons that scale
// it have to be done in 64.
constexpr uint32_t kNoBiCost = INT32_MAX;

// Gives up the dearest layout if it costs a third more than the cheapest.
void DropWorstLayout(const LargeVectors& best, std::array<bool, kLargePartitionRows>& wanted) {
  std::array<uint32_t, 4> totals{};
  for (size_t layout = 0; layout < totals.size(); ++layout) {
    for (int block = kLayoutStarts[layout]; block < kLayoutStarts[layout + 1]; ++block) {
      totals[layout] += best[block].cost;
    }
  }
  const auto worst = std::max_element(totals.begin(), totals.end());
  // If the cheapest layout costs 1000, a dearest one of 1300 stays (3900 <= 4000) and one of 1400
  // goes (4200 > 4000). At most one layout is dropped, and equal totals drop none.
  if (3 * *worst <= 4 * *std::min_element(totals.begin(), totals.end())) return;
  const auto layout = worst - totals.begin();
  // Only the flags change. The blocks keep their vectors and costs and are still offered new
  // vectors, but RefineSubpel no longer starts from them.
  std::fill(wanted.begin() + kLayoutStarts[layout], wanted.begin() + kLayoutStarts[layout + 1],
            false);
}

void OfferToAllBlocks(const SadGroup& group, const LargeRates& rates, LargeVectors& best) {
  (UseSse2() ? ImproveLargeVectorsSSE2 : ImproveLargeVectors)(group, rates, best);
}

}  // namespace

MotionSearch::MotionSearch(const compParams& params)
    : settings_(params),
      points_(BuildRingPattern(settings_.mvRangeRefinement, settings_.patternStep)),
      forbidden_(params.forbiddenPredModeInB) {}

void MotionSearch::SearchMb(const EncoderMbContext& mb) {
  const uint32_t lambda_mv = MotionLambda(mb.lambda);
  const MvLimits limits = MvLimits(settings_.mvRangeMax).For(mb);
  const auto centres = SearchCandidateMvs16x16(mb, settings_, limits, lambda_mv);
  const int lists = ListCount(mb);
  for (int list = 0; list < lists; ++list) {
    SetUpMb(mb, limits, lambda_mv, list);
    SearchPatternPoints(centres[list], lists_[list]);
    DropWorstLayout(lists_[list].best, lists_[list].wanted);
  }
  if (lists == 1) return RefineSubpel(lists_[0]);

  // Pruning ahead of the refinement saves the subpel steps of a list that is hopeless for a block.
  // BiPredCost prunes again on the refined costs, so it has to wait until both lists are done.
  for (int block = 0; block < kLargePartitionRows; ++block) PruneBiLists(block);
  for (ListSearch& search : lists_) RefineSubpel(search);
  for (int block = 0; block < kLargePartitionRows; ++block) bi_cost_[block] = BiPredCost(mb, block);
}

void MotionSearch::SetUpMb(const EncoderMbContext& mb, const MvLimits& limits, uint32_t lambda_mv,
                           int list) {
  ListSearch& search = lists_[list];
  search.matcher.Aim(mb, *mb.refList[list][0], limits);
  const auto wide = PredictMv16x8(mb, list), tall = PredictMv8x16(mb, list);
  const MotionVector quadrant = PredictMv8x8(mb, list);
  // In the order of kBlockRects. All four quadrants are rated against the predictor of the first,
  // since the motion of the earlier quadrants, on which the others depend, is not known yet.
  const std::array predicted = {PredictMv16x16(mb, list),
                                wide[0],
                                wide[1],
                                tall[0],
                                tall[1],
                                quadrant,
                                quadrant,
                                quadrant,
                                quadrant};
  for (int block = 0; block < kLargePartitionRows; ++block) {
    search.rates[block] = {predicted[block], lambda_mv};
  }
  search.best.fill({});
  search.wanted.fill(true);
}

void MotionSearch::SearchPatternPoints(const SearchCentre& centre, ListSearch& search) {
  const std::span<const MotionVector> points = centre.PointsOf(points_);
  // Every step passes on all the points that are left, and a group takes no more than kGroupSize
  // of them.
  for (size_t first = 0; first < points.size(); first += kGroupSize) {
    search.matcher.PlacePattern(centre.mv, points.subspan(first), 4 * settings_.mvRangeRefinement,
                                group_);
    search.matcher.MeasureWhole(SadDetail::kLargePartitions, group_);
    OfferToAllBlocks(group_, search.rates, search.best);
  }
}

// Clears the flag of a list that is far worse for the block than the other, and tells if it did.
bool MotionSearch::PruneBiLists(int block) {
  constexpr uint32_t kAlwaysKeptCost = 1024;
  const uint32_t cost0 = lists_[0].best[block].cost, cost1 = lists_[1].best[block].cost;
  const uint32_t better = std::min(cost0, cost1);
  // Costs of 1500 and 3100 drop the dearer list, as 3100 > 3000. Costs of 900 and 5000 drop
  // nothing, because the better one is within kAlwaysKeptCost.
  if (better <= kAlwaysKeptCost || std::max(cost0, cost1) <= 2 * better) return false;
  lists_[cost1 < cost0 ? 0 : 1].wanted[block] = false;
  return true;
}

void MotionSearch::RefineSubpel(ListSearch& search) {
  // The sets hold for one list only: the same vector has another SAD and rate in the other list.
  visited_points_.Clear();
  for (VisitedSet& centres : visited_centres_) centres.Clear();
  for (int block = 0; block < kLargePartitionRows; ++block) {
    if (!search.wanted[block]) continue;
    // A reference on purpose: TryNeighbours may improve this very block, and the next step must
    // then start from its new vector.
    const MotionVector& best = search.best[block].mv;
    RefineByStep(settings_, best, [&](int step) {
      // Steps of 4, 2 and 1 use sets 2, 1 and 0, since the same centre has other neighbours at
      // another step. Blocks that share a best vector share the work: the second finds its centre
      // already visited.
      if (visited_centres_[step / 2].Insert(best)) TryNeighbours(best, step, search);
    });
  }
}

// A vector that has been offered to all blocks cannot gain anything a second time.
void MotionSearch::TryNeighbours(MotionVector centre, int step, ListSearch& search) {
  search.matcher.PlaceNeighbours(centre, step, group_);
  // A copy, because the packing below overwrites group_.mv while it still reads the neighbours.
  const std::array<MotionVector, kGroupSize> neighbours = group_.mv;
  unsigned unvisited = 0;
  for (int lane = 0; lane < kGroupSize; ++lane) {
    unvisited |= unsigned{visited_points_.Insert(neighbours[lane])} << lane;
  }
  if (unvisited == 0) return;
  if (unvisited != (1u << kGroupSize) - 1) {
    // Packs the new vectors into the first lanes. If bits 1, 2 and 5 are set, lanes 0 to 2 receive
    // neighbours 1, 2 and 5 and the count becomes 3; the other lanes repeat neighbour 1, so that
    // they too hold a vector of this group.
    group_.mv.fill(neighbours[std::countr_zero(unvisited)]);
    for (group_.count = 0; unvisited != 0; unvisited &= unvisited - 1) {
      group_.mv[group_.count++] = neighbours[std::countr_zero(unvisited)];
    }
  }
  search.matcher.MeasureNeighbours(centre, step, SadDetail::kLargePartitions, group_);
  OfferToAllBlocks(group_, search.rates, search.best);
}

uint32_t MotionSearch::BiPredCost(const EncoderMbContext& mb, int block) {
  if (PruneBiLists(block)) return kNoBiCost;
  // Only the choice of a quadrant's type reads the cost of a block that has lost a list.
  if (block < kRow8x8 && !(lists_[0].wanted[block] && lists_[1].wanted[block])) return kNoBiCost;
  uint32_t rate = 0;
  const auto predict = [&](ListSearch& search) {
    // Both vectors have to be coded, so both rates are added to the SAD of the combined
    // prediction.
    rate += search.rates[block].Cost(search.best[block].mv);
    return search.matcher.Predict(search.best[block].mv, kBlockRects[block]);
  };
  const LumaView first = predict(lists_[0]), second = predict(lists_[1]);
  return BiPartitionSad(mb, kBlockRects[block], first, second) + rate;
}

void MotionSearch::ChooseSubTypes8x8(const EncoderMbContext& mb) {
  // Outside B slices each quadrant keeps type 0, the undivided 8x8 of a P macroblock.
  sub_mb_type_ = {};
  if (mb.sliceType != SliceType::kB) return;
  const DirectPrediction direct(mb);
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    // 64 bits wide, so that 4 * kNoBiCost below cannot wrap round and look cheap.
    const auto cost_of = [&](int sub_mb_type) -> uint64_t {
      return BlockCost(kRow8x8 + quadrant, kBSubMbTypes[sub_mb_type].predMode);
    };
    const auto allowed = [&](int sub_mb_type) {
      return !Forbids(forbidden_, kBSubMbTypes[sub_mb_type].predMode);
    };
    uint8_t choice = cost_of(kSubMbBL0) <= cost_of(kSubMbBL1) ? kSubMbBL0 : kSubMbBL1;
    // The cheaper list may be the forbidden one; the other then takes its place whatever it costs.
    if (!allowed(choice)) choice = choice == kSubMbBL0 ? kSubMbBL1 : kSubMbBL0;
    // Bi-prediction must save more than a quarter: against a single list of 1000 it needs a cost
    // below 750.
    if (allowed(kSubMbBBi) && 4 * cost_of(kSubMbBBi) < 3 * cost_of(choice)) choice = kSubMbBBi;
    direct_[quadrant] = DeriveDirectQuadrant(mb, direct, quadrant);
    // Direct prediction codes no vector, so its bare SAD competes with costs that include a rate,
    // and it wins a tie. The wanted flags are not consulted here; CostCandidate rejects a choice
    // whose search was given up.
    sub_mb_type_[quadrant] = direct_[quadrant].sad <= cost_of(choice) ? kSubMbBDirect8x8 : choice;
  }
}

uint32_t MotionSearch::BlockCost(int block, PredMode mode) const {
  // Any mode other than kBi and kList1 reads list 0, so direct partitions must be handled before
  // this is called.
  return mode == PredMode::kBi ? bi_cost_[block]
                               : lists_[mode == PredMode::kList1].best[block].cost;
}

uint32_t MotionSearch::CostCandidate(EncoderMbContext& mb, PartitionCosts& costs) const {
  if (mb.typeInfo->HasSubMbTypes()) mb.typeInfo->sub_mb_type = sub_mb_type_;
  const MbPredInfo& pred = *mb.predInfo;
  // Lays out the records that `pred` refers to. The sub_mb_types must be set by now, since they
  // decide how an 8x8 candidate is divided.
  SetMbPrediction(mb.direct_8x8_inference_flag, *mb.typeInfo, *mb.predInfo);
  const PartitionShape shape = pred.records[0].partitionShape;
  const PartitionLayout& layout = LayoutOf(shape);
  for (int index = 0; index < pred.recordCount; ++index) {
    const PredMode mode = pred.records[index].predMode;
    if (mode == PredMode::kDirect) {
      // Without inference a quadrant has four records; the first bears the cost of all.
      const int quadrant = layout.firstBlock[index] / 4, part = layout.firstBlock[index] % 4;
      // firstBlock counts 4x4 blocks quadrant by quadrant: block 6 is part 2 of quadrant 1.
      StorePartitionMotion(mb, shape, index, direct_[quadrant].motion[part]);
      costs[index] = part == 0 ? direct_[quadrant].sad : 0;
      continue;
    }
    const int block = PartitionRow(layout.rect[index]);
    for (int list = 0; list < 2; ++list) {
      if (!UsesList(mode, list) || lists_[list].wanted[block]) continue;
      // One list that was given up rules out the whole candidate. The costs from here on are
      // marked too, though earlier partitions have already stored their motion.
      std::fill(costs.begin() + index, costs.begin() + pred.recordCount, kNoCost);
      return kNoCost;
    }
    // Partitions are stored in order because each real predictor may depend on the motion of those
    // before it. Both vectors are passed, but only the lists that the mode uses are taken.
    StoreCodedPartition(mb, index, {lists_[0].best[block].mv, lists_[1].best[block].mv}, {0, 0});
    // This is the cost from the search, whose rate rests on the predictors of SetUpMb; it is not
    // recomputed from the real ones.
    costs[index] = BlockCost(block, mode);
  }
  return std::accumulate(costs.begin(), costs.begin() + pred.recordCount, 0u);
}

}  // namespace jvt
