#include "component/compressor/argb_conversion.h"

#include <algorithm>
#include <cmath>

namespace jvt {
namespace {

constexpr int kPixelBytes = 4;
constexpr int kRed = 1, kGreen = 2, kBlue = 3;

// The chroma offset of 128 at the scale of the sums, and 1 against the truncations.
constexpr int kChromaBias = 4 * 128 + 1;

// Maps 0..255 onto 16..16 + span.
constexpr ColorConversionTables::ByComponent MakeRangeTable(int span) {
  ColorConversionTables::ByComponent table{};
  for (int i = 0; i < 256; ++i) table[i] = 16 + (2 * i * span + 255) / (2 * 255);
  return table;
}
constexpr auto lumaRange = MakeRangeTable(219);
constexpr auto chromaRange = MakeRangeTable(224);

template <typename Entry, size_t kSize>
void FillWeights(float weight, std::array<Entry, kSize>& table) {
  for (int i = 0; i < int{kSize}; ++i) table[i] = static_cast<Entry>(i * double{weight});
}

// No entry exceeds the last index, so each can index the tables of its kind.
template <typename Entry, size_t kSize>
void FillGamma(double exponent, double full_scale, std::array<Entry, kSize>& table) {
  for (int i = 0; i < int{kSize}; ++i) {
    const double value = std::pow(i / full_scale, exponent) * full_scale;
    table[i] = static_cast<Entry>(std::min(value + 0.5, double{kSize - 1}));
  }
}

uint8_t LumaOf(const uint8_t* pixel, const ColorConversionTables& t) {
  return lumaRange[t.redWeight[t.gamma8[pixel[kRed]]] + t.greenWeight[t.gamma8[pixel[kGreen]]] +
                   t.blueWeight[t.gamma8[pixel[kBlue]]]];
}

void ConvertChromaRow(const uint8_t* upper, const uint8_t* lower, int width,
                      const ColorConversionTables& t, uint8_t* cb, uint8_t* cr) {
  for (int x = 0; x < width; x += 2) {
    const int left = kPixelBytes * x, right = kPixelBytes * std::min(x + 1, width - 1);
    const auto sum = [&](int c) {
      return t.gamma10[upper[left + c] + upper[right + c] + lower[left + c] + lower[right + c]];
    };
    const int r = sum(kRed), g = sum(kGreen), b = sum(kBlue);
    cb[x / 2] = chromaRange[((b >> 1) - t.cb_g[g] - t.cb_r[r] + kChromaBias) >> 2];
    cr[x / 2] = chromaRange[((r >> 1) - t.cr_g[g] - t.cr_b[b] + kChromaBias) >> 2];
  }
}

}  // namespace

std::unique_ptr<ColorConversionTables> NewColorConversionTables() {
  auto tables = std::make_unique<ColorConversionTables>();
  FillWeights(0.299f, tables->redWeight);
  FillWeights(0.587f, tables->greenWeight);
  FillWeights(0.114f, tables->blueWeight);
  FillWeights(0.1687f, tables->cb_r);
  FillWeights(0.3313f, tables->cb_g);
  FillWeights(0.4187f, tables->cr_g);
  FillWeights(0.0813f, tables->cr_b);
  return tables;
}

void MakeGammaTables(lumivex::Fixed gamma, ColorConversionTables& tables) {
  const double exponent = static_cast<double>(gamma) / lumivex::kGamma22;
  FillGamma(exponent, 255, tables.gamma8);
  FillGamma(exponent, 1024, tables.gamma10);
}

void ConvertARGBToYCbCr420(const uint8_t* source, ptrdiff_t row_bytes,
                           const ColorConversionTables& tables, const PlanarPicture& planar) {
  const int width = planar.width;
  for (int y = 0; y < planar.height; ++y, source += row_bytes) {
    uint8_t* luma = planar.LumaRow(y);
    for (int x = 0; x < width; ++x) luma[x] = LumaOf(source + kPixelBytes * x, tables);
    if (y % 2 != 0) continue;
    const uint8_t* lower = y + 1 < planar.height ? source + row_bytes : source;
    ConvertChromaRow(source, lower, width, tables, planar.CbRow(y), planar.CrRow(y));
  }
}

void RepackPlanarTo2vuy(const PlanarPicture& planar, uint8_t* packed, ptrdiff_t row_bytes) {
  const int width = planar.width;
  for (int y = 0; y < planar.height; ++y, packed += row_bytes) {
    const uint8_t* luma = planar.LumaRow(y);
    for (int x = 0; x < width; ++x) packed[2 * x + 1] = luma[x];
    if (y % 2 != 0) continue;
    const uint8_t *cb = planar.CbRow(y), *cr = planar.CrRow(y);
    for (int x = 0; x < width; x += 2) {
      packed[2 * x] = cb[x / 2];
      packed[2 * x + 2] = cr[x / 2];
    }
  }
}

}  // namespace jvt
