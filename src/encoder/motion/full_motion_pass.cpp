/*
 * Searches the whole frame for 16x16 motion and fills its MbMotionResults, in two jobs that each
 * take half of the macroblocks in address order. For a macroblock, the cheapest vector of its
 * neighbours and the co-located block becomes the candidate of a list. SquareSearch descends from
 * it or from zero, ChooseLists settles on one list or both, and the further references are then
 * tried with the zero vector alone. After both jobs, Summarise records the highest reference
 * indices and marks the results valid.
 */
#include <cstdlib>
#include <utility>

#include "encoder/frame_data.h"
#include "encoder/lambda.h"
#include "encoder/motion/frame_motion_passes.h"
#include "encoder/motion/frame_pass_common.h"
#include "encoder/motion/mv_rate.h"

namespace jvt {
namespace {

// A cost must be lower than another by this much to count as clearly lower.
constexpr uint32_t WithMargin(uint32_t cost) { return cost * 12 / 10; }

// Walks downhill over the 3x3 square round the best vector, halving its size when nothing gains.
class SquareSearch {
 public:
  // Holds references to its arguments and keeps the state of one search, so a new object is made
  // for each macroblock and list.
  SquareSearch(const PassMacroblock& mb, const Frame& reference, int range, uint32_t lambda_mv)
      : mb_(mb), reference_(reference), range_(range), lambda_mv_(lambda_mv) {}

  MbMotionResult Run(const StartCandidate& candidate, int list) {
    StartCandidate start;
    start.Offer(mb_.matcher, reference_, {});
    // Zero wins a tie. A candidate that was never offered anything still has a SAD of kNone and
    // cannot win here.
    if (candidate.sad < start.sad && InBounds(candidate.mv)) start = candidate;
    start_ = best_ = start.mv;
    result_.cost = result_.sad = start.sad;
    // A poor start is searched with steps of 8, 4, 2 and 1 whole samples, a good one or a short
    // range with 2 and 1.
    Descend(range_ >= 8 && start.sad > kWideSearchSad ? 8 : 2);
    result_.mv[list] = best_;
    result_.refIdx[list] = 0;
    return result_;
  }

 private:
  static constexpr int kMostVisits = 127;

  // Within the range, and with the block touching the picture.
  bool InBounds(MotionVector mv) const {
    // For the macroblock at x = 0 an offset of -16 is the last one allowed, as it puts the block
    // just outside the left edge.
    const auto fits = [this](int offset, int mb_position, int size) {
      const int position = kMbSize * mb_position + offset;
      return std::abs(offset) <= range_ && position >= -kMbSize && position <= size;
    };
    return fits(mv.x >> 2, mb_.x, reference_.picture.paddedWidth) &&
           fits(mv.y >> 2, mb_.y, reference_.picture.paddedHeight);
  }

  // A gain moves the centre at the same step; a round without gain halves the step. At step 1 a
  // single round ends the search, whether it gains or not.
  void Descend(int step) {
    MotionVector move;  // From the last centre to this one, in steps.
    for (int visits = 1;;) {
      const MotionVector centre = best_, last_move = std::exchange(move, {});
      for (int i = 0; i < 9; ++i, ++visits) {
        // Skipped directions count as visits too, so the limit of 127 allows 126 of them, which is
        // 14 full rounds of nine. A cost of zero cannot be beaten.
        if (result_.cost == 0 || visits == kMostVisits) return;
        const MotionVector direction = MakeMv(i % 3 - 1, i / 3 - 1);
        if (IsKnown(direction, last_move)) continue;
        // All nine points are taken from the fixed `centre`, though best_ may change during the
        // round. The last gain is the cheapest, so `move` ends up pointing at best_.
        if (Try(centre + MakeMv(4 * step * direction.x, 4 * step * direction.y))) move = direction;
      }
      if (step == 1) return;
      if (best_ == centre) step /= 2;
    }
  }

  // The centre, and what the square before the move has covered.
  static bool IsKnown(MotionVector direction, MotionVector last_move) {
    // After a move of (1, 0) only the three directions with x = 1 are new, since the others lie
    // within the previous square; after (1, 1) five are. This relies on the step staying the same
    // after a move.
    if (last_move == MotionVector{}) return direction == MotionVector{};
    const MotionVector from_last_centre = direction + last_move;
    return std::abs(from_last_centre.x) <= 1 && std::abs(from_last_centre.y) <= 1;
  }

  bool Try(MotionVector mv) {
    if (!InBounds(mv)) return false;
    const uint32_t sad = mb_.matcher.CandidateCostUni(reference_, mv);
    // The rate is counted from the start vector, which itself was charged its SAD alone.
    const uint32_t rate = MvRateCost(lambda_mv_, mv - start_);
    if (sad + rate >= result_.cost) return false;
    // This resets the vectors and reference indices as well; Run fills them in after the descent.
    result_ = {sad + rate, sad};
    best_ = mv;
    return true;
  }

  const PassMacroblock& mb_;
  const Frame& reference_;
  int range_;
  uint32_t lambda_mv_;
  MotionVector start_;
  MotionVector best_;
  MbMotionResult result_;
};

struct FrameSearchState {
  using Candidates = std::array<StartCandidate, 2>;

