/*
 * Compares the loop filter with a direct version of the standard on scenes generated from seeds,
 * then checks how slices register their parameters. The textbook filter works on its own copy of
 * the samples, deriving a strength for every four lines of an edge and then filtering line by
 * line. Its result has to be taken before LoopFilterRunPicture, which changes the scene's picture
 * in place. The last two tests look at the slice table: what a new picture forgets, and how the
 * table grows when several threads register at once.
 */
#include "recon/deblock/loop_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/processor.h"
#include "recon/deblock/filter_tables.h"
#include "support/allocation_watch.h"
#include "support/deblock_scene.h"

namespace jvt::test {
namespace {

// H.264 8.7 line by line, with no map, masks or shortcuts.
class TextbookFilter {
 public:
  explicit TextbookFilter(const DeblockScene& scene) : scene_(scene), samples_(scene.Samples()) {}

  std::vector<uint8_t> Run() {
    // The order is part of the result, since each edge reads samples that earlier edges have
    // changed: macroblocks in raster order, and in each the vertical edges from left to right
    // before the horizontal ones from top to bottom.
    for (int y = 0; y < scene_.picture.height; y += 16) {
      for (int x = 0; x < scene_.picture.width; x += 16) {
        for (int edge = 0; edge < 16; edge += 4) FilterEdge(x + edge, y, 1, 0);
        for (int edge = 0; edge < 16; edge += 4) FilterEdge(x, y + edge, 0, 1);
      }
    }
    return samples_;
  }

 private:
  using Mb = DeblockScene::Mb;

  struct Prediction {
    int picture;
    MotionVector mv;
  };

  const Mb& MbAt(int x, int y) const {
    return scene_.mbs[scene_.context.MbAddress(x / 16, y / 16)];
  }
  static int BlockOf(int x, int y) { return BlockAt(x % 16 / 4, y % 16 / 4); }

  std::vector<Prediction> PredictionsAt(int x, int y) const {
    const MotionRecord& record = RecordOfBlock(MbAt(x, y).records.data(), BlockOf(x, y));
    std::vector<Prediction> used;
    for (int list = 0; list < 2; ++list) {
      if (record.refIdx[list] != kNoRef) used.push_back({record.picId[list], record.mv[list]});
    }
    // Only the pictures used matter, not the list they came from, so sorting lets two blocks be
    // compared position by position.
    std::ranges::sort(used, {}, &Prediction::picture);
    return used;
  }

  // 8.7.2.1.
  int Strength(int px, int py, int qx, int qy) const {
    const Mb &p_mb = MbAt(px, py), &q_mb = MbAt(qx, qy);
    // The macroblocks are compared by address: with intra on either side, an edge between two
    // macroblocks gets 4 and an inner edge gets 3.
    if (p_mb.intra || q_mb.intra) return &p_mb != &q_mb ? 4 : 3;
    if (p_mb.totalCoeff[BlockOf(px, py)] || q_mb.totalCoeff[BlockOf(qx, qy)]) return 2;
    const std::vector<Prediction> p = PredictionsAt(px, py), q = PredictionsAt(qx, qy);
    if (!std::ranges::equal(p, q, {}, &Prediction::picture, &Prediction::picture)) return 1;
    const auto far = [&](int i, int j) {
      // Vectors are in quarter samples, so 4 is a distance of one whole sample.
      return std::abs(p[i].mv.x - q[j].mv.x) >= 4 || std::abs(p[i].mv.y - q[j].mv.y) >= 4;
    };
    if (p.size() == 1) return far(0, 0);
    if (p[0].picture != p[1].picture) return far(0, 0) || far(1, 1);
    // With both predictions from one picture either pairing may match, so the strength is 1 only
    // if both fail. Vectors (0, 0) and (8, 0) against (8, 0) and (0, 0) are far apart in order but
    // equal when crossed, which gives 0.
    return (far(0, 0) || far(1, 1)) && (far(0, 1) || far(1, 0));
  }

