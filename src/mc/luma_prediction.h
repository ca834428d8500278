// Luma prediction out of a picture's half-sample cache. Nothing is filtered here: a full- or
// half-sample position is a copy of one plane, a quarter-sample position the average of two.
//
// The cache must be up to date and the rectangle clamped to the picture's luma bounds. Only the
// block's own bytes of `dst` are written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "mc/half_sample_cache.h"
#include "mc/prediction_records.h"
#include "mc/tile_layout.h"

namespace jvt {

// A plane, read at the block's position or one column to the right or one row down.
struct PlaneRead {
  TilePlane plane;
  uint8_t right;
  uint8_t down;
};

// What a fractional position reads. Where both fractions are even, `b` repeats `a`.
struct PositionCode {
  PlaneRead a, b;
};

// Indexed by (mvx & 3) * 4 + (mvy & 3). The letters are those of H.264 figure 8-4.
inline constexpr std::array<PositionCode, 16> kPositionCodes = [] {
  constexpr PlaneRead kG = {TilePlane::kFull, 0, 0};
  constexpr PlaneRead kGRight = {TilePlane::kFull, 1, 0};
  constexpr PlaneRead kGDown = {TilePlane::kFull, 0, 1};
  constexpr PlaneRead kB = {TilePlane::kHorizontal, 0, 0};
  constexpr PlaneRead kS = {TilePlane::kHorizontal, 0, 1};
  constexpr PlaneRead kH = {TilePlane::kVertical, 0, 0};
  constexpr PlaneRead kM = {TilePlane::kVertical, 1, 0};
  constexpr PlaneRead kJ = {TilePlane::kCentre, 0, 0};
  return std::array<PositionCode, 16>{{
      {kG, kG},
      {kG, kH},
      {kH, kH},
      {kH, kGDown},  // G d h n
      {kG, kB},
      {kB, kH},
      {kH, kJ},
      {kH, kS},  // a e i p
      {kB, kB},
      {kB, kJ},
      {kJ, kJ},
      {kJ, kS},  // b f j q
      {kB, kGRight},
      {kB, kM},
      {kJ, kM},
      {kM, kS},  // c g k r
  }};
}();

// Where one plane of a block lies in the cache: in up to two tile columns and two tile rows.
struct TileBlock {
  TileBlock(const HalfSampleCache& cache, const BlockRect& rect, PlaneRead read) {
    const int x = rect.left + read.right;
    const int y = rect.top + read.down;
    plane = cache.Tile(x >> 4, y >> 4) + PlaneOffset(read.plane);
    lineOffsets = &cache.lineOffsets[y & 15];
    column = x & 15;
  }

  const uint8_t* plane;        // in the tile of the block's first sample
  const int32_t* lineOffsets;  // from `plane` to the tile line of each of the block's rows
  int column;                  // of the block's first sample in that line
};

void FetchLumaBlock(const BlockRect& rect, const HalfSampleCache& cache, TilePlane plane,
                    uint8_t* dst, ptrdiff_t stride);
void FetchLumaBlockSSE2(const BlockRect& rect, const HalfSampleCache& cache, TilePlane plane,
                        uint8_t* dst, ptrdiff_t stride);

void PredictLumaQpel(const BlockRect& rect, const HalfSampleCache& cache, const PositionCode& code,
                     uint8_t* dst, ptrdiff_t stride);
void PredictLumaQpelSSE2(const BlockRect& rect, const HalfSampleCache& cache,
                         const PositionCode& code, uint8_t* dst, ptrdiff_t stride);

}  // namespace jvt
