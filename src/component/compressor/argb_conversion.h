// From 32-bit ARGB to Y'CbCr 4:2:0 in video range, with the weights of ITU-R BT.601 at every size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "lumivex/types.h"

namespace jvt {

// Chroma is made from the sums of a component over four pixels.
inline constexpr int kMaxComponentSum = 4 * 255;

struct ColorConversionTables {
  using ByComponent = std::array<uint8_t, 256>;
  using BySum = std::array<int16_t, kMaxComponentSum + 1>;

  ByComponent redWeight, greenWeight, blueWeight;
  BySum cb_r, cb_g, cr_g, cr_b;
  ByComponent gamma8;
  BySum gamma10;
};

// The gamma tables are left for MakeGammaTables.
std::unique_ptr<ColorConversionTables> NewColorConversionTables();

// Corrects from the source's gamma to 2.2.
void MakeGammaTables(lumivex::Fixed gamma, ColorConversionTables& tables);

// The Y plane and, behind it, Cb and Cr at half its size each way, rounded up. No padding.
struct PlanarPicture {
  uint8_t* samples;
  int width, height;

  int ChromaWidth() const { return (width + 1) / 2; }
  ptrdiff_t LumaSize() const { return ptrdiff_t{width} * height; }
  ptrdiff_t ChromaSize() const { return ptrdiff_t{ChromaWidth()} * ((height + 1) / 2); }
  ptrdiff_t Size() const { return LumaSize() + 2 * ChromaSize(); }

  // The rows that belong to the luma row `y`.
  uint8_t* LumaRow(int y) const { return samples + ptrdiff_t{y} * width; }
  uint8_t* CbRow(int y) const { return samples + LumaSize() + ptrdiff_t{y / 2} * ChromaWidth(); }
  uint8_t* CrRow(int y) const { return CbRow(y) + ChromaSize(); }
};

// Fills `planar` from as many pixels of alpha, red, green and blue. At an odd size the last column
// or row counts twice for chroma.
void ConvertARGBToYCbCr420(const uint8_t* source, ptrdiff_t row_bytes,
                           const ColorConversionTables& tables, const PlanarPicture& planar);

// Rows hold 4 * ChromaWidth() bytes. The chroma of odd rows, which the encoder does not read, is
// not written.
void RepackPlanarTo2vuy(const PlanarPicture& planar, uint8_t* packed, ptrdiff_t row_bytes);

}  // namespace jvt
