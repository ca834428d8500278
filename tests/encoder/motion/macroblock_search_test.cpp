/*
 * Checks the motion search within a macroblock: its point patterns, its rate, and the vectors,
 * references and splits it finds in scenes with known motion. Searcher puts the integer search and
 * the whole-macroblock search behind the same calls. Its constructor runs the coarse pass over the
 * slice; then, for each macroblock, BeginMb must come before the calls of Search. What the last
 * Search leaves in slice.mb is what the checks read and what later macroblocks predict from.
 */
#include <gtest/gtest.h>

#include <random>

#include "encoder/motion/integer_search.h"
#include "encoder/motion/motion_scene.h"
#include "encoder/motion/motion_search.h"

namespace jvt::test {
namespace {

TEST(SearchPattern, HoldsEachPointOnceWithinTheRadius) {
  // The spiral holds the full square of (2 * (radius / step) + 1) squared points: radius 3 with
  // step 2 reaches one step each way and gives 9, radius 8 with step 2 gives 81. The rings thin
  // out as the radius grows.
  const struct {
    int radius, step;
    size_t spiral, rings;
  } cases[] = {{0, 1, 1, 1}, {1, 2, 1, 1},   {2, 1, 25, 25},     {2, 2, 9, 9},
               {3, 2, 9, 9}, {8, 2, 81, 41}, {16, 1, 1089, 353}, {128, 1, 66049, 17153}};
  for (const auto& c : cases) {
    EXPECT_EQ(BuildRingPattern(c.radius, c.step).size(), c.rings) << c.radius;
    const SearchPattern spiral = BuildSpiralPattern(c.radius, c.step);
    ASSERT_EQ(spiral.size(), c.spiral) << c.radius;
    const int side = 2 * c.radius + 1;
    std::vector<int> visits(side * side);
    for (const MotionVector point : spiral) {
      ASSERT_LE(std::max(std::abs(point.x), std::abs(point.y)), 4 * c.radius);
      // Points are in quarter samples. With radius 2 the point (-8, 4) falls in row 1 + 2 = 3 and
      // column -2 + 2 = 0, index 15.
      ASSERT_EQ(++visits[(point.y / 4 + c.radius) * side + point.x / 4 + c.radius], 1);
    }
  }
  const SearchPattern order = {{0, 0},  {0, -4}, {0, 4},  {-4, -4}, {4, -4},
                               {-4, 0}, {4, 0},  {-4, 4}, {4, 4}};
  EXPECT_EQ(BuildSpiralPattern(1, 1), order);
}

TEST(MvRateCost, CountsTheBitsOfTheDifferenceAndTheReference) {
  constexpr uint32_t kOne = 1 << 16;
  EXPECT_EQ(MvRateCost(kOne, MakeMv(0, -1)), 1u + 3);
  EXPECT_EQ(MvRateCost(kOne, MakeMv(3, -4), RefBits(1)), 5u + 7);
  // Exp-Golomb codes of these two components would take 33 and 25 bits, but the cost is capped at
  // 23 for each. With 5 bits for the reference and half the weight, 51 / 2 rounds down to 25.
  EXPECT_EQ(MvRateCost(kOne / 2, MakeMv(INT16_MIN, 2048), RefBits(4)), (23u + 23 + 5) / 2);
}

// The search that the options select, behind one face.
class Searcher {
 public:
  Searcher(const compParams& params, SceneSlice& slice)
      : slice_(slice),
        whole_mb_(params.interDecision >= InterDecision::kFastRdCoarse8x8),
        integer_search_(params),
        motion_search_(params) {
    slice.RunCoarsePass(params.mvr, params.mvRangeMax);
  }

  void BeginMb(const SearchOptions& options = {}) {
    if (!whole_mb_) return integer_search_.SetUpIntegerSearch(options, slice_.mb);
    motion_search_.SearchMb(slice_.mb);
    motion_search_.ChooseSubTypes8x8(slice_.mb);
  }

