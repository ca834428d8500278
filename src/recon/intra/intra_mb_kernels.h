// The predictors of a whole macroblock. Its luma and its interleaved chroma both have rows of 16
// bytes, so Intra_16x16 and chroma prediction are one set of kernels over two layouts.
#pragma once

#include <array>
#include <cstdint>

#include "core/mb_context.h"

namespace jvt {

struct LumaLayout {
  static constexpr int kPlanes = 1;  // Bytes from one sample of a component to the next.
  static constexpr int kSize = kMbSize;
  static constexpr int kGradientScale = 5;
};

struct ChromaLayout {
  static constexpr int kPlanes = 2;
  static constexpr int kSize = kMbChromaRows;
  static constexpr int kGradientScale = 34;
};

enum class MbPredictor { kVertical, kHorizontal, kDc, kPlane };

constexpr bool HasNeighbours(MbPredictor predictor, IntraAvailability available) {
  if (predictor == MbPredictor::kVertical) return available.top;
  if (predictor == MbPredictor::kHorizontal) return available.left;
  return predictor == MbPredictor::kDc || (available.top && available.left && available.topLeft);
}

// Sample (x, y) of a plane is (origin + b * x + c * y) >> kPlaneShift, clipped. The sum fits 16
// bits.
struct PlaneParams {
  int origin;
  int b;
  int c;
};
inline constexpr int kPlaneShift = 5;

// `first` is the macroblock's first sample of one component (H.264 8.3.3.4, 8.3.4.4).
template <typename Layout>
PlaneParams IntraPlaneParams(const uint8_t* first, int stride) {
  constexpr int kLast = Layout::kSize - 1, kCentre = kLast / 2;
  const auto top = [&](int x) { return first[x * Layout::kPlanes - stride]; };
  const auto left = [&](int y) { return first[y * stride - Layout::kPlanes]; };
  int h = 0, v = 0;
  for (int i = 1; i <= Layout::kSize / 2; ++i) {
    h += i * (top(kCentre + i) - top(kCentre - i));
    v += i * (left(kCentre + i) - left(kCentre - i));
  }
  const int a = 16 * (left(kLast) + top(kLast));
  const int b = (Layout::kGradientScale * h + 32) >> 6;
  const int c = (Layout::kGradientScale * v + 32) >> 6;
  return {a - kCentre * (b + c) + (1 << (kPlaneShift - 1)), b, c};
}

inline PlaneParams Intra16x16PlaneParams(const uint8_t* mb, int stride) {
  return IntraPlaneParams<LumaLayout>(mb, stride);
}

// Cb, then Cr.
inline std::array<PlaneParams, 2> IntraChromaPlaneParams(const uint8_t* mb, int stride) {
  return {IntraPlaneParams<ChromaLayout>(mb, stride),
          IntraPlaneParams<ChromaLayout>(mb + 1, stride)};
}

// One for each component of the layout.
template <typename Layout>
std::array<PlaneParams, Layout::kPlanes> PlaneParamsOf(const uint8_t* mb, int stride) {
  if constexpr (Layout::kPlanes == 1) {
    return {Intra16x16PlaneParams(mb, stride)};
  } else {
    return IntraChromaPlaneParams(mb, stride);
  }
}

int Intra16x16DcValue(const uint8_t* mb, int stride, IntraAvailability available);

// The kernels of one form, by MbPredictor. A kernel reads only the neighbours of its own mode, and
// takes a residual that is not null.
struct IntraMbKernels {
  using Recon = void (*)(uint8_t* dst, int stride, const int16_t* residual,
                         IntraAvailability available);
  using Predict = void (*)(const uint8_t* src, int stride, uint8_t* prediction, int16_t* residual,
                           IntraAvailability available);

  std::array<Recon, 4> recon;
  std::array<Predict, 4> predict;
};

extern const IntraMbKernels kIntra16x16Kernels;
extern const IntraMbKernels kIntra16x16KernelsSSE2;
extern const IntraMbKernels kIntraChromaKernels;
extern const IntraMbKernels kIntraChromaKernelsSSE2;

// What intra_16x16.h and intra_chroma.h promise, through the kernels of one form.
void ReconIntraMb(const IntraMbKernels& kernels, uint8_t* dst, int stride, const int16_t* residual,
                  IntraAvailability available, MbPredictor predictor);
void PredictIntraMb(const IntraMbKernels& kernels, const uint8_t* src, int stride,
                    uint8_t* prediction, int16_t* residual, IntraAvailability available,
                    MbPredictor predictor);

// The sum of the magnitudes of a chroma residual, whose entries lie in -255..255.
int ChromaResidualSad(const int16_t* residual);
int ChromaResidualSadSSE2(const int16_t* residual);

}  // namespace jvt
