#include "mc/weighted_prediction.h"

#include "core/block_geometry.h"

namespace jvt {
namespace {

// Replaces each sample with new_value(sample, its index in a block with rows of 16 bytes).
template <class NewValue>
void RewriteSamples(PredictedBlock block, NewValue new_value) {
  for (int y = 0; y < block.rows; ++y) {
    uint8_t* row = block.samples + y * block.stride;
    for (int x = 0; x < block.width; ++x) row[x] = new_value(row[x], y * 16 + x);
  }
}

}  // namespace

void WeightRows(const PredictedBlock& block, const SingleWeights& weights) {
  RewriteSamples(block, [w = weights](int sample, int at) {
    return ClipSample(((sample * w.weight[at & 1] + w.round) >> w.shift) + w.offset[at & 1]);
  });
}

void WeightBiRows(const PredictedBlock& block, const uint8_t* list1, const BiWeights& weights) {
  RewriteSamples(block, [list1, w = weights](int p0, int at) {
    const int sum = p0 * w.weight0[at & 1] + list1[at] * w.weight1[at & 1];
    return ClipSample(((sum + w.round) >> w.shift) + w.offset[at & 1]);
  });
}

void CombineBiPrediction(const PredictedBlock& block, const uint8_t* list1) {
  RewriteSamples(block, [list1](int p0, int at) { return (p0 + list1[at] + 1) >> 1; });
}

}  // namespace jvt
