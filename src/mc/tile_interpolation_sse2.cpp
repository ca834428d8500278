#include "core/simd_sse2.h"
#include "mc/tile_interpolation.h"
#include "mc/tile_row_driver.h"

namespace jvt {
namespace {

using namespace sse2;

constexpr int kMargin = TileVerticalSums::kMargin;

// The 6-tap sum of bytes in 16-bit lanes, with its rounding term: -2534 .. 10726.
__m128i RoundedSixTap(__m128i e, __m128i f, __m128i g, __m128i h, __m128i i, __m128i j) {
  const __m128i outer = _mm_add_epi16(_mm_add_epi16(e, j), _mm_set1_epi16(16));
  const __m128i fifth = _mm_sub_epi16(_mm_slli_epi16(_mm_add_epi16(g, h), 2), _mm_add_epi16(f, i));
  return _mm_add_epi16(_mm_add_epi16(outer, fifth), _mm_slli_epi16(fifth, 2));
}

__m128i PackHalfSamples(__m128i low_sums, __m128i high_sums) {
  return _mm_packus_epi16(_mm_srai_epi16(low_sums, 5), _mm_srai_epi16(high_sums, 5));
}

// The half samples b of one line, shifted but neither clipped nor narrowed, even columns in one
// vector and odd ones in the other; at_n holds the sixteen source samples from column n - 2 on.
// Even and odd columns are filtered apart: they share five of their six inputs, and no shuffle
// widens them.
struct HalfSampleLanes {
  __m128i even, odd;
};

HalfSampleLanes HorizontalHalves(__m128i at_0, __m128i at_2, __m128i at_4, __m128i at_6) {
  const __m128i low_byte = _mm_set1_epi16(0xFF);
  const __m128i s[] = {_mm_and_si128(at_0, low_byte), _mm_srli_epi16(at_0, 8),
                       _mm_and_si128(at_2, low_byte), _mm_srli_epi16(at_2, 8),
                       _mm_and_si128(at_4, low_byte), _mm_srli_epi16(at_4, 8),
                       _mm_and_si128(at_6, low_byte)};
  return {_mm_srai_epi16(RoundedSixTap(s[0], s[1], s[2], s[3], s[4], s[5]), 5),
          _mm_srai_epi16(RoundedSixTap(s[1], s[2], s[3], s[4], s[5], s[6]), 5)};
}

// Eight centre samples, unclipped. With a, b, c the outer, middle and inner pairs, the sum
// a - 5b + 20c needs 20 bits, but ((a - b) / 4 - b + c) / 4 + c is its sixteenth, rounded down
// exactly, and stays within 16. The one step that can saturate does so only where the result is
// clipped anyway.
__m128i CentreSamples(const int16_t* sums) {
  const __m128i a = _mm_add_epi16(LoadUnaligned(sums - 2), LoadUnaligned(sums + 3));
  const __m128i b = _mm_add_epi16(LoadUnaligned(sums - 1), LoadUnaligned(sums + 2));
  const __m128i c = _mm_add_epi16(Load(sums), LoadUnaligned(sums + 1));
  const __m128i quarter =
      _mm_adds_epi16(_mm_sub_epi16(_mm_srai_epi16(_mm_sub_epi16(a, b), 2), b), c);
  return _mm_srai_epi16(_mm_add_epi16(_mm_srai_epi16(quarter, 2), c), 6);
}

__m128i ReadWindow(const uint8_t* row, ColumnWindow window) {
  if (window.pattern == ColumnWindow::kAsTheyAre) return Load(row + window.offset);
  const int column = window.pattern == ColumnWindow::kFirstRepeated ? 0 : kTileSize - 1;
  return _mm_set1_epi8(static_cast<char>(row[window.offset + column]));
}

// Bytes kFrom .. kFrom + 15 of two vectors laid end to end.
template <int kFrom>
__m128i Splice(__m128i first, __m128i second) {
  return _mm_or_si128(_mm_srli_si128(first, kFrom), _mm_slli_si128(second, kTileSize - kFrom));
}

// The sixteen samples from column kShift of a tile on. They are one load unless an edge repeats.
template <const TileWindows& kWindows, int kShift>
__m128i ShiftedLine(const uint8_t* row, __m128i own) {
  constexpr ColumnWindow kSide = kShift < 0 ? kWindows.left : kWindows.right;
  if constexpr (kSide.pattern == ColumnWindow::kAsTheyAre &&
                kWindows.centre.pattern == ColumnWindow::kAsTheyAre) {
    return LoadUnaligned(row + kShift);
  } else if constexpr (kShift < 0) {
    return Splice<kTileSize + kShift>(ReadWindow(row, kSide), own);
  } else {
    return Splice<kShift>(own, ReadWindow(row, kSide));
  }
}

void ReplicateTileLineSSE2(const uint8_t* line, uint8_t* plane) {
  const __m128i samples = Load(line);
  for (int at = 0; at < kTilePlaneBytes; at += kTileSize) Store(plane + at, samples);
}

// One class of tile column: which columns the filter reads is fixed at compile time.
template <const TileWindows& kWindows>
class HorizontalFilterSSE2 {
 public:
  // Two lines at a time: the even columns of both narrow in one pack, the odd ones in another,
  // and one unpack for each line puts its columns back in order. Unrolled in full, as counting
  // and addressing were a twentieth of the loop's instructions.
  static void Run(uint8_t* tile, LumaStrip strip) {
#pragma GCC unroll 8
    for (int line = 0; line < kTileSize; line += 2) FilterLinePair(tile, strip, line);
  }

