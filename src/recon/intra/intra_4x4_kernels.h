// What the plain and the SSE2 form of Intra_4x4 prediction share.
//
// All nine modes take one path, so that the mode, which is hard to guess, costs no branch: the edge
// samples are filtered once into a pool in which every predicted row is four bytes in a row, and a
// table says where the rows of each mode begin.
#pragma once

#include <cstdint>
#include <cstring>

#include "recon/intra/intra_4x4.h"

namespace jvt::intra4x4 {

// Where the parts of an Intra4x4RowPool begin. L are the samples to the left from the top down, Q
// is the corner, T are those above from the left.
inline constexpr int kEdge = 0;         // L3 L3 L3 L2 L1 L0 Q T0 T1 T2 T3 T4 T5 T6 T7 T7
inline constexpr int kTwoTap = 16;      // [i]: edge[i] and edge[i + 1] averaged
inline constexpr int kThreeTap = 32;    // [i]: edge[i - 1], edge[i], edge[i + 1] weighted 1 2 1
inline constexpr int kHorizontal = 48;  // L3, L2, L1, L0, four times each
inline constexpr int kDown = 64;        // twoTap[i], threeTap[i + 1] for i < 6; threeTap[7], [8]
inline constexpr int kUp = 80;          // twoTap[i], threeTap[i] for i = 4 down to 1
inline constexpr int kRight = 88;       // threeTap[5], twoTap[6..8]; threeTap[4], threeTap[6..8]
inline constexpr int kDc = 96;          // four times

// Places in the edge.
inline constexpr int kL3 = 2, kQ = 6, kT0 = 7;

// By mode and row (H.264 8.3.1.2.1 to 8.3.1.2.9).
inline constexpr uint8_t kRowStart[kIntra4x4ModeCount][4] = {
    {kEdge + kT0, kEdge + kT0, kEdge + kT0, kEdge + kT0},
    {kHorizontal + 12, kHorizontal + 8, kHorizontal + 4, kHorizontal},
    {kDc, kDc, kDc, kDc},
    {kThreeTap + kT0 + 1, kThreeTap + kT0 + 2, kThreeTap + kT0 + 3, kThreeTap + kT0 + 4},
    {kThreeTap + kQ, kThreeTap + kQ - 1, kThreeTap + kQ - 2, kThreeTap + kQ - 3},
    {kTwoTap + kQ, kThreeTap + kQ, kRight, kRight + 4},
    {kDown + 10, kDown + 8, kDown + 6, kDown + 4},
    {kTwoTap + kT0, kThreeTap + kT0 + 1, kTwoTap + kT0 + 1, kThreeTap + kT0 + 2},
    {kUp, kUp + 2, kUp + 4, kHorizontal}};

// The samples round a block, the first in the lowest byte. A missing side repeats the other side,
// or 128 if both are missing, so that DC is always the mean of eight samples.
struct Neighbours {
  uint32_t left;  // L3 L2 L1 L0
  uint32_t corner;
  uint32_t top;
  uint32_t topRight;
};

inline constexpr uint32_t kEveryByte = 0x01010101;

inline Neighbours ReadNeighbours(const uint8_t* block, int stride, Intra4x4EdgeFlags flags) {
  Neighbours samples = {.left = 128 * kEveryByte};
  if (flags.left) {
    const auto left_of = [&](int row) -> uint32_t { return block[row * stride - 1]; };
    samples.left = left_of(3) | left_of(2) << 8 | left_of(1) << 16 | left_of(0) << 24;
  }
  samples.top = samples.left;
  if (!flags.top) return samples;

  const uint8_t* above = block - stride;
  std::memcpy(&samples.top, above, 4);
  if (!flags.left) samples.left = samples.top;
  if (flags.topLeft) samples.corner = above[-1];
  samples.topRight = (samples.top >> 24) * kEveryByte;
  if (flags.topRight) std::memcpy(&samples.topRight, above + 4, 4);
  return samples;
}

// The SSE2 forms of the routines of intra_4x4.h. `mode` is an available one.
void ReconBlockSSE2(uint8_t* dst, int stride, const int16_t* residual, Intra4x4EdgeFlags flags,
                    int mode);
void GatherNeighboursSSE2(const uint8_t* block, int stride, Intra4x4EdgeFlags flags,
                          Intra4x4EdgeSamples& samples);
void PredictBlockSSE2(const Intra4x4EdgeSamples& samples, uint8_t* prediction, int16_t* residual,
                      int mode);
void AddResidualSSE2(uint8_t* dst, int stride, const uint8_t* prediction, const int16_t* residual);

}  // namespace jvt::intra4x4
