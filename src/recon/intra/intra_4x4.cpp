/*
 * Predicts 4x4 luma blocks by filtering a block's neighbours into a pool of ready rows, from which
 * a mode and a position pick each sample. When decoding, ReconIntra4x4Mb derives a block's mode
 * and finishes its samples before it goes on, since later blocks build on both. An encoder gathers
 * the neighbours once per block, tries modes against that copy, then passes the winner's
 * prediction and residual to ReconIntra4x4BlockFwd. The block routines switch to their SSE2 forms
 * where UseSse2() allows.
 */
#include "recon/intra/intra_4x4.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <numeric>

#include "platform/processor.h"
#include "recon/intra/intra_4x4_kernels.h"
#include "recon/intra/no_residual.h"

namespace jvt {
namespace {

using namespace intra4x4;

void FilterEdge(const Neighbours& samples, Intra4x4RowPool& pool) {
  uint8_t* edge = pool.bytes + kEdge;
  std::memcpy(edge + kL3, &samples.left, 4);
  edge[kQ] = static_cast<uint8_t>(samples.corner);
  std::memcpy(edge + kT0, &samples.top, 4);
  std::memcpy(edge + kT0 + 4, &samples.topRight, 4);
  // Repeating the end samples spares the filters a special case: threeTap[14] becomes (T6 + 3 * T7
  // + 2) >> 2, and threeTap[2] becomes (L2 + 3 * L3 + 2) >> 2.
  edge[0] = edge[1] = edge[kL3];
  edge[15] = edge[14];
  for (int i = 0; i < 15; ++i) pool.bytes[kTwoTap + i] = (edge[i] + edge[i + 1] + 1) >> 1;
  for (int i = 1; i < 15; ++i) {
    pool.bytes[kThreeTap + i] = (edge[i - 1] + 2 * edge[i] + edge[i + 1] + 2) >> 2;
  }
}

void FillPool(const Neighbours& samples, Intra4x4RowPool& pool) {
  FilterEdge(samples, pool);
  const uint8_t* edge = pool.bytes + kEdge;
  const uint8_t* two = pool.bytes + kTwoTap;
  const uint8_t* three = pool.bytes + kThreeTap;
  const auto put = [&](int start, std::initializer_list<uint8_t> values) {
    std::copy(values.begin(), values.end(), pool.bytes + start);
  };
  for (int i = 0; i < 4; ++i) std::fill_n(pool.bytes + kHorizontal + 4 * i, 4, edge[kL3 + i]);
  for (int i = 0; i < 6; ++i) put(kDown + 2 * i, {two[i], three[i + 1]});
  put(kDown + 12, {three[7], three[8]});
  // Successive rows start two bytes apart and overlap. The last pair, at i = 3, averages nothing
  // but copies of L3 and so equals L3.
  for (int i = 0; i < 4; ++i) put(kUp + 2 * i, {two[4 - i], three[4 - i]});
  put(kRight, {three[5], two[6], two[7], two[8], three[4], three[6], three[7], three[8]});
  const int sum =
      std::accumulate(edge + kL3, edge + kQ, 0) + std::accumulate(edge + kT0, edge + kT0 + 4, 0);
  // If one side stands in for the other, the sum is twice that side's sum s, and (2 * s + 4) >> 3
  // equals the four-sample mean (s + 2) >> 2.
  std::fill_n(pool.bytes + kDc, 4, (sum + 4) >> 3);
}

uint8_t PredictedSample(const Intra4x4RowPool& pool, int mode, int x, int y) {
  return pool.bytes[kRowStart[mode][y] + x];
}

void ReconBlock(uint8_t* dst, int stride, const int16_t* residual, Intra4x4EdgeFlags flags,
                int mode) {
  Intra4x4RowPool pool;
  FillPool(ReadNeighbours(dst, stride, flags), pool);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      dst[y * stride + x] =
          ReconSample(PredictedSample(pool, mode, x, y), residual[y * kMbSize + x]);
    }
  }
}

// DC needs no neighbour, so the result is always a mode that the block routines accept.
int ModeOrDc(int mode, Intra4x4EdgeFlags flags) {
  assert(mode >= 0 && mode < kIntra4x4ModeCount);
  return Intra4x4ModeAllowed(mode, flags) ? mode : kIntra4x4Dc;
}

int DeriveMode(int block, const MbContext& context) {
  const int predicted = GetPredIntra4x4Mode(block, context);
  const int remainder = context.predInfo->rem_intra4x4_pred_mode[block];
  // The remainder skips the predicted mode, which the flag covers: with 2 predicted, remainders 0
  // and 1 stay as they are, 2 gives 3 and 7 gives 8.
  const int signalled = remainder + (remainder >= predicted);
  return context.predInfo->prev_intra4x4_pred_mode_flag[block] ? predicted : signalled;
}

}  // namespace

void ReconIntra4x4Mb(const MbContext& context, const int16_t* residual) {
  const int available_mbs = GetIntra4x4NeighbourAvailability(context);
  const PictureBuffer& picture = context.Picture();
  uint8_t* const luma = context.MbLuma();
  residual = OrNoResidual(residual);
#pragma GCC unroll 16  // Each block's place and neighbours become constants.
  for (int block = 0; block < kLumaBlocks; ++block) {
    const int mode = DeriveMode(block, context);
    // Must be stored before the next block, whose GetPredIntra4x4Mode may read it. It is the
    // derived mode, even where ReconIntra4x4Block falls back to DC.
    context.nbCur->intraPredModes[block] = static_cast<uint8_t>(mode);
    const Intra4x4EdgeFlags flags = Intra4x4EdgeFlagTable[block][available_mbs];
    ReconIntra4x4Block(luma + picture.blockOffset[block], picture.stride,
                       residual + BlockOffset(block), flags, mode);
  }
}

void ReconIntra4x4Block(uint8_t* dst, int stride, const int16_t* residual, Intra4x4EdgeFlags flags,
                        int mode) {
  (UseSse2() ? ReconBlockSSE2 : ReconBlock)(dst, stride, residual, flags, ModeOrDc(mode, flags));
}

void GatherIntra4x4Neighbours(const uint8_t* block, int stride, Intra4x4EdgeFlags flags,
                              Intra4x4EdgeSamples& samples) {
  if (UseSse2()) return GatherNeighboursSSE2(block, stride, flags, samples);
  FillPool(ReadNeighbours(block, stride, flags), samples.pool);
  for (int y = 0; y < 4; ++y) std::memcpy(samples.source + 4 * y, block + y * stride, 4);
}

// Reads only `samples`, so modes can be tried in any order. Unlike ReconIntra4x4Block it has no
// fallback to DC.
void PredictIntra4x4Block(const Intra4x4EdgeSamples& samples, uint8_t* prediction,
                          int16_t* residual, int mode) {
  if (UseSse2()) return PredictBlockSSE2(samples, prediction, residual, mode);
  for (int n = 0; n < 16; ++n) {
    prediction[n] = PredictedSample(samples.pool, mode, n % 4, n / 4);
    residual[n] = samples.source[n] - prediction[n];
  }
}

void ReconIntra4x4BlockFwd(uint8_t* dst, int stride, const uint8_t* prediction,
                           const int16_t* residual) {
  if (UseSse2()) return AddResidualSSE2(dst, stride, prediction, residual);
  for (int n = 0; n < 16; ++n)
    dst[n / 4 * stride + n % 4] = ReconSample(prediction[n], residual[n]);
}

}  // namespace jvt