  // The edge that starts at luma sample (x, y) and is crossed in the direction (dx, dy).
  void FilterEdge(int x, int y, int dx, int dy) {
    // On the left or top border of the picture there is no p side to filter with.
    if (x < dx || y < dy) return;
    const Mb &p = MbAt(x - dx, y - dy), &q = MbAt(x, y);
    const DeblockScene::Slice& slice = scene_.slices[q.slice];
    // The slice of the q side, the current macroblock, decides: idc 1 switches its edges off, and
    // idc 2 only those shared with another slice.
    if (slice.idc == 1 || (slice.idc == 2 && p.slice != q.slice)) return;
    const int stride = scene_.picture.stride;
    int strength = 0;
    for (int k = 0; k < 16; ++k) {
      const int qx = x + k * dy, qy = y + k * dx;
      if (k % 4 == 0) strength = Strength(qx - dx, qy - dy, qx, qy);
      FilterLine(qy * stride + qx, dx + dy * stride, strength, p.qp + q.qp, slice, false);
      // Chroma has half the resolution, so its 4x4 edges fall on every second luma edge, at 0 and
      // 8, and one chroma line answers to two luma lines.
      if ((x | y) % 8 != 0 || k % 2 != 0) continue;
      for (int component = 0; component < 2; ++component) {
        FilterLine(scene_.picture.LumaBytes() + qy / 2 * stride + qx + component,
                   2 * dx + dy * stride, strength, p.chromaQp + q.chromaQp, slice, true);
      }
    }
  }

  // 8.7.2.2 to 8.7.2.4. Side 0 is p, side 1 is q.
  void FilterLine(int q0_at, int step, int strength, int qp_sum, const DeblockScene::Slice& slice,
                  bool chroma) {
    const auto at = [&](int side, int i) -> uint8_t& {
      return samples_[q0_at + step * (side == 0 ? -1 - i : i)];
    };
    int s[2][4];
    // The lines are copied first because both sides and the limits below are computed from
    // unfiltered samples, while `at` writes into the picture.
    for (int i = 0; i < 8; ++i) s[i / 4][i % 4] = at(i / 4, i % 4);
    // The average QP is rounded up and the offset is stored halved: QPs 26 and 27 with an offset
    // of 3 give 27 + 6 = 33.
    const int index_a = std::clamp((qp_sum + 1) / 2 + 2 * slice.alphaOffsetDiv2, 0, 51);
    const int index_b = std::clamp((qp_sum + 1) / 2 + 2 * slice.betaOffsetDiv2, 0, 51);
    const int alpha = DeblockAlphaTable[index_a], beta = DeblockBetaTable[index_b];
    const int gap = std::abs(s[0][0] - s[1][0]);
    const auto near = [&](int side, int i) { return std::abs(s[side][i] - s[side][0]) < beta; };
    if (strength == 0 || gap >= alpha || !near(0, 1) || !near(1, 1)) return;

    for (int side = 0; side < 2; ++side) {
      const int *a = s[side], *b = s[1 - side];
      const bool flat = !chroma && near(side, 2);
      if (strength < 4) {
        const int tc0 = DeblockTc0Table[index_a][strength];
        // Luma widens the limit by one for each side that is smooth up to its third sample; chroma
        // adds a fixed one.
        const int tc = tc0 + (chroma ? 1 : near(0, 2) + near(1, 2));
        const int delta =
            std::clamp(((s[1][0] - s[0][0]) * 4 + (s[0][1] - s[1][1]) + 4) >> 3, -tc, tc);
        // One delta moves both sides towards each other. For p samples of 100 and q samples of 108
        // it is (32 - 8 + 4) >> 3 = 3, giving 103 and 105 if tc allows it.
        at(side, 0) = ClipSample(side == 0 ? a[0] + delta : a[0] - delta);
        const int pull = (a[2] + ((a[0] + b[0] + 1) >> 1) - 2 * a[1]) >> 1;
        if (flat) at(side, 1) = a[1] + std::clamp(pull, -tc0, tc0);
      } else if (flat && gap < (alpha >> 2) + 2) {
        at(side, 0) = (a[2] + 2 * a[1] + 2 * a[0] + 2 * b[0] + b[1] + 4) >> 3;
        at(side, 1) = (a[2] + a[1] + a[0] + b[0] + 2) >> 2;
        at(side, 2) = (2 * a[3] + 3 * a[2] + a[1] + a[0] + b[0] + 4) >> 3;
      } else {
        at(side, 0) = (2 * a[1] + a[0] + b[1] + 2) >> 2;
      }
    }
  }

