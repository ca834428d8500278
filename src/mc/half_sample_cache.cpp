/*
 * Fills a picture's half-sample tiles on demand and sets up the tables that go with them. The tile
 * rows, border rows included, are split into a top and a bottom half, each with its own dirty flag
 * and lock, so that threads arriving together can share the work. An update claims whatever half
 * is still dirty, then waits for halves claimed by others, and only then clears the pending flag
 * that lets readers skip it. The row offset tables do the vertical clamping, so the kernels get
 * ready-made source rows.
 */
#include "mc/half_sample_cache.h"

#include <algorithm>

#include "platform/processor.h"

namespace jvt {
namespace {

constexpr int kFirstTapRow = -kTapsBefore;
constexpr int kLastTapRow = kTileSize - 1 + kTapsAfter;
constexpr int kLastLine = kTileSize - 1;

// For a tile row whose line 0 is row `line_0`, where only the rows `low` to `high` exist.
StripRowOffsets ClampedRows(int line_0, int low, int high, int stride) {
  StripRowOffsets offsets;
  for (int line = kFirstTapRow; line <= kLastTapRow; ++line) {
    // The index is shifted so that the topmost tap row is entry 0. With `low` 0, as in the top
    // row's table, the lines above the picture all get offset 0, the first row.
    offsets[line + kTapsBefore] = std::clamp(line_0 + line, low, high) * stride;
  }
  return offsets;
}

// One form of the kernels that fill tile rows.
struct TileRowKernels {
  void (*interpolate)(uint8_t* tile_row, LumaStrip strip, int width_in_mbs);
  void (*fill)(int tiles, const uint8_t* source, uint8_t* target, int line);
};

constexpr TileRowKernels kPlainTileRows = {InterpolateTileRow, FillBorderTileRow};
constexpr TileRowKernels kSse2TileRows = {InterpolateTileRowSSE2, FillBorderTileRowSSE2};

// Builds tile rows of one picture with one form of the kernels. The halves write disjoint rows.
class CacheBuilder {
 public:
  CacheBuilder(const PictureBuffer& picture, const TileRowKernels& kernels)
      : picture_(picture),
        cache_(*picture.halfSampleCache),
        kernels_(kernels),
        height_(picture.HeightInMbs()) {}

  // Writes the tile rows from -2 to height_ / 2 - 1; the bottom half continues at height_ / 2.
  // With 5 macroblock rows, the top takes 0 and 1 and the bottom 2 to 4.
  void BuildTopHalf() const {
    Interpolate(-1, {picture_.lumaPlane, &cache_.rowOffsetTables.rowOffsetsAbove});
    Replicate(-1, 0, -2);
    InterpolateMbRows(0, height_ / 2);
  }

  void BuildBottomHalf() const {
    InterpolateMbRows(height_ / 2, height_);
    // The strip starts just below the picture, so its table holds only negative rows: the lines
    // from 0 on all clamp to -1, the last picture row.
    Interpolate(height_, {picture_.MbLuma(0, height_), &cache_.rowOffsetTables.rowOffsetsBelow});
    Replicate(height_, kLastLine, height_ + 1);
  }

 private:
  // Starts at the leftmost border tile, not at the picture's first column.
  uint8_t* TileRow(int mb_y) const { return cache_.Tile(-kBorderTiles, mb_y); }

  const StripRowOffsets& RowOffsetsOf(int mb_y) const {
    const HalfSampleRowTables& tables = cache_.rowOffsetTables;
    const bool last = mb_y == height_ - 1;
    // A picture one macroblock high has a row that is both first and last, so it must be clamped
    // on both sides.
    if (mb_y == 0) return last ? tables.rowOffsetsSingle : tables.rowOffsetsTop;
    return last ? tables.rowOffsetsBottom : tables.rowOffsetsMiddle;
  }

  void InterpolateMbRows(int begin, int end) const {
    for (int mb_y = begin; mb_y < end; ++mb_y) {
      Interpolate(mb_y, {picture_.MbLuma(0, mb_y), &RowOffsetsOf(mb_y)});
    }
  }

  void Interpolate(int mb_y, LumaStrip strip) const {
    kernels_.interpolate(TileRow(mb_y), strip, picture_.WidthInMbs());
  }

  // Exact for the outer border rows: there, and in the line copied, every tap is on the edge row.
  void Replicate(int from_mb_y, int line, int to_mb_y) const {
    kernels_.fill(picture_.WidthInMbs() + 2 * kBorderTiles, TileRow(from_mb_y), TileRow(to_mb_y),
                  line);
  }

