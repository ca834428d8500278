/*
 * Builds the planes of a tile row in plain C++. The horizontal filter writes the full and
 * horizontal planes from the source rows, and the vertical one writes its plane and also keeps its
 * unclipped sums. The centre filter then runs across those sums, so it needs the margins that a
 * tile's neighbours, or the extension at a picture edge, have filled in. PlainTileKernels hands
 * these steps to the row driver.
 */
#include "mc/tile_interpolation.h"

#include <algorithm>
#include <cstring>

#include "core/block_geometry.h"
#include "mc/tile_row_driver.h"

namespace jvt {
namespace {

constexpr int kMargin = TileVerticalSums::kMargin;

// The taps add up to 32, so a flat area of 100 gives 3200, and with 16 added the shift by 5
// returns 100. For bytes the sum lies in -2550..10710.
constexpr int SixTap(int e, int f, int g, int h, int i, int j) {
  return e + j - 5 * (f + i) + 20 * (g + h);
}

template <class Value>
constexpr int SixTapAt(const Value* p) {
  return SixTap(p[-2], p[-1], p[0], p[1], p[2], p[3]);
}

// Fetches sixteen columns at an offset from the tile's own row. Where the picture has no such
// columns, the window names sixteen that exist and repeats the first or last of them, so the
// filter itself has no edge case.
void ReadWindow(const uint8_t* row, ColumnWindow window, uint8_t* columns) {
  const uint8_t* source = row + window.offset;
  if (window.pattern == ColumnWindow::kAsTheyAre) {
    std::memcpy(columns, source, kTileSize);
  } else {
    const int column = window.pattern == ColumnWindow::kFirstRepeated ? 0 : kTileSize - 1;
    std::memset(columns, source[column], kTileSize);
  }
}

void FilterTileVertical(uint8_t* tile, LumaStrip strip, TileVerticalSums& left,
                        TileVerticalSums& own, TileVerticalSums& right) {
  uint8_t* half = tile + PlaneOffset(TilePlane::kVertical);
  for (int line = 0; line < kTileSize; ++line, half += kTileSize) {
    const uint8_t* rows[] = {strip.Line(line - 2), strip.Line(line - 1), strip.Line(line),
                             strip.Line(line + 1), strip.Line(line + 2), strip.Line(line + 3)};
    int16_t sums[kTileSize];
    for (int x = 0; x < kTileSize; ++x) {
      sums[x] = SixTap(rows[0][x], rows[1][x], rows[2][x], rows[3][x], rows[4][x], rows[5][x]) +
                TileVerticalSums::kRounding;
    }
    // Only the stored plane is clipped; the sums are kept at full precision for FilterTileCentre.
    for (int x = 0; x < kTileSize; ++x) half[x] = ClipSample(sums[x] >> 5);
    std::copy_n(sums, kTileSize, own.Line(line));
    // The left tile's last columns reach into this tile: its column 15 needs sums up to column 18,
    // which are columns 0..2 here.
    std::copy_n(sums, kMargin, left.Line(line) + kTileSize);
    std::copy_n(sums + kTileSize - kMargin, kMargin, right.Line(line) - kMargin);
  }
}

void FilterTileCentre(uint8_t* tile, const TileVerticalSums& sums) {
  uint8_t* centre = tile + PlaneOffset(TilePlane::kCentre);
  for (int line = 0; line < kTileSize; ++line, centre += kTileSize) {
    // No rounding term is added, because the sums already carry one. The taps multiply it by 32,
    // so 16 becomes 512, half of the 1024 that the shift divides by.
    for (int x = 0; x < kTileSize; ++x) centre[x] = ClipSample(SixTapAt(sums.Line(line) + x) >> 10);
  }
}

// Column `column` of `from` over all of `to` and over the margin between the two.
void ExtendVertical(TileVerticalSums& from, int column, TileVerticalSums& to) {
  // Fills the margins of both tiles on the side away from the picture. The margin of `to` that
  // faces `from` is not written here; FilterTileVertical does that when `to` is passed as the
  // neighbour.
  const int outwards = column == 0 ? -kMargin : kTileSize;
  for (int line = 0; line < kTileSize; ++line) {
    const int16_t edge = from.Line(line)[column];
    std::fill_n(from.Line(line) + outwards, kMargin, edge);
    std::fill_n(to.Line(line) + outwards, kMargin, edge);
    std::fill_n(to.Line(line), kTileSize, edge);
  }
}

void ExtendVerticalLeft(TileVerticalSums& from, TileVerticalSums& to) {
  ExtendVertical(from, 0, to);
}

void ExtendVerticalRight(TileVerticalSums& from, TileVerticalSums& to) {
  ExtendVertical(from, kTileSize - 1, to);
}

// Spreads one column sideways over a whole plane, each line taking its own sample.
void ReplicateTileColumn(const uint8_t* from, int column, uint8_t* to) {
  for (int at = 0; at < kTilePlaneBytes; at += kTileSize) {
    std::memset(to + at, from[at + column], kTileSize);
  }
}

// Binds the windows at compile time, which leaves the same two parameters as the SSE2 kernels
// have.
template <const TileWindows& kWindows>
void FilterTileHorizontalOf(uint8_t* tile, LumaStrip strip) {
  FilterTileHorizontal(tile, strip, kWindows);
}

// One kernel serves every class of tile column, through the windows.
struct PlainTileKernels {
  // Member names must match those of Sse2TileKernels, since the same TileRowDriver template takes
  // either set.
  static constexpr auto& FilterHorizontalLeft = FilterTileHorizontalOf<tile_windows::kLeftBorder>;
  static constexpr auto& FilterHorizontalFirst = FilterTileHorizontalOf<tile_windows::kFirst>;
  static constexpr auto& FilterHorizontal = FilterTileHorizontalOf<tile_windows::kInterior>;
  static constexpr auto& FilterHorizontalLast = FilterTileHorizontalOf<tile_windows::kLast>;
  static constexpr auto& FilterHorizontalFirstAndLast =
      FilterTileHorizontalOf<tile_windows::kFirstAndLast>;
  static constexpr auto& FilterHorizontalRight = FilterTileHorizontalOf<tile_windows::kRightBorder>;
  static constexpr auto& FilterVertical = FilterTileVertical;
  static constexpr auto& FilterCentre = FilterTileCentre;
  // The qualifier is needed: inside the initializer the bare name would already mean the member
  // being declared.
  static constexpr auto& ExtendVerticalLeft = jvt::ExtendVerticalLeft;
  static constexpr auto& ExtendVerticalRight = jvt::ExtendVerticalRight;
  static constexpr auto& ReplicateColumn = ReplicateTileColumn;
};

void ReplicateTileLine(const uint8_t* line, uint8_t* plane) {
  for (int at = 0; at < kTilePlaneBytes; at += kTileSize) std::memcpy(plane + at, line, kTileSize);
}

}  // namespace

void FilterTileHorizontal(uint8_t* tile, LumaStrip strip, const TileWindows& windows) {
  uint8_t* full = tile + PlaneOffset(TilePlane::kFull);
  uint8_t* half = tile + PlaneOffset(TilePlane::kHorizontal);
  for (int line = 0; line < kTileSize; ++line, full += kTileSize, half += kTileSize) {
    // Three tiles wide, so the taps for columns 0..15, which reach from -2 to 18 around `own`,
    // stay inside.
    uint8_t columns[3 * kTileSize];
    uint8_t* own = columns + kTileSize;
    ReadWindow(strip.Line(line), windows.left, own - kTileSize);
    ReadWindow(strip.Line(line), windows.centre, own);
    ReadWindow(strip.Line(line), windows.right, own + kTileSize);
    std::memcpy(full, own, kTileSize);
    for (int x = 0; x < kTileSize; ++x) half[x] = ClipSample((SixTapAt(own + x) + 16) >> 5);
  }
}

void InterpolateTileRow(uint8_t* tile_row, LumaStrip strip, int width_in_mbs) {
  TileRowDriver<PlainTileKernels>(tile_row, strip).Run(width_in_mbs);
}

void FillBorderTileRow(int tiles, const uint8_t* source, uint8_t* target, int line) {
  // Steps through the planes of all the tiles as one run, which relies on tiles and their planes
  // lying back to back.
  for (int plane = 0; plane < tiles * kTileBytes; plane += kTilePlaneBytes) {
    ReplicateTileLine(source + plane + line * kTileSize, target + plane);
  }
}

}  // namespace jvt