 private:
  static void FilterLinePair(uint8_t* tile, LumaStrip strip, int line) {
    uint8_t* full = tile + PlaneOffset(TilePlane::kFull) + line * kTileSize;
    uint8_t* half = tile + PlaneOffset(TilePlane::kHorizontal) + line * kTileSize;
    const HalfSampleLanes upper = FilterLine(full, strip.Line(line));
    const HalfSampleLanes lower = FilterLine(full + kTileSize, strip.Line(line + 1));
    const __m128i even = _mm_packus_epi16(upper.even, lower.even);
    const __m128i odd = _mm_packus_epi16(upper.odd, lower.odd);
    Store(half, _mm_unpacklo_epi8(even, odd));
    Store(half + kTileSize, _mm_unpackhi_epi8(even, odd));
  }

  // Stores the line of the full plane and gives the half samples.
  static HalfSampleLanes FilterLine(uint8_t* full, const uint8_t* row) {
    const __m128i own = ReadWindow(row, kWindows.centre);
    Store(full, own);
    return HorizontalHalves(ShiftedLine<kWindows, -2>(row, own), own,
                            ShiftedLine<kWindows, 2>(row, own), ShiftedLine<kWindows, 4>(row, own));
  }
};

// The horizontal kernel of each class of tile column.
constexpr auto& FilterTileHorizontalLeftSSE2 = HorizontalFilterSSE2<tile_windows::kLeftBorder>::Run;
constexpr auto& FilterTileHorizontalFirstSSE2 = HorizontalFilterSSE2<tile_windows::kFirst>::Run;
constexpr auto& FilterTileHorizontalSSE2 = HorizontalFilterSSE2<tile_windows::kInterior>::Run;
constexpr auto& FilterTileHorizontalLastSSE2 = HorizontalFilterSSE2<tile_windows::kLast>::Run;
constexpr auto& FilterTileHorizontalFirstAndLastSSE2 =
    HorizontalFilterSSE2<tile_windows::kFirstAndLast>::Run;
constexpr auto& FilterTileHorizontalRightSSE2 =
    HorizontalFilterSSE2<tile_windows::kRightBorder>::Run;

template <class Sink>
void FilterEightColumns(LumaStrip strip, int column, Sink sink) {
  const auto row = [&](int line) { return WidenLow(LoadLow<8>(strip.Line(line) + column)); };
  __m128i e = row(-2), f = row(-1), g = row(0), h = row(1), i = row(2);
#pragma GCC unroll 16
  for (int line = 0; line < kTileSize; ++line) {
    const __m128i j = row(line + 3);
    sink(line, RoundedSixTap(e, f, g, h, i, j));
    e = f, f = g, g = h, h = i, i = j;
  }
}

// Goes down the two halves of the tile in turn, so that the five rows which one line shares with
// the next stay in registers.
void FilterTileVerticalSSE2(uint8_t* tile, LumaStrip strip, TileVerticalSums& left,
                            TileVerticalSums& own, TileVerticalSums& right) {
  uint8_t* half = tile + PlaneOffset(TilePlane::kVertical);
  FilterEightColumns(strip, 0, [&](int line, __m128i sums) {
    Store(own.Line(line), sums);
    Store(left.Line(line) + kTileSize, sums);
  });
  FilterEightColumns(strip, 8, [&](int line, __m128i sums) {
    Store(own.Line(line) + 8, sums);
    Store(right.Line(line) - kMargin, sums);
    Store(half + line * kTileSize, PackHalfSamples(Load(own.Line(line)), sums));
  });
}

void FilterTileCentreSSE2(uint8_t* tile, const TileVerticalSums& sums) {
  uint8_t* centre = tile + PlaneOffset(TilePlane::kCentre);
#pragma GCC unroll 4
  for (int line = 0; line < kTileSize; ++line, centre += kTileSize) {
    Store(centre,
          _mm_packus_epi16(CentreSamples(sums.Line(line)), CentreSamples(sums.Line(line) + 8)));
  }
}

// Column `column` of `from` over all of `to` and over the margin between the two.
void ExtendVertical(TileVerticalSums& from, int column, TileVerticalSums& to) {
  const int outwards = column == 0 ? -kMargin : kTileSize;
  for (int line = 0; line < kTileSize; ++line) {
    const __m128i edge = _mm_set1_epi16(from.Line(line)[column]);
    Store(from.Line(line) + outwards, edge);
    for (const int at : {outwards, 0, 8}) Store(to.Line(line) + at, edge);
  }
}

void ExtendVerticalLeftSSE2(TileVerticalSums& from, TileVerticalSums& to) {
  ExtendVertical(from, 0, to);
}

void ExtendVerticalRightSSE2(TileVerticalSums& from, TileVerticalSums& to) {
  ExtendVertical(from, kTileSize - 1, to);
}

void ReplicateTileColumnSSE2(const uint8_t* from, int column, uint8_t* to) {
  for (int at = 0; at < kTilePlaneBytes; at += kTileSize) {
    Store(to + at, _mm_set1_epi8(static_cast<char>(from[at + column])));
  }
}

struct Sse2TileKernels {
  static constexpr auto& FilterHorizontalLeft = FilterTileHorizontalLeftSSE2;
  static constexpr auto& FilterHorizontalFirst = FilterTileHorizontalFirstSSE2;
  static constexpr auto& FilterHorizontal = FilterTileHorizontalSSE2;
  static constexpr auto& FilterHorizontalLast = FilterTileHorizontalLastSSE2;
  static constexpr auto& FilterHorizontalFirstAndLast = FilterTileHorizontalFirstAndLastSSE2;
  static constexpr auto& FilterHorizontalRight = FilterTileHorizontalRightSSE2;
  static constexpr auto& FilterVertical = FilterTileVerticalSSE2;
  static constexpr auto& FilterCentre = FilterTileCentreSSE2;
  static constexpr auto& ExtendVerticalLeft = ExtendVerticalLeftSSE2;
  static constexpr auto& ExtendVerticalRight = ExtendVerticalRightSSE2;
  static constexpr auto& ReplicateColumn = ReplicateTileColumnSSE2;
};

}  // namespace

void InterpolateTileRowSSE2(uint8_t* tile_row, LumaStrip strip, int width_in_mbs) {
  TileRowDriver<Sse2TileKernels>(tile_row, strip).Run(width_in_mbs);
}

void FillBorderTileRowSSE2(int tiles, const uint8_t* source, uint8_t* target, int line) {
  for (int plane = 0; plane < tiles * kTileBytes; plane += kTilePlaneBytes) {
    ReplicateTileLineSSE2(source + plane + line * kTileSize, target + plane);
  }
}

}  // namespace jvt