  uint32_t Search(int mb_type) {
    // The searches receive only the macroblock context, so the type has to be split into it first.
    slice_.Commit(mb_type);
    PartitionCosts costs;
    return whole_mb_ ? motion_search_.CostCandidate(slice_.mb, costs)
                     : integer_search_.IntegerMotionSearchMb(slice_.mb, costs);
  }

  // Calls `check(cost)` for each usable type of each macroblock; the cheapest one then stays.
  template <class Check>
  void TryEveryType(Check check) {
    const bool is_b = slice_.mb.sliceType == SliceType::kB;
    slice_.ForEachMb([&] {
      BeginMb();
      std::pair best = {kNoCost, 0};
      // A B slice starts at type 1, because its type 0 is direct and has no motion to search; type
      // 0 of a P slice is an ordinary 16x16 partition.
      for (int mb_type = is_b; mb_type <= (is_b ? kMbB8x8 : kMbP8x8); ++mb_type) {
        const uint32_t cost = Search(mb_type);
        if (cost != kNoCost) check(cost);
        best = std::min(best, {cost, mb_type});
      }
      // The context still holds the last type tried, so the cheapest one is searched again to
      // leave its motion behind.
      Search(best.second);
    });
  }

  IntegerSearchContext& Integer() { return integer_search_; }

 private:
  SceneSlice& slice_;
  bool whole_mb_;
  IntegerSearchContext integer_search_;
  MotionSearch motion_search_;
};

class MacroblockSearch : public testing::TestWithParam<InterDecision> {
 protected:
  MacroblockSearch() {
    params_.interDecision = GetParam();
    params_.mvr = GetParam() == InterDecision::kRd ? 12 : 32;
  }

  compParams params_;
};

TEST_P(MacroblockSearch, FindsAPanToTheQuarterSample) {
  const auto reference = TexturedFrame();
  for (const MotionVector pan : {MakeMv(36, -20), MakeMv(-22, 10), MakeMv(13, 27), MakeMv(-1, 0)}) {
    const auto current = PannedFrame(*reference, pan);
    SceneSlice slice(*current, {reference.get()});
    Searcher searcher(params_, slice);
    slice.ForEachMb([&] {
      searcher.BeginMb();
      searcher.Search(kMbP16x16);
      // Outer macroblocks are searched too, since later ones predict from them, but their match
      // may lie beyond the picture's edge.
      if (!IsInnerMb(slice.mb.mbAddr)) return;
      EXPECT_EQ(slice.mb.motion[0].mv[0], pan) << slice.mb.mbAddr;
    });
  }
}

// What a candidate's records say, found the slow way.
struct Recount {
  explicit Recount(const EncoderMbContext& mb) {
    const PartitionShape shape = mb.motion[0].partitionShape;
    EXPECT_EQ(shape, mb.predInfo->records[0].partitionShape);
    for (int index = 0; index < mb.predInfo->recordCount; ++index) {
      const MotionRecord &coded = mb.predInfo->records[index], &motion = mb.motion[index];
      for (int list = 0; list < 2; ++list) {
        if (!UsesList(coded.predMode, list)) continue;
        EXPECT_EQ(coded.refIdx[list], motion.refIdx[list]);
        // The predictor plus the coded difference must give back the stored vector, or a decoder
        // would arrive at other motion than the search priced.
        EXPECT_EQ(PredictPartitionMv(mb, shape, index, list, coded.refIdx[list]) + coded.mv[list],
                  motion.mv[list]);
        rate += MvRateCost(MotionLambda(mb.lambda), coded.mv[list], RefBits(mb.numRefActive[list]));
      }
    }
    alignas(16) uint8_t luma[kMbLumaSamples], chroma[kMbChromaSamples];
    ReconInterMbComp(mb, nullptr, nullptr, luma, chroma);
    for (int i = 0; i < kMbLumaSamples; ++i) sad += std::abs(luma[i] - mb.sourceBlockLuma[i]);
  }

