/*
 * Each macroblock's texture is measured in parallel, and the results are then condensed into a few
 * values for the picture. ActivityPass has to run before ComputeMaskingStrength, which weighs the
 * spatial masking value against the motion costs of the frames around it. For scene changes,
 * SceneCutByCorrelation stores a correlation and a flag in the frame, and SceneFlag later combines
 * them with the frame's sceneChangeFlag.
 */
#include "control/lookahead/picture_analysis.h"

#include <algorithm>
#include <cmath>

#include "control/lookahead/luma_measures.h"
#include "encoder/frame_data.h"
#include "platform/job_batches.h"
#include "platform/processor.h"

namespace jvt {
namespace {

constexpr int kLumaOutsidePicture = 128;
constexpr float kCutCorrelation = 0.2f;

constexpr uint64_t RoundedMean(uint64_t sum, uint64_t count) { return (sum + count / 2) / count; }

uint32_t TruncatedRoot(uint64_t x) {
  return static_cast<uint32_t>(std::sqrt(static_cast<double>(x)));
}

MbAnalysis AnalyseMb(const uint8_t* luma, int stride) {
  const MbTexture texture = (UseSse2() ? MeasureMbTextureSSE2 : MeasureMbTexture)(luma, stride);
  MbAnalysis mb;
  mb.activity = texture.deviation;
  mb.rootActivity = static_cast<uint16_t>(TruncatedRoot(mb.activity));
  // This averages the blocks' rounded means, not the samples themselves.
  mb.meanLuma = static_cast<uint8_t>(RoundedMean(texture.sumOfMeans, kLumaBlocks));
  for (int q = 0; q < 4; ++q) {
    mb.mean8x8[q] = static_cast<uint8_t>(texture.quadrants[q].Mean(64));
    mb.variance8x8[q] = texture.quadrants[q].Variance(64);
  }
  return mb;
}

// Each call writes only its own rows of `mbs`, so bands can run at the same time; `mbs` must
// already have its full size.
void AnalyseMbRows(const PictureBuffer& picture, int first, int end, PrecompAnalysis& analysis) {
  for (int y = first; y < end; ++y) {
    for (int x = 0; x < analysis.widthInMbs; ++x) {
      analysis.mbs[y * analysis.widthInMbs + x] = AnalyseMb(picture.MbLuma(x, y), picture.stride);
    }
  }
}

// Errors show in flat areas, so these count most towards the picture's masking.
uint32_t FlatnessWeight(uint32_t activity) {
  // Activity 0 weighs 51, activity 81 weighs 1 + 50 / 10 = 6, and anything above 2401 weighs 1.
  return 1 + static_cast<uint32_t>(50 / (1 + std::sqrt(static_cast<double>(activity))));
}

// How near the best guess from its earlier neighbours comes to a macroblock's mean luma.
int NeighbourDifference(const PrecompAnalysis& analysis, int mb_x, int mb_y) {
  const auto mean_at = [&](int x, int y) -> int {
    const bool inside = x >= 0 && x < analysis.widthInMbs && y >= 0;
    return inside ? analysis.mbs[y * analysis.widthInMbs + x].meanLuma : kLumaOutsidePicture;
  };
  const int own = mean_at(mb_x, mb_y);
  int sum = 0, nearest = UINT8_MAX;
  for (const int mean : {mean_at(mb_x - 1, mb_y), mean_at(mb_x - 1, mb_y - 1),
                         mean_at(mb_x, mb_y - 1), mean_at(mb_x + 1, mb_y - 1)}) {
    sum += mean;
    nearest = std::min(nearest, std::abs(mean - own));
  }
  // With neighbours 100, 104, 108 and 112 and an own mean of 106, the nearest is off by 2 but
  // their average by 0, so the result is 0.
  return std::min(nearest, std::abs((sum + 2) / 4 - own));
}

// The weights fall off linearly with the distance. 0 for no costs.
uint64_t NearMotionCost(std::span<const uint32_t> costs) {
  uint64_t sum = 0, weights = 0, weight = costs.size();
  for (const uint64_t cost : costs) {
    // Costs of 10 and 40 give (2 * 11 + 1 * 41) / 3 = 21. The added 1 keeps a cost of 0 distinct
    // from having no costs.
    sum += weight * (cost + 1);
    weights += weight--;
  }
  return costs.empty() ? 0 : RoundedMean(sum, weights);
}

}  // namespace

void ActivityPass(ThreadPool& pool, const PictureBuffer& picture, PrecompAnalysis& analysis) {
  RunInBands(pool, analysis.heightInMbs,
             [&](int first, int end) { AnalyseMbRows(picture, first, end, analysis); });

  uint64_t activity = 0, weights = 0, weighted_activity = 0, luma = 0, differences = 0;
  for (int y = 0; y < analysis.heightInMbs; ++y) {
    for (int x = 0; x < analysis.widthInMbs; ++x) {
      const MbAnalysis& mb = analysis.mbs[y * analysis.widthInMbs + x];
      const uint64_t weight = FlatnessWeight(mb.activity);
      activity += mb.activity;
      weights += weight;
      weighted_activity += weight * mb.activity;
      luma += mb.meanLuma;
      // This reads the row above, which may belong to another band, so it has to wait until the
      // bands are finished.
      differences += NeighbourDifference(analysis, x, y);
    }
  }
  const size_t count = analysis.mbs.size();
  analysis.activitySum = static_cast<uint32_t>(activity);
  analysis.meanActivity = static_cast<uint32_t>(RoundedMean(activity, count));
  analysis.rootMeanActivity = TruncatedRoot(analysis.meanActivity);
  analysis.meanLuma = static_cast<uint32_t>(RoundedMean(luma, count));
  // The factor of 256 keeps four fraction bits in the root: a mean difference of 4 gives the root
  // of 1024, which is 32.
  analysis.contrast = TruncatedRoot(RoundedMean(differences * 256, count));
  const double texture = std::sqrt(static_cast<double>(RoundedMean(weighted_activity, weights)));
  analysis.spatialMasking = static_cast<uint32_t>(texture * analysis.contrast);
}

void ComputeMaskingStrength(std::span<const uint32_t> older, std::span<const uint32_t> newer,
                            PrecompAnalysis& analysis) {
  // Motion hides errors only if it lasts, so the calmer side counts.
  const uint64_t before = NearMotionCost(older);
  const uint64_t after = newer.empty() ? before : NearMotionCost(newer);
  // The older side may count for up to 9/8 of its cost: 80 before and 100 after give min(720, 800)
  // / 8 = 90.
  const uint64_t cost = older.empty() ? after : std::min(9 * before, 8 * after) / 8;

  const uint32_t spatial = analysis.spatialMasking;
  const uint32_t motion = std::min(TruncatedRoot(cost * 256), 2 * spatial);
  analysis.motionMasking = motion;
  // Texture beyond twice the motion counts only half: motion 20 and spatial 100 give 20 + (100 +
  // 40) / 2 = 90 instead of 120.
  analysis.maskingStrength =
      motion + (spatial <= 2 * motion ? spatial : (spatial + 2 * motion) / 2);
}

float ComputeBlockCorrelation(const uint8_t* a, const uint8_t* b, size_t count) {
  const CorrelationSums sums = (UseSse2() ? SumForCorrelationSSE2 : SumForCorrelation)(a, b, count);
  const auto covariance = [count](uint64_t products, uint64_t sum_x, uint64_t sum_y) {
    const uint64_t product_of_means = (sum_x / count) * (sum_y / count);  // Of whole means.
    return static_cast<double>(RoundedMean(products, count)) -
           static_cast<double>(product_of_means);
  };
  const double variances =
      covariance(sums.aa, sums.a, sums.a) * covariance(sums.bb, sums.b, sums.b);
  // A flat run has a variance of 0, which makes the divisor 0. `count` itself must be above 0.
  return static_cast<float>(std::abs(covariance(sums.ab, sums.a, sums.b)) / std::sqrt(variances));
}

void SceneCutByCorrelation(const Frame& previous, Frame& frame) {
  const PictureBuffer& picture = frame.picture;
  EncoderFrameData& data = *frame.encoder;
  data.sceneCorrelation =
      ComputeBlockCorrelation(picture.lumaPlane, previous.picture.lumaPlane,
                              static_cast<size_t>(picture.width) * picture.height);
  // Neither NaN nor infinity is below the limit, so a flat picture leaves this flag unset, and
  // SceneFlag has to test for finiteness itself.
  data.sceneCutFlag = data.sceneCorrelation < kCutCorrelation;
}

bool SceneFlag(const Frame& frame) {
  const EncoderFrameData& data = *frame.encoder;
  return data.sceneChangeFlag && (data.sceneCutFlag || !std::isfinite(data.sceneCorrelation));
}

}  // namespace jvt