  const PictureBuffer& picture_;
  const HalfSampleCache& cache_;
  const TileRowKernels& kernels_;
  int height_;
};

void BuildCacheTopHalf(const PictureBuffer& picture) {
  CacheBuilder(picture, kPlainTileRows).BuildTopHalf();
}
void BuildCacheTopHalfSSE2(const PictureBuffer& picture) {
  CacheBuilder(picture, kSse2TileRows).BuildTopHalf();
}
void BuildCacheBottomHalf(const PictureBuffer& picture) {
  CacheBuilder(picture, kPlainTileRows).BuildBottomHalf();
}
void BuildCacheBottomHalfSSE2(const PictureBuffer& picture) {
  CacheBuilder(picture, kSse2TileRows).BuildBottomHalf();
}

// True if the half is known to be built; false if another thread may still be at it. The flag is
// cleared before the build, so that a thread which comes meanwhile turns to the other half.
template <class Build>
bool BuildIfDirty(std::atomic<bool>& dirty, SemaphoreObject& lock, Build build) {
  if (!dirty) return false;
  const ScopedLock held(lock);
  // Two threads can both have seen the flag set. The exchange under the lock lets one build; the
  // other gets here after that build has ended, so true holds for it too.
  if (dirty.exchange(false)) build();
  return true;
}

// A builder clears the flag only while it holds the lock, so once a thread that saw the flag clear
// gets the lock, that build is over.
void AwaitBuild(SemaphoreObject& lock) { const ScopedLock passed(lock); }

}  // namespace

HalfSampleRowTables InitHalfSampleRowTables(int stride) {
  return {.rowOffsetsAbove = ClampedRows(-kTileSize, 0, kLastTapRow, stride),
          .rowOffsetsBelow = ClampedRows(0, kFirstTapRow, -1, stride),
          .rowOffsetsMiddle = ClampedRows(0, kFirstTapRow, kLastTapRow, stride),
          .rowOffsetsTop = ClampedRows(0, 0, kLastTapRow, stride),
          .rowOffsetsBottom = ClampedRows(0, kFirstTapRow, kLastLine, stride),
          .rowOffsetsSingle = ClampedRows(0, 0, kLastLine, stride)};
}

// tileRowBytes is the first member because the size of `tiles` is computed from it. The chroma
// plane has half the luma rows but as many bytes in each, as Cb and Cr are interleaved.
HalfSampleCache::HalfSampleCache(const PictureBuffer& picture)
    : tileRowBytes((picture.WidthInMbs() + 2 * kBorderTiles) * kTileBytes),
      tiles(AllocSamples((picture.HeightInMbs() + 2 * kBorderTiles) * tileRowBytes)),
      chromaEdges(InitChromaEdgeTables(picture.stride, picture.paddedHeight / 2)),
      rowOffsetTables(InitHalfSampleRowTables(picture.stride)) {
  for (int line = 0; line < kTileSize; ++line) {
    lineOffsets[line] = line * kTileSize;
    lineOffsets[kTileSize + line] = line * kTileSize + tileRowBytes;
  }
}

Attached<HalfSampleCache> CreateHalfSampleCache(const PictureBuffer& picture) {
  return Attached<HalfSampleCache>(new HalfSampleCache(picture), {DestroyHalfSampleCache});
}

void DestroyHalfSampleCache(HalfSampleCache* cache) { delete cache; }

void AttachHalfSampleCache(Frame& frame) {
  frame.picture.halfSampleCache = CreateHalfSampleCache(frame.picture);
}

void UpdateHalfSampleCache(const PictureBuffer& picture) {
  HalfSampleCache& cache = *picture.halfSampleCache;
  HalfSampleStaleness& stale = picture.halfSampleStaleness;
  const bool sse2 = UseSse2();
  const auto build_top = sse2 ? BuildCacheTopHalfSSE2 : BuildCacheTopHalf;
  const auto build_bottom = sse2 ? BuildCacheBottomHalfSSE2 : BuildCacheBottomHalf;
  const bool top_built = BuildIfDirty(stale.topDirty, cache.topLock, [&] { build_top(picture); });
  const bool bottom_built =
      BuildIfDirty(stale.bottomDirty, cache.bottomLock, [&] { build_bottom(picture); });
  // Waiting comes only after both halves were tried, so a thread that finds the top taken builds
  // the bottom meanwhile instead of standing idle.
  if (!top_built) AwaitBuild(cache.topLock);
  if (!bottom_built) AwaitBuild(cache.bottomLock);
  // Has to come last: it pairs with the acquire load in CurrentHalfSampleCache, so a reader that
  // sees false also sees the finished tiles of both halves.
  stale.pending.store(false, std::memory_order_release);
}

}  // namespace jvt