  uint32_t sad = 0;
  uint32_t rate = 0;
};

TEST_P(MacroblockSearch, CostsAndDifferencesAreThoseOfTheStoredMotion) {
  const auto near = TexturedFrame(), far = TexturedFrame(3, 1), after = TexturedFrame(-2, 2);
  std::mt19937 random;
  // The base vector changes from one 8x8 block to the next. The left half has no jitter, as a
  // remainder by 1 is 0; the right half adds 0 to 8 quarter samples to each 4x4 block, which
  // favours small partitions.
  const auto current = MovedFrame(*near, [&](int x, int y) {
    const int jitter = x < kSceneSize / 2 ? 1 : 9;
    return MakeMv(x / 8 % 5 * 3 + random() % jitter, y / 8 % 3 * -5 + random() % jitter);
  });
  // The first slice also leaves the motion that direct prediction reads.
  for (Frame* picture : {after.get(), current.get()}) {
    SceneSlice slice(*picture, {near.get(), far.get()},
                     std::vector(picture == current.get() ? 1 : 0, after.get()));
    Searcher(params_, slice).TryEveryType([&](uint32_t cost) {
      const Recount recount(slice.mb);
      // The search of all layouts at once can only guess at the predictors.
      if (GetParam() >= InterDecision::kFastRdCoarse8x8) {
        EXPECT_GE(cost, recount.sad);
        // The allowance is 208 bits at the motion lambda: a component of 63 takes 13 bits, two
        // take 26, and the weight is eightfold.
        EXPECT_LE(cost,
                  recount.sad + MvRateCost(8 * MotionLambda(slice.mb.lambda), MakeMv(63, 63)));
      } else {
        EXPECT_EQ(cost, recount.sad + recount.rate);
      }
    });
  }
}

// The least and the greatest vertical component of a P candidate.
std::pair<int, int> VerticalSpan(const MbContext& mb) {
  const auto [low, high] = std::minmax_element(
      mb.motion, mb.motion + mb.predInfo->recordCount,
      [](const MotionRecord& a, const MotionRecord& b) { return a.mv[0].y < b.mv[0].y; });
  return {low->mv[0].y, high->mv[0].y};
}

TEST_P(MacroblockSearch, KeepsToTheLevelsRangeWithAnyRadius) {
  params_.mvRangeMax = 6;
  for (const int radius : {0, 1, 3, 5}) {
    params_.mvrRefine = radius;
    // The two radii add up to the level's 6 samples, so refinement has to be able to reach the
    // limit but not pass it.
    params_.mvr = params_.mvRangeMax - radius;
    const auto current = TexturedFrame(), reference = TexturedFrame(0, radius & 1 ? 10 : -10);
    SceneSlice slice(*current, {reference.get()});
    slice.mb.sliceInterior = true;
    int reach = 0;
    Searcher(params_, slice).TryEveryType([&](uint32_t) {
      const auto [low, high] = VerticalSpan(slice.mb);
      reach = std::max({reach, -low, high});
    });
    EXPECT_LE(reach, 4 * params_.mvRangeMax) << radius;
    // The content moves 10 samples, so the search is pulled to its limit. A reach above 20 and up
    // to 24 quarter samples shows that the last whole sample before the limit is used.
    EXPECT_GT(reach, 4 * (params_.mvRangeMax - 1)) << radius;
  }
}

TEST_P(MacroblockSearch, ReadsNothingOfAnotherSubFrame) {
  constexpr int kSubFrameRows = 4 * kMbSize;
  const auto reference = TexturedFrame();
  for (const int speed : {-74, -1, 2, 61}) {
    const auto current = PannedFrame(*reference, MakeMv(0, speed));
    SceneSlice slice(*current, {reference.get()});
    Searcher searcher(params_, slice);
    slice.ForEachMb([&] {
      // For macroblock row 5, top is 80, first is 64 and end is 128: the 128 lines of the scene
      // make two sub-frames.
      const int top = kMbSize * slice.mb.mbY, first = top / kSubFrameRows * kSubFrameRows;
      const int end = first + kSubFrameRows;
      slice.mb.subFrame = {first, end - 1, top == first || top + kMbSize == end};
      searcher.BeginMb();
      if (searcher.Search(kMbP16x16) == kNoCost) searcher.Search(kMbP8x8);
      const auto [low, high] = VerticalSpan(slice.mb);
      // The shift rounds down, so a component of -1 reads from one line higher, and its fraction
      // of 3 adds the filter's taps on top. A whole vector reads just the 16 lines it points at.
      EXPECT_GE(top + (low >> 2) - (low & 3 ? kTapsBefore : 0), first) << speed;
      EXPECT_LE(top + kMbSize + (high >> 2) + (high & 3 ? kTapsAfter : 0), end) << speed;
    });
  }
}

INSTANTIATE_TEST_SUITE_P(, MacroblockSearch,
                         testing::Values(InterDecision::kRd, InterDecision::kFastRd,
                                         InterDecision::kFastRdCoarse,
                                         InterDecision::kFastRdCoarse8x8,
                                         InterDecision::kFastRd8x8));

// In noise no two places look alike, so a SAD of 0 can only come from the right vector in the
// right reference.
std::unique_ptr<Frame> NoiseFrame(unsigned seed) {
  std::mt19937 random(seed);
  return PaintedFrame([&](int, int) { return random() % 256; });
}

TEST(IntegerSearch, SplitsQuadrantsAsTheyMoveOnceThatIsAllowed) {
  const auto reference = NoiseFrame(1);
  // The quadrants move as one block, as two above each other, as two side by side, and as four.
  const auto motion = [](int x, int y) {
    // In the last quadrant, (8, 8) moves by (-4, 4) and (12, 12) by (8, -8), so its four 4x4
    // blocks all differ. In the first quadrant neither condition holds, and it moves as one by
    // (-4, 4).
    return MakeMv(y & 8 && x & 4 ? 8 : -4, x & 8 && y & 4 ? -8 : 4);
  };
  const auto current = MovedFrame(*reference, motion);
  SceneSlice slice(*current, {reference.get()});
  Searcher searcher({.mvr = 6}, slice);
  slice.ForEachMb([&] {
    // The first search must keep one record per quadrant. AllowSub8x8 then lifts that limit within
    // the same setup, without a second BeginMb.
    searcher.BeginMb({.sub8x8Later = true});
    searcher.Search(kMbP8x8);
    EXPECT_EQ(slice.mb.predInfo->recordCount, 4);
    searcher.Integer().AllowSub8x8();
    searcher.Search(kMbP8x8);
    if (!IsInnerMb(slice.mb.mbAddr)) return;
    EXPECT_EQ(slice.mb.typeInfo->sub_mb_type, (std::array<uint8_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(Recount(slice.mb).sad, 0u);
  });
}

TEST(IntegerSearch, TakesTheReferenceThatMatches) {
  const auto wrong = NoiseFrame(1), right = NoiseFrame(2);
  const auto current = PannedFrame(*right, MakeMv(-8, 12));
  SceneSlice slice(*current, {wrong.get(), wrong.get(), right.get()});
  // Macroblocks at the edge are checked as well: the picture was predicted from the padded
  // reference, and the pan of -2 and 3 samples lies within the radius of 4.
  Searcher({.numberOfActiveRefIdx = 3, .mvr = 4}, slice).TryEveryType([&](uint32_t) {
    EXPECT_EQ(Recount(slice.mb).sad, 0u);
    EXPECT_EQ(slice.mb.motion[0].refIdx[0], 2);
  });
}

}  // namespace
}  // namespace jvt::test
