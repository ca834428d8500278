// Scales and combines predictions in place (H.264 8.4.2.3).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace jvt {

// A block of one plane that holds an unweighted prediction.
struct PredictedBlock {
  uint8_t* samples;
  ptrdiff_t stride;
  int width;  // 16, 8 or 4 bytes
  int rows;   // even
};

// A value for the even and one for the odd bytes of a row: Cb and Cr, or twice the same for luma.
using BytePair = std::array<int, 2>;

// out = Clip1(((s * weight + round) >> shift) + offset); weights are -128..128.
struct SingleWeights {
  BytePair weight;
  BytePair offset;
  int round;
  int shift;

  bool ChangeNothing() const {
    return weight == BytePair{1 << shift, 1 << shift} && offset == BytePair{};
  }
};

// out = Clip1(((p0 * weight0 + p1 * weight1 + round) >> shift) + offset)
struct BiWeights {
  BytePair weight0;
  BytePair weight1;
  BytePair offset;
  int round;
  int shift;

  bool AreTheAverage() const {
    return weight0 == BytePair{round, round} && weight1 == weight0 && offset == BytePair{};
  }
};

void WeightRows(const PredictedBlock& block, const SingleWeights& weights);
void WeightRowsSSE2(const PredictedBlock& block, const SingleWeights& weights);

// In these four, `block` holds the list-0 prediction and receives the result, and `list1` has rows
// of 16 bytes.
void WeightBiRows(const PredictedBlock& block, const uint8_t* list1, const BiWeights& weights);
void WeightBiRowsSSE2(const PredictedBlock& block, const uint8_t* list1, const BiWeights& weights);

// The average, rounded up.
void CombineBiPrediction(const PredictedBlock& block, const uint8_t* list1);
void CombineBiPredictionSSE2(const PredictedBlock& block, const uint8_t* list1);

}  // namespace jvt
