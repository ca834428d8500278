/*
 * Overwrites a range of macroblocks, or a whole picture, with samples of another picture or with
 * one grey value. ForEachRun turns the range of addresses into horizontal runs of bytes in both
 * planes, and the two concealment functions pass it the operation for a run.
 */
#include "core/picture_fills.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace jvt {
namespace {

constexpr int kGrey = 128;

// Calls `fill(samples, bytes)` for each run that the macroblocks cover in a row of either plane.
template <typename Fill>
void ForEachRun(int first, int last, int width_in_mbs, PictureBuffer& picture, Fill fill) {
  for (int address = first; address <= last;) {
    const int mb_x = address % width_in_mbs;
    const int mb_y = address / width_in_mbs;
    // A run stops at the end of the macroblock row or after `last`. With 11 macroblocks per row,
    // addresses 9 to 25 become runs of 2, 11 and 4.
    const int count = std::min(width_in_mbs - mb_x, last + 1 - address);
    for (int row = 0; row < kMbSize; ++row) {
      fill(picture.MbLuma(mb_x, mb_y) + row * picture.stride, kMbSize * count);
    }
    for (int row = 0; row < kMbChromaRows; ++row) {
      fill(picture.MbChroma(mb_x, mb_y) + row * picture.stride, kMbSize * count);
    }
    address += count;
  }
}

}  // namespace

void ConcealCopyMbs(int first, int last, int width_in_mbs, const PictureBuffer& source,
                    PictureBuffer& destination) {
  assert(source.stride == destination.stride && source.paddedHeight == destination.paddedHeight);
  // memcpy must not be given overlapping ranges, and the samples are already in place.
  if (&source == &destination) return;
  ForEachRun(first, last, width_in_mbs, destination, [&](uint8_t* samples, size_t bytes) {
    // Equal strides and padded heights put a sample at the same offset in both blocks, so this
    // serves chroma as well as luma.
    std::memcpy(samples, source.planeBlock.get() + (samples - destination.planeBlock.get()), bytes);
  });
}

void ConcealGreyMbs(int first, int last, int width_in_mbs, PictureBuffer& picture) {
  ForEachRun(first, last, width_in_mbs, picture,
             [](uint8_t* samples, size_t bytes) { std::memset(samples, kGrey, bytes); });
}

void FillPictureGrey(PictureBuffer& picture) {
  std::memset(picture.planeBlock.get(), kGrey, picture.LumaBytes() + picture.ChromaBytes());
}

}  // namespace jvt