  const DeblockScene& scene_;
  std::vector<uint8_t> samples_;
};

// Each context filters many pictures, so anything left over from one shows in the next.
TEST(LoopFilter, MatchesTheTextbookFilterInEveryFormAndSplit) {
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {6, 1}, {1, 5}, {3, 4}, {4, 4}, {5, 4}, {11, 6}, {24, 5}};
  ThreadPool one_thread(1), three_threads(3);
  uint32_t seed = 0;
  int changed = 0;
  for (const auto& size : sizes) {
    DeblockScene scene(size.width, size.height, seed);
    for (int round = 0; round < 60; ++round, scene.NextPicture(++seed)) {
      // Bit 0 of the round picks the kernel form and bit 1 the pool, so every four rounds cover
      // all four pairings.
      const ScopedKernelForm form(round & 1 ? KernelForm::kSse2 : KernelForm::kPlain);
      const std::vector<uint8_t> expected = TextbookFilter(scene).Run();
      changed += expected != scene.Samples();
      LoopFilterRunPicture(scene.context, scene.picture, scene.motion,
                           round & 2 ? three_threads : one_thread);
      ASSERT_TRUE(scene.Samples() == expected) << "seed " << seed;
    }
  }
  EXPECT_GT(changed, 200) << "the scenes give the filter too little to do";
}

TEST(LoopFilter, SliceThatNeverRegistersIsNotFiltered) {
  DeblockScene scene(4, 3, 0);
  const int slice_count = static_cast<int>(scene.slices.size());
  for (int slice = 0; slice < slice_count; ++slice) {
    EXPECT_EQ(LoopFilterStoreSliceParams(scene.context, slice, 0, 6, 6), Result::kOk);
  }
  // Beginning a picture must forget the slices registered above, although the new count still
  // includes their indices.
  LoopFilterBeginPicture(scene.context, slice_count + 1);
  EXPECT_FALSE(LoopFilterHasEnabledSlice(scene.context));
  // The only slice registered now has an index past the scene's own, so filtering is enabled but
  // no macroblock belongs to it.
  EXPECT_EQ(LoopFilterStoreSliceParams(scene.context, slice_count, 2, 6, 6), Result::kOk);
  EXPECT_TRUE(LoopFilterHasEnabledSlice(scene.context));

  const std::vector<uint8_t> before = scene.Samples();
  ThreadPool pool(1);
  LoopFilterRunPicture(scene.context, scene.picture, scene.motion, pool);
  EXPECT_TRUE(scene.Samples() == before);
}

// Many more slices than the picture was begun with register at once, each growing the table while
// the others write theirs.
TEST(LoopFilter, SlicesBeyondTheCountGrowTheTableAndAllSurvive) {
  constexpr int kSlices = 400;
  const auto idc = [](int slice) { return slice % 3; };
  LoopFilterContext context(4, 3);
  LoopFilterBeginPicture(context, 1);
  EXPECT_EQ(LoopFilterStoreSliceParams(context, 0, 1, 0, 0), Result::kOk);
  EXPECT_FALSE(LoopFilterHasEnabledSlice(context));

  ThreadPool pool(4);
  std::vector<Result> results(kSlices, Result::kFailed);
  ThreadPoolRunJobs(pool, kSlices - 1, [&](int job) {
    const int slice = job + 1;
    results[slice] =
        LoopFilterStoreSliceParams(context, slice, idc(slice), slice % 7 - 3, 3 - slice % 5);
  });
  ASSERT_EQ(context.sliceRecords.size(), size_t{kSlices});
  EXPECT_EQ(context.sliceRecords[0].disable_deblocking_filter_idc, DeblockIdc::kOff);
  for (int slice = 1; slice < kSlices; ++slice) {
    const SliceDeblockRecord& record = context.sliceRecords[slice];
    EXPECT_EQ(results[slice], Result::kOk);
    EXPECT_EQ(record.disable_deblocking_filter_idc, static_cast<DeblockIdc>(idc(slice))) << slice;
    // Offsets are stored doubled and vary with the index, so a record lost or misplaced during
    // growth would show. Slice 8 passes 8 % 7 - 3 = -2 and must hold -4.
    EXPECT_EQ(record.FilterOffsetA, 2 * (slice % 7 - 3)) << slice;
    EXPECT_EQ(record.FilterOffsetB, 2 * (3 - slice % 5)) << slice;
  }
  EXPECT_TRUE(LoopFilterHasEnabledSlice(context));

  // A growth that fails, or an index that no slice can have, leaves the table as it was.
  {
    const AllocationWatch watch(0);
    // Index 800 is past the 400 records, so storing it needs an allocation, which the watch makes
    // fail.
    EXPECT_EQ(LoopFilterStoreSliceParams(context, 2 * kSlices, 0, 0, 0), Result::kOutOfMemory);
  }
  EXPECT_EQ(LoopFilterStoreSliceParams(context, -1, 0, 0, 0), Result::kParamErr);
  EXPECT_EQ(context.sliceRecords.size(), size_t{kSlices});
}

}  // namespace
}  // namespace jvt::test
