// The order of work within one tile row, shared by the plain and the SSE2 kernels.
#pragma once

#include <cstdint>
#include <utility>

#include "mc/tile_interpolation.h"
#include "mc/tile_layout.h"
#include "platform/aligned_memory.h"

namespace jvt {

// Sixteen source columns of the horizontal filter, taken from the 16 at `offset` from the strip.
struct ColumnWindow {
  enum Pattern { kAsTheyAre, kFirstRepeated, kLastRepeated };
  int offset;
  Pattern pattern;
};

// The columns of a tile and those on either side of it.
struct TileWindows {
  ColumnWindow left, centre, right;
};

namespace tile_windows {

inline constexpr ColumnWindow kPrevious = {-kTileSize, ColumnWindow::kAsTheyAre};
inline constexpr ColumnWindow kOwn = {0, ColumnWindow::kAsTheyAre};
inline constexpr ColumnWindow kNext = {kTileSize, ColumnWindow::kAsTheyAre};
inline constexpr ColumnWindow kLeftEdge = {0, ColumnWindow::kFirstRepeated};
inline constexpr ColumnWindow kRightEdge = {0, ColumnWindow::kLastRepeated};

// For a border tile the strip stands on the picture tile next to it.
inline constexpr TileWindows kLeftBorder = {kLeftEdge, kLeftEdge, kOwn};
inline constexpr TileWindows kFirst = {kLeftEdge, kOwn, kNext};
inline constexpr TileWindows kInterior = {kPrevious, kOwn, kNext};
inline constexpr TileWindows kLast = {kPrevious, kOwn, kRightEdge};
inline constexpr TileWindows kFirstAndLast = {kLeftEdge, kOwn, kRightEdge};
inline constexpr TileWindows kRightBorder = {kOwn, kRightEdge, kRightEdge};

}  // namespace tile_windows

// Writes the full and the horizontal half plane of `tile`.
void FilterTileHorizontal(uint8_t* tile, LumaStrip strip, const TileWindows& windows);

// The vertical filter's sums for one tile, neither shifted nor clipped. They carry the vertical
// half plane's rounding term; as the taps add up to 32, it becomes the centre plane's 512 too.
//
// Each line has a margin for the nearest sums of the neighbouring tiles, so that the centre filter
// reads one unbroken line.
struct TileVerticalSums {
  static constexpr int kRounding = 16;
  static constexpr int kMargin = 8;  // one vector

  int16_t* Line(int line) { return &values[line][kMargin]; }
  const int16_t* Line(int line) const { return &values[line][kMargin]; }

  alignas(64) int16_t values[kTileSize][kMargin + kTileSize + kMargin];
};

// `Kernels` supplies one form of:
//   FilterHorizontalLeft, FilterHorizontalFirst,   the full and horizontal half planes of a tile
//   FilterHorizontal, FilterHorizontalLast,        (tile, strip), one kernel for each class of
//   FilterHorizontalFirstAndLast,                  tile column
//   FilterHorizontalRight
//   FilterVertical(tile, strip, left, own, right)  the vertical half plane and the tile's own sums,
//                                                  which also go to the margins of left and right
//   FilterCentre(tile, sums)                       the centre plane
//   ExtendVerticalLeft(from, to),                  the edge column of sums over a border tile's
//   ExtendVerticalRight(from, to)                  sums and the margin between the two
//   ReplicateColumn(from, column, to)              one column of a plane over a whole plane
template <class Kernels>
class TileRowDriver {
 public:
  TileRowDriver(uint8_t* tile_row, LumaStrip strip) : tile_row_(tile_row), strip_(strip) {}

  void Run(int width_in_mbs) {
    const int last = width_in_mbs - 1;
    InterpolateLeftBorderTiles();
    if (last == 0) {
      Kernels::FilterHorizontalFirstAndLast(Tile(0), strip_);
    } else {
      InterpolateInteriorTile<Kernels::FilterHorizontalFirst>(0);
      for (int mb_x = 1; mb_x < last; ++mb_x)
        InterpolateInteriorTile<Kernels::FilterHorizontal>(mb_x);
      Kernels::FilterHorizontalLast(Tile(last), strip_.AtTile(last));
    }
    InterpolateRightBorderTiles(last);
  }

 private:
  static constexpr int kLastColumn = kTileSize - 1;

  uint8_t* Tile(int mb_x) const { return tile_row_ + (mb_x + kBorderTiles) * kTileBytes; }

  void InterpolateLeftBorderTiles() {
    Kernels::FilterVertical(Tile(0), strip_, *left_, *own_, *right_);
    Kernels::FilterHorizontalLeft(Tile(-1), strip_);
    Kernels::ExtendVerticalLeft(*own_, *left_);
    Kernels::FilterCentre(Tile(-1), *left_);
    ReplicateOutwards(0, -1, 0);
  }

  // The vertical filter runs one tile ahead: a centre plane needs three columns of the next sums.
  // The horizontal filter stands between the two so that the sums have left the store buffer
  // before they are read back at odd offsets.
  template <auto& kFilterHorizontal>
  void InterpolateInteriorTile(int mb_x) {
    PrefetchAhead(mb_x);
    Kernels::FilterVertical(Tile(mb_x + 1), strip_.AtTile(mb_x + 1), *own_, *right_, *left_);
    kFilterHorizontal(Tile(mb_x), strip_.AtTile(mb_x));
    Kernels::FilterCentre(Tile(mb_x), *own_);
    left_ = std::exchange(own_, std::exchange(right_, left_));
  }

  // A tile that is about to be written, and a share of the luma rows below the strip.
  [[gnu::always_inline]] void PrefetchAhead(int mb_x) const {
    const uint8_t* below = strip_.Line(kTileSize + kTapsAfter - 1) + mb_x * kTilePlaneBytes;
    for (int at = 0; at < kTilePlaneBytes; at += kCacheAlignment) __builtin_prefetch(below + at);
    for (int at = 0; at < kTileBytes; at += kCacheAlignment)
      __builtin_prefetch(Tile(mb_x + 3) + at);
  }

  // Also makes the centre plane of the last picture tile, which had to wait for the border's sums.
  void InterpolateRightBorderTiles(int last) {
    Kernels::ExtendVerticalRight(*own_, *right_);
    Kernels::FilterHorizontalRight(Tile(last + 1), strip_.AtTile(last));
    Kernels::FilterCentre(Tile(last), *own_);
    Kernels::FilterCentre(Tile(last + 1), *right_);
    ReplicateOutwards(last, 1, kLastColumn);
  }

  // Copies what is constant along a line: the vertical half plane anywhere outside the picture,
  // and the other planes where all their taps fall on the edge column.
  void ReplicateOutwards(int edge_mb_x, int step, int column) {
    const int vertical = PlaneOffset(TilePlane::kVertical);
    uint8_t* inner = Tile(edge_mb_x + step);
    uint8_t* outer = Tile(edge_mb_x + 2 * step);
    Kernels::ReplicateColumn(Tile(edge_mb_x) + vertical, column, inner + vertical);
    for (int plane = 0; plane < kTileBytes; plane += kTilePlaneBytes) {
      Kernels::ReplicateColumn(inner + plane, column, outer + plane);
    }
  }

  uint8_t* tile_row_;
  LumaStrip strip_;
  TileVerticalSums sums_[3];
  TileVerticalSums* left_ = &sums_[0];
  TileVerticalSums* own_ = &sums_[1];
  TileVerticalSums* right_ = &sums_[2];
};

}  // namespace jvt
