/*
 * Chooses whole-sample motion for the partitions of a macroblock, by SAD plus vector rate.
 * SetUpIntegerSearch must come first for a macroblock: it resets the search records and the
 * remembered bi-prediction SADs that later calls share. IntegerMotionSearchMb then handles one
 * macroblock type at a time, either partition by partition or, for types with sub-types, quadrant
 * by quadrant. Both ways end in SearchPartition, which reads the motion stored so far to predict
 * the next vector, so partitions must be settled in order.
 */
#include "encoder/motion/integer_search.h"

#include <algorithm>
#include <utility>

#include "encoder/lambda.h"
#include "encoder/motion/direct_quadrant.h"
#include "encoder/motion/search_centres.h"

namespace jvt {
namespace {

// Whether a quadrant of a B macroblock is worth splitting in a prediction mode, by what it costs as
// a whole in each; `whole` is by sub_mb_type.
bool IsWorthSplitting(PredMode mode, const std::array<uint32_t, kSubMbBBi + 1>& whole) {
  // The limits are per quadrant. For bi-prediction at 1000 the cheaper list must cost at least
  // 1200, so splitting is tried only where using both lists clearly pays.
  constexpr uint32_t kHopelessCost = 3200;
  const uint32_t cost0 = whole[kSubMbBL0], cost1 = whole[kSubMbBL1], bi = whole[kSubMbBBi];
  if (mode == PredMode::kList0) return cost0 < kHopelessCost && cost0 <= 2 * cost1;
  if (mode == PredMode::kList1) return cost1 < kHopelessCost && cost1 <= 2 * cost0;
  return bi < kHopelessCost && std::min(cost0, cost1) >= bi * 12 / 10;
}

SubMbType SubMbTypeOf(const MbContext& mb, int sub_mb_type) {
  SubMbType sub =
      mb.sliceType == SliceType::kB ? kBSubMbTypes[sub_mb_type] : kPSubMbTypes[sub_mb_type];
  // With inference the four blocks share their motion, so one 8x8 record describes the quadrant.
  if (sub.predMode == PredMode::kDirect && mb.direct_8x8_inference_flag) sub.shape = SubShape::k8x8;
  return sub;
}

}  // namespace

IntegerSearchContext::IntegerSearchContext(const compParams& params)
    : settings_(params), pattern_(BuildSpiralPattern(settings_.radius, settings_.patternStep)) {
  // Reserving first means that no record is moved while the others are added. At least one
  // reference is kept, even if the parameters ask for none.
  const int references =
      settings_.refinesMotionField ? 1 : std::clamp(params.numberOfActiveRefIdx, 1, kMaxRefs);
  for (std::vector<RefSearchRecord>& records : records_) {
    records.reserve(references);
    for (int i = 0; i < references; ++i) records.emplace_back(settings_, pattern_.size());
  }
}

void IntegerSearchContext::SetUpIntegerSearch(const SearchOptions& options,
                                              const EncoderMbContext& mb) {
  options_ = options;
  lambda_mv_ = MotionLambda(mb.lambda);
  // The remembered SADs belong to the previous macroblock's samples; equal vectors would otherwise
  // bring them back for this one.
  known_bi_rows_ = 0;
  const MvLimits limits = MvLimits(settings_.mvRangeMax).For(mb);
  const auto centres = SearchCandidateMvs16x16(mb, settings_, limits, lambda_mv_);
  for (int list = 0; list < ListCount(mb); ++list) {
    const int active = ActiveRefCount(mb, list);
    ref_count_[list] = std::clamp(active, 1, static_cast<int>(records_[list].size()));
    // The bits follow from the active count, not from the possibly smaller number of references
    // searched.
    ref_bits_[list] = RefBits(active);
    ListSearchPlan plan = {
        .centre = centres[list].mv,
        .pattern = centres[list].PointsOf(pattern_),
        .leastDetail = SplitsQuadrants() ? SadDetail::kAllPartitions : SadDetail::kLargePartitions,
        .refine = !(mb.subFrame && mb.subFrame->edgeRow)};
    ResetRefSearchRecords(mb, list, limits, plan);
  }
}

void IntegerSearchContext::ResetRefSearchRecords(const EncoderMbContext& mb, int list,
                                                 const MvLimits& limits, ListSearchPlan plan) {
  for (int index = 0; index < ref_count_[list]; ++index) {
    records_[list][index].Reset(mb, *mb.refList[list][index], limits, plan);
    // Parts smaller than 8x8 use reference 0 alone, as SearchPartition enforces. `plan` is a copy,
    // so the caller's plan keeps its detail.
    plan.leastDetail = SadDetail::kLargePartitions;  // Only the first serves smaller partitions.
  }
}

uint32_t IntegerSearchContext::IntegerMotionSearchMb(EncoderMbContext& mb, PartitionCosts& costs) {
  if (mb.typeInfo->HasSubMbTypes()) return SearchQuadrants(mb, costs);
  SetMbPartitions(mb.direct_8x8_inference_flag, *mb.typeInfo, *mb.predInfo);
  const MbPredInfo& pred = *mb.predInfo;
  const PartitionShape shape = pred.records[0].partitionShape;
  uint32_t total = 0;
  for (int index = 0; index < pred.recordCount; ++index) {
    const PartitionResult found = SearchPartition(mb, shape, index, pred.records[index].predMode);
    // Stored before the next round, because the next partition's neighbours are read from
    // mb.motion.
    StorePartitionMotion(mb, shape, index, found.motion);
    StoreMvd(mb, index, found.predicted);
    total += costs[index] = found.cost;
  }
  return total;
}

// A quadrant's predictors depend on the quadrants before it alone, so each is settled in turn.
uint32_t IntegerSearchContext::SearchQuadrants(EncoderMbContext& mb, PartitionCosts& costs) {
  MbTypeInfo& type = *mb.typeInfo;
  // The predictors wait here until all four sub-types are known, since only then can predInfo be
  // laid out for StoreMvd.
  std::array<MvPair, kLumaBlocks> predicted;
  PartitionShape shape = PartitionShape::kAll8x8;
  uint32_t total = 0;
  int count = 0;
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    // The reference points into quadrant_results_, so it holds only until the next call of
    // ChooseSubType.
    const QuadrantResult& best = ChooseSubType(mb, shape, quadrant, count);
    type.sub_mb_type[quadrant] = static_cast<uint8_t>(best.sub_mb_type);
    // Later quadrants still count as 8x8 in this shape; `count` is the index of the next record,
    // which depends on how the earlier quadrants were split.
    shape = best.shape;
    total += best.cost;
    for (int i = 0; i < best.recordCount; ++i, ++count) {
      StorePartitionMotion(mb, shape, count, best.records[i].motion);
      predicted[count] = best.records[i].predicted;
      // The cost is shared out evenly and rounded down: 1003 over four records gives 250 each,
      // while the total keeps the full 1003.
      costs[count] = best.cost / best.recordCount;
    }
  }
  SetMbPrediction(mb.direct_8x8_inference_flag, type, *mb.predInfo);
  for (int index = 0; index < count; ++index) {
    // The records were stored under a shape that did not yet know the later quadrants, so all of
    // them get the final one.
    mb.motion[index].partitionShape = shape;
    // Direct records have no predictor of their own: SearchSubType sets just their motion, and
    // `predicted` holds leftovers for them.
    if (mb.predInfo->records[index].predMode != PredMode::kDirect) {
      StoreMvd(mb, index, predicted[index]);
    }
  }
  return total;
}

