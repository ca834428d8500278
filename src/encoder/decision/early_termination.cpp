/*
 * Compares a macroblock with its neighbours in the slice to tell whether intra trials are worth
 * making and whether a skip can be settled at once. Each rule starts from the macroblock's own
 * entry in the frame's motion field, which must be filled in beforehand. An entry without a
 * prediction mode gives no evidence, so intra stays needed and the skip stays open. Neighbours are
 * visited through one helper, which passes their addresses to the rule at hand.
 */
#include "encoder/decision/early_termination.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace jvt {
namespace {

constexpr int kAlikeVectorDistance = 16;  // Quarter samples, in each component.
constexpr double kAlikeSadRatio = 0.45;
constexpr uint32_t kFlatVariance = 3;
constexpr float kAlikeCostRatio = 0.1f;
constexpr double kAlikeActivityRatio = 0.55;

// Whether `holds` for the address of one of the neighbours A to D that the slice has.
template <typename Predicate>
bool AnyNeighbour(const MbContext& mb, Predicate holds) {
  // With 20 macroblocks to a row, address 45 has A at 44, B at 25, C at 26 and D at 24.
  const int above = mb.mbAddr - mb.PicWidthInMbs;
  return (mb.nbA && holds(mb.mbAddr - 1)) || (mb.nbB && holds(above)) ||
         (mb.nbC && holds(above + 1)) || (mb.nbD && holds(above - 1));
}

bool MovesAlike(const MotionFieldEntry& own, const MotionFieldEntry& other, int list) {
  if (own.refIdx[list] != 0 || other.refIdx[list] != 0) return false;
  const int sad = own.cost[list].sad;
  // The 1 added to the divisor keeps a perfect match from dividing by zero. With an own SAD of 99,
  // a neighbour at 143 passes (44 / 100) and one at 145 does not (46 / 100). Vector components may
  // differ by 15 quarter samples, but not by 16.
  return std::abs(own.mv[list].x - other.mv[list].x) < kAlikeVectorDistance &&
         std::abs(own.mv[list].y - other.mv[list].y) < kAlikeVectorDistance &&
         std::abs(other.cost[list].sad - sad) / (sad + 1.0) < kAlikeSadRatio;
}

bool HasSameMotion(const MotionFieldEntry& own, const MotionFieldEntry& other, bool b_slice) {
  const auto shared = [&](int list) {
    return own.refIdx[list] != kNoRef && own.refIdx[list] == other.refIdx[list];
  };
  return other.predMode != PredMode::kNone && shared(0) && own.mv[0] == other.mv[0] &&
         !(b_slice && shared(1) && own.mv[1] != other.mv[1]);
}

bool VouchesForSkip(const EncoderMbContext& mb, int neighbour, const RdCost& skip_cost) {
  const MotionField& field = mb.FrameData().motionField;
  const MbModeEntry& mode = field.GetModeEntry(neighbour);
  if (!mode.IsSkipped() || !HasSameMotion(field.GetEntry(mb.mbAddr), field.GetEntry(neighbour),
                                          mb.sliceType == SliceType::kB)) {
    return false;
  }
  const auto cost = static_cast<float>(mode.interCost.cost);
  const auto& analysis = mb.FrameData().precompAnalysis.mbs;
  const double activity = analysis[mb.mbAddr].rootActivity;
  // The cost difference is signed, so a skip cheaper than the neighbour's always passes this part.
  // Against a neighbour's cost of 999, a skip of 1098 passes (0.099) and one of 1100 fails. The
  // test for positive activity must come before the division by it.
  return (static_cast<float>(skip_cost.cost) - cost) / (cost + 1) < kAlikeCostRatio &&
         activity > 0 &&
         std::abs(activity - analysis[neighbour].rootActivity) / activity < kAlikeActivityRatio;
}

}  // namespace

bool IntraNeededByNeighbours(const EncoderMbContext& mb) {
  const MotionField& field = mb.FrameData().motionField;
  const MotionFieldEntry& own = field.GetEntry(mb.mbAddr);
  // Without neighbours the helper returns false, so intra is needed.
  return own.predMode == PredMode::kNone || !AnyNeighbour(mb, [&](int neighbour) {
           const MotionFieldEntry& other = field.GetEntry(neighbour);
           return field.GetModeEntry(neighbour).IsInter() && other.predMode != PredMode::kNone &&
                  (MovesAlike(own, other, 0) || MovesAlike(own, other, 1));
         });
}

bool IntraNeededByNeighboursAndStats(const EncoderMbContext& mb) {
  const auto& variances = mb.FrameData().precompAnalysis.mbs[mb.mbAddr].variance8x8;
  return *std::min_element(variances.begin(), variances.end()) < kFlatVariance ||
         IntraNeededByNeighbours(mb);
}

SkipVerdict AcceptSkipEarly(const EncoderMbContext& mb, const RdCost& skip_cost) {
  const MotionField& field = mb.FrameData().motionField;
  if (field.GetEntry(mb.mbAddr).predMode == PredMode::kNone) return SkipVerdict::kOpen;

  // Starting at -1 tells "no such neighbour" from a largest distortion of 0, against which the
  // limit below does apply.
  int64_t max_distortion = -1;  // Of the neighbours that tried an inter candidate.
  bool vouched = false;
  // Returning false makes the helper go on to every neighbour present, as the maximum needs them
  // all.
  AnyNeighbour(mb, [&](int neighbour) {
    const uint32_t distortion = field.GetModeEntry(neighbour).interCost.distortion;
    if (distortion != kNoCost) max_distortion = std::max<int64_t>(max_distortion, distortion);
    vouched = vouched || VouchesForSkip(mb, neighbour, skip_cost);
    return false;
  });
  // This comes before the vouching, so a skip that is too distorted is refused even if a neighbour
  // speaks for it. With a maximum of 500, 1000 is still tolerated and 1001 is not.
  if (max_distortion >= 0 && skip_cost.distortion > 2 * max_distortion) {
    return SkipVerdict::kTooCostly;
  }
  return vouched ? SkipVerdict::kAccepted : SkipVerdict::kOpen;
}

}  // namespace jvt
