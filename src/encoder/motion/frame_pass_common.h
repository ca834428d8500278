// What the coarse and the full frame pass share.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/frame.h"
#include "core/prefetch.h"
#include "encoder/motion/whole_mb_matcher.h"
#include "platform/job_batches.h"

namespace jvt {

inline constexpr int kFramePassJobs = 2;

struct PassMacroblock {
  int first;  // The job's first address. Neighbours before it are in the other job's hands.
  int address;
  int x;
  int y;
  WholeMbMatcher matcher;
};

// Asks for the luma of a row of macroblocks some way to the right of `mb_x`; at the picture's edge
// it goes on with the next row.
inline void PrefetchAhead(const PictureBuffer& picture, int mb_x, int mb_y) {
  constexpr int kMbsAhead = 3 * kMbsPerCacheLine;
  const int width = picture.WidthInMbs(), x = mb_x + kMbsAhead, y = mb_y + (x >= width);
  if (y >= picture.HeightInMbs() || width < kMbsAhead) return;
  PrefetchMbRows<kMbSize>(picture.MbLuma(x < width ? x : x - width, y), picture.stride, x);
}

// Copies the 16 rows of 16 samples at `block` into `to`, whose rows are 16 bytes.
inline void CopyBlock16x16(const uint8_t* block, int stride, uint8_t* to) {
  for (int i = 0; i < kMbSize; ++i) std::memcpy(to + i * kMbSize, block + i * stride, kMbSize);
}

// Calls `analyse(PassMacroblock)` for every macroblock of half `job` of the frame; each pass runs
// its two halves as jobs of their own. The split is the same for any number of threads, since it
// shows in the results.
template <class Analyse>
void AnalyseHalf(const Frame& frame, int job, Analyse analyse) {
  const PictureBuffer& picture = frame.picture;
  const int width = picture.WidthInMbs(), count = width * picture.HeightInMbs();
  const int first = job * count / kFramePassJobs, end = (job + 1) * count / kFramePassJobs;
  alignas(16) uint8_t source[kMbLumaSamples];
  for (int address = first; address < end; ++address) {
    const int x = address % width, y = address / width;
    PrefetchAhead(picture, x, y);
    CopyBlock16x16(picture.MbLuma(x, y), picture.stride, source);
    analyse(PassMacroblock{first, address, x, y, {source, x, y}});
  }
}

// A guess for `list` in a picture that lies midway between two anchors, from the vector by which
// the later one refers to the earlier.
constexpr MotionVector ColocatedCandidate(MotionVector colocated, int list) {
  const int divisor = list == 0 ? 2 : -2;
  return WholePart(MakeMv(colocated.x / divisor, colocated.y / divisor));
}

// The cheapest of the vectors that it is offered; the first among equals.
struct StartCandidate {
  void Offer(const WholeMbMatcher& matcher, const Frame& reference, MotionVector other) {
    if (sad != kNone && other == mv) return;
    if (const uint32_t other_sad = matcher.CandidateCostUni(reference, other); other_sad < sad) {
      *this = {other, other_sad};
    }
  }

  static constexpr uint32_t kNone = INT32_MAX;  // Can still be doubled.

  MotionVector mv;
  uint32_t sad = kNone;
};

}  // namespace jvt