int IntegerSearchContext::SubTypeCount(const EncoderMbContext& mb) const {
  if (mb.sliceType != SliceType::kB) return SplitsQuadrants() ? kPSubMbTypeCount : 1;
  // Without splitting, the B types end with the whole bi-predicted one.
  return SplitsQuadrants() ? kBSubMbTypeCount : kSubMbBBi + 1;
}

const IntegerSearchContext::QuadrantResult& IntegerSearchContext::ChooseSubType(
    EncoderMbContext& mb, PartitionShape shape, int quadrant, int first) {
  std::array<uint32_t, kSubMbBBi + 1> whole_costs;
  whole_costs.fill(kNoCost);  // A forbidden mode is never tried.
  // Two slots trade places whenever a trial wins, so the best result is kept without copying its
  // records.
  QuadrantResult *best = &quadrant_results_[0], *trial = &quadrant_results_[1];
  best->cost = kNoCost;
  for (int sub_mb_type = 0, count = SubTypeCount(mb); sub_mb_type < count; ++sub_mb_type) {
    const SubMbType sub = SubMbTypeOf(mb, sub_mb_type);
    if (Forbids(options_.forbiddenInB, sub.predMode)) continue;
    const bool b_split = sub_mb_type > kSubMbBBi;
    // The unsplit types have lower numbers and were tried first, so their costs are known by now.
    if (b_split && !IsWorthSplitting(sub.predMode, whole_costs)) continue;
    trial->sub_mb_type = sub_mb_type;
    trial->shape = WithSubShape(shape, quadrant, sub.shape);
    trial->recordCount = SubShapeRecords(sub.shape);
    SearchSubType(mb, quadrant, first, best->cost, *trial);
    // This cost is complete even for a loser: an unsplit type is searched as one record, and the
    // bound is tested only after a record is done.
    if (!b_split) whole_costs[sub_mb_type] = trial->cost;
    if (trial->cost < best->cost) std::swap(best, trial);
  }
  return *best;
}

