/*
 * Gives each macroblock of a picture a texture class by comparing its 8x8 variances with the
 * picture's mean variance. Up to QP 34, macroblocks above the mean are busy, and the samples of
 * the others are tested against flat, vertical and horizontal models. At higher QPs the samples
 * are not read: a threshold that grows with the QP splits the macroblocks into two coarse classes.
 */
#include "encoder/decision/mb_class_map.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace jvt {
namespace {

constexpr int kHighestFineQp = 34;
constexpr double kThresholdRisePerQp = 0.3125;
constexpr int kMaxMeanDeviation = 5;  // Of a 4x4 block that counts as close to a model.

uint32_t MeanVariance(const PrecompAnalysis& analysis) {
  uint64_t sum = 0;
  for (const MbAnalysis& mb : analysis.mbs) {
    sum = std::accumulate(mb.variance8x8.begin(), mb.variance8x8.end(), sum);
  }
  // Each macroblock brings four variances. The analysis must hold at least one macroblock, or this
  // divides by zero.
  return static_cast<uint32_t>(sum / (4 * analysis.mbs.size()));
}

bool IsBusy(const MbAnalysis& mb, uint32_t threshold) {
  // One 8x8 block above the threshold is enough; a variance equal to it is not.
  return *std::max_element(mb.variance8x8.begin(), mb.variance8x8.end()) > threshold;
}

// The sum of |sample - model(x, y)| over one 4x4 block of the macroblock; x and y are the
// sample's place in the macroblock.
template <typename Model>
int SumAbsDiffToValue(const uint8_t* luma, int stride, int block, Model model) {
  int sum = 0;
  for (int n = 0; n < kBlockCoeffs; ++n) {
    const int x = 4 * BlockColumn(block) + n % 4, y = 4 * BlockRow(block) + n / 4;
    sum += std::abs(luma[y * stride + x] - model(x, y));
  }
  return sum;
}

// Whether every 4x4 block of the macroblock stays close to model(x, y).
template <typename Model>
bool Follows(const uint8_t* luma, int stride, Model model) {
  for (int block = 0; block < kLumaBlocks; ++block) {
    // The division drops the remainder, so a block passes with a sum of up to 95 (95 / 16 = 5) and
    // fails from 96.
    if (SumAbsDiffToValue(luma, stride, block, model) / kBlockCoeffs > kMaxMeanDeviation) {
      return false;
    }
  }
  return true;
}

MbTexture ClassifyMbFlatness(const uint8_t* luma, int stride) {
  int edges = 0;
  // The top row and left column give 32 samples, matching the divisor below; the corner sample
  // counts twice.
  for (int i = 0; i < kMbSize; ++i) edges += luma[i] + luma[i * stride];
  const int dc = edges / (2 * kMbSize);
  // The order decides where several models fit: flat comes before the directions, and vertical
  // before horizontal.
  if (Follows(luma, stride, [=](int, int) { return dc; })) return MbTexture::kFlat;
  if (Follows(luma, stride, [=](int x, int) { return luma[x]; })) return MbTexture::kVertical;
  if (Follows(luma, stride, [=](int, int y) { return luma[y * stride]; })) {
    return MbTexture::kHorizontal;
  }
  return MbTexture::kQuiet;
}

void ClassifyMbsLowQp(const PictureBuffer& picture, const PrecompAnalysis& analysis,
                      MbClassMap& map) {
  const uint32_t threshold = MeanVariance(analysis);
  for (int mb_y = 0, mb_addr = 0; mb_y < analysis.heightInMbs; ++mb_y) {
    for (int mb_x = 0; mb_x < analysis.widthInMbs; ++mb_x, ++mb_addr) {
      map.classes[mb_addr] = IsBusy(analysis.mbs[mb_addr], threshold)
                                 ? MbTexture::kBusy
                                 : ClassifyMbFlatness(picture.MbLuma(mb_x, mb_y), picture.stride);
    }
  }
}

void ClassifyMbsHighQp(int qp, const PrecompAnalysis& analysis, MbClassMap& map) {
  // At QP 38 the factor is 4 * 0.3125 + 1 = 2.25, so a mean variance of 400 gives a threshold of
  // 900.
  const double rise = (qp - kHighestFineQp) * kThresholdRisePerQp + 1.0;
  const auto threshold = static_cast<uint32_t>(MeanVariance(analysis) * rise);
  // The map must have room for as many classes as the analysis has macroblocks.
  std::transform(analysis.mbs.begin(), analysis.mbs.end(), map.classes.begin(),
                 [threshold](const MbAnalysis& mb) {
                   return IsBusy(mb, threshold) ? MbTexture::kCoarseBusy : MbTexture::kCoarseQuiet;
                 });
}

}  // namespace

void ClassifyMbs(const PictureBuffer& picture, int qp, const PrecompAnalysis& analysis,
                 MbClassMap& map) {
  if (qp <= kHighestFineQp) {
    ClassifyMbsLowQp(picture, analysis, map);
  } else {
    ClassifyMbsHighQp(qp, analysis, map);
  }
}

}  // namespace jvt