  void AnalyseMb(const PassMacroblock& mb) const {
    Candidates candidates;
    for (int list = 0; list < 2; ++list) {
      if (InUse(list)) candidates[list] = ChoosePredictor(mb, list);
    }
    MbMotionResult result = ChooseLists(mb, candidates);
    uint32_t best_cost = result.cost;
    for (int list = 0; list < 2; ++list) {
      for (int index = 1; index < activeSizes[list]; ++index) {
        // For a zero vector the distance from the predictor is as large as the predictor itself,
        // so that is what is rated.
        const uint32_t cost = mb.matcher.CandidateCostUni(*lists[list][index], {}) +
                              MvRateCost(lambdaMv, candidates[list].mv, RefBits(index));
        if (cost >= best_cost) continue;
        best_cost = cost;
        result.refIdx[list] = static_cast<uint8_t>(index);
        result.mv[list] = {};
      }
    }
    results.mbs[mb.address] = result;
  }

  StartCandidate ChoosePredictor(const PassMacroblock& mb, int list) const {
    const Frame& reference = *lists[list][0];
    StartCandidate candidate;
    for (const int address :
         NeighbourAddresses(mb.address, mb.first, reference.picture.WidthInMbs())) {
      // Neighbours must already be finished by this job; those that did not use the list have no
      // vector to offer.
      if (address == kNoNeighbour || results.mbs[address].refIdx[list] == kNoRef) continue;
      candidate.Offer(mb.matcher, reference, results.mbs[address].mv[list]);
    }
    if (InUse(0) && InUse(1)) {
      const MbMotionResults& colocated = lists[1][0]->encoder->mbMotionResults;
      if (colocated.valid) {
        candidate.Offer(mb.matcher, reference,
                        ColocatedCandidate(colocated.mbs[mb.address].mv[0], list));
      }
    }
    return candidate;
  }

  MbMotionResult ChooseLists(const PassMacroblock& mb, const Candidates& candidates) const {
    const auto search = [&](int list) {
      return SquareSearch(mb, *lists[list][0], range, lambdaMv).Run(candidates[list], list);
    };
    // When one candidate costs more than twice the other, its list is not searched at all. A list
    // without a candidate counts as kNone, and doubling that gives 4294967294, which still fits in
    // 32 bits.
    if (!InUse(0) || (InUse(1) && candidates[0].sad > 2 * candidates[1].sad)) return search(1);
    if (!InUse(1) || candidates[1].sad > 2 * candidates[0].sad) return search(0);

    const MbMotionResult list0 = search(0), list1 = search(1);
    // Costs of 1201 and 1000 settle it for the cheaper list, as 1201 > 1200; at 1200 both stay in
    // play and bi-prediction is tried.
    if (list0.cost > WithMargin(list1.cost)) return list1;
    if (list1.cost > WithMargin(list0.cost)) return list0;
    const MbMotionResult& single = list1.cost < list0.cost ? list1 : list0;
    const uint32_t bi_sad =
        mb.matcher.CandidateCostBi(*lists[0][0], list0.mv[0], *lists[1][0], list1.mv[1]);
    // Against a single cost of 1200 a joint SAD of 999 wins, since it becomes 1198, while 1000
    // becomes 1200 and loses.
    if (WithMargin(bi_sad) >= single.cost) return single;
    return {bi_sad, bi_sad, {list0.mv[0], list1.mv[1]}, {0, 0}};
  }

  bool InUse(int list) const { return activeSizes[list] > 0; }

  const std::array<RefList, 2>& lists;
  std::array<int, 2> activeSizes;
  int range;
  uint32_t lambdaMv;
  MbMotionResults& results;
};

// Runs after both jobs, as it reads the entries of either half. A list that no macroblock uses
// keeps a highest index of 0.
void Summarise(MbMotionResults& results) {
  results.highestRefIdx = {};
  for (const MbMotionResult& result : results.mbs) {
    for (int list = 0; list < 2; ++list) {
      if (result.refIdx[list] == kNoRef) continue;
      results.highestRefIdx[list] = std::max<int>(results.highestRefIdx[list], result.refIdx[list]);
    }
  }
  results.valid = true;
}

// Half `job` of the full pass.
void FrameMotionJob(const FrameSearchState& pass, const Frame& frame, int job) {
  AnalyseHalf(frame, job, [&pass](const PassMacroblock& mb) { pass.AnalyseMb(mb); });
}

}  // namespace

void RunFrameMotionPass(ThreadPool& pool, int range, int qp, const std::array<RefList, 2>& lists,
                        std::array<int, 2> active_sizes, Frame& frame) {
  if (active_sizes[0] == 0 && active_sizes[1] == 0) return;
  EncoderFrameData& data = *frame.encoder;
  const int activity = static_cast<int>(data.precompAnalysis.rootMeanActivity);
  // The frame's activity must have been analysed by now, since it enters the lambda. The results
  // need an entry for every macroblock, because the jobs index them without resizing.
  const FrameSearchState pass = {lists, active_sizes, std::min(range, kLargestMvRange),
                                 MotionLambda(ComputeModeLambda(qp, activity, TreatedAsB(frame))),
                                 data.mbMotionResults};
  RunJobsTogether(pool, kFramePassJobs, [&](int job) { FrameMotionJob(pass, frame, job); }, {});
  Summarise(data.mbMotionResults);
}

}  // namespace jvt