// Fills in the records and the cost. After the first record it stops once that has reached `bound`.
void IntegerSearchContext::SearchSubType(EncoderMbContext& mb, int quadrant, int first,
                                         uint32_t bound, QuadrantResult& result) {
  const PredMode mode = SubMbTypeOf(mb, result.sub_mb_type).predMode;
  if (mode == PredMode::kDirect) {
    const DirectQuadrant direct = DeriveDirectQuadrant(mb, DirectPrediction(mb), quadrant);
    for (int i = 0; i < result.recordCount; ++i) result.records[i].motion = direct.motion[i];
    result.cost = direct.sad;
    return;
  }
  result.cost = 0;
  for (int i = 0; i < result.recordCount; ++i) {
    result.records[i] = SearchPartition(mb, result.shape, first + i, mode);
    result.cost += result.records[i].cost;
    // The remaining records stay unfilled, which does no harm: a trial has to be strictly cheaper
    // than the bound to be chosen.
    if (result.cost >= bound) return;
    // This is scratch use of mb.motion; the next trial overwrites it, and SearchQuadrants stores
    // the winner's motion in the end.
    mb.motion[first + i] = result.records[i].motion;  // The next one is predicted from it.
  }
}

// Inlined, so that the result is put together in registers.
[[gnu::always_inline]] inline IntegerSearchContext::PartitionResult
IntegerSearchContext::SearchPartition(const EncoderMbContext& mb, PartitionShape shape, int index,
                                      PredMode mode) {
  const PartitionLayout& layout = LayoutOf(shape);
  const PartitionRect rect = layout.rect[index];
  const int row = PartitionRow(rect);
  const MvNeighbours neighbours = GetMvNeighbours(mb, layout, mb.motion, index);
  // The parts of a quadrant share a reference index, which is simplest to ensure this way.
  const bool first_reference_only = row >= kLargePartitionRows;
  // In a B slice the list 0 and the bi-predictive type both ask for the same list 0 search, for
  // example.
  const bool asked_again = mb.sliceType == SliceType::kB || (rect.width == 8 && rect.height == 8);

  PartitionResult result = {.motion = {.predMode = mode}};
  uint32_t rates = 0;
  for (int list = 0; list < 2; ++list) {
    if (!UsesList(mode, list)) continue;
    // Each list starts afresh, so for bi-prediction the cost of list 0 alone is dropped and only
    // its vector and rate live on.
    result.cost = kNoCost;
    for (int ref_idx = 0; ref_idx < (first_reference_only ? 1 : ref_count_[list]); ++ref_idx) {
      const MvRate rate = {PredictMvDirectional(neighbours, shape, index, list, ref_idx),
                           lambda_mv_, ref_bits_[list]};
      const BestVector best = records_[list][ref_idx].SearchPartitionCached(row, rate, asked_again);
      // On equal costs the lower reference index stays.
      if (best.cost >= result.cost) continue;
      result.cost = best.cost;
      result.motion.mv[list] = best.mv;
      result.motion.refIdx[list] = static_cast<uint8_t>(ref_idx);
      result.predicted[list] = rate.predicted;
    }
    if (mode != PredMode::kBi) return result;
    rates +=
        MvRateCost(lambda_mv_, result.motion.mv[list] - result.predicted[list], ref_bits_[list]);
  }
  // The joint SAD replaces those of the single lists but pays for both vectors: a SAD of 300 with
  // rates of 20 and 30 costs 350.
  result.cost = BiPredictionSad(mb, rect, result.motion) + rates;
  return result;
}

uint32_t IntegerSearchContext::BiPredictionSad(const EncoderMbContext& mb, PartitionRect rect,
                                               const MotionRecord& motion) {
  const int row = PartitionRow(rect);
  BiSad& last = bi_sads_[row];
  // One result is remembered per row, so it helps only when the same pair of vectors and
  // references comes up again before another pair replaces it. The bit tells whether the slot was
  // filled for this macroblock.
  if ((known_bi_rows_ >> row & 1) && last.mv == motion.mv && last.refIdx == motion.refIdx) {
    return last.sad;
  }
  const auto predict = [&](int list) {
    return records_[list][motion.refIdx[list]].Matcher().Predict(motion.mv[list], rect);
  };
  last = {motion.mv, motion.refIdx, BiPartitionSad(mb, rect, predict(0), predict(1))};
  known_bi_rows_ |= uint64_t{1} << row;
  return last.sad;
}

}  // namespace jvt
