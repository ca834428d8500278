#include "encoder/decision/sample_prefetch.h"

#include <algorithm>

#include "core/prefetch.h"
#include "mc/half_sample_cache.h"

namespace jvt {
namespace {

// In samples. A plane's cache line serves four macroblocks; a search reads two tiles ahead.
constexpr int kPlanesAhead = 2 * kCacheAlignment;
constexpr int kTilesAhead = 3 * kTileSize + kTileSize / 2;

// Of the 16x16 block at (x, y), which lies within the picture's rows.
void PrefetchPlanes(const PictureBuffer& picture, int x, int y, int mb_x) {
  if (x < 0 || x >= picture.paddedWidth) return;
  const ptrdiff_t stride = picture.stride;
  PrefetchMbRows<kMbSize>(picture.lumaPlane + y * stride + x, stride, mb_x);
  PrefetchMbRows<kMbChromaRows>(picture.chromaPlane + y / 2 * stride + x, stride, mb_x);
}

// Likewise, with the lines above and below it that a refinement reaches.
void PrefetchTiles(const PictureBuffer& picture, int x, int y) {
  constexpr int kLinesPerFetch = kCacheAlignment / kTileSize;
  if (x < 0 || x >= picture.paddedWidth) return;
  for (int row = y - kLinesPerFetch / 2; row < y + kMbSize + kLinesPerFetch;
       row += kLinesPerFetch) {
    const uint8_t* line = picture.halfSampleCache->Tile(x >> 4, row >> 4) + (row & 15) * kTileSize;
    for (int plane = 0; plane < kTileBytes; plane += kTilePlaneBytes) {
      __builtin_prefetch(line + plane);
    }
  }
}

}  // namespace

void PrefetchForLaterMbs(const EncoderMbContext& mb) {
  const int left = kMbSize * mb.mbX, top = kMbSize * mb.mbY;
  PrefetchPlanes(mb.Picture(), left + kPlanesAhead, top, mb.mbX);

  const MotionFieldEntry& entry = mb.FrameData().motionField.GetEntry(mb.mbAddr);
  for (int list = 0; list < RefListCount(mb.sliceType); ++list) {
    if (entry.refIdx[list] != 0) continue;
    const PictureBuffer& reference = mb.refList[list][0]->picture;
    const int x = left + (entry.mv[list].x >> 2);
    const int y = std::clamp(top + (entry.mv[list].y >> 2), 0, reference.paddedHeight - kMbSize);
    PrefetchPlanes(reference, x + kPlanesAhead, y, mb.mbX);
    PrefetchTiles(reference, x + kTilesAhead, y);
  }
}

}  // namespace jvt
