/*
 * Plain C++ kernels that predict a macroblock and then either add a residual or subtract the
 * prediction from the source. PredictSamples writes the prediction for one layout and predictor,
 * and Recon and Predict wrap it as the two kinds of kernel. The tables at the end list these by
 * MbPredictor. ReconIntraMb and PredictIntraMb are the way in: they settle on a predictor whose
 * neighbours exist before they pick a kernel, because apart from DC the kernels don't look at
 * `available`.
 */
#include "recon/intra/intra_mb_kernels.h"

#include <cstdlib>
#include <cstring>

#include "recon/intra/no_residual.h"

namespace jvt {
namespace {

template <int kCount>
int SumSamples(const uint8_t* first, int step) {
  int sum = 0;
  for (int i = 0; i < kCount; ++i) sum += first[i * step];
  return sum;
}

// The rounded mean of `kCount` samples from each side that is used; 128 if neither is.
template <int kCount>
int DcValue(const uint8_t* mb, int top_offset, int top_step, int left_offset, int stride,
            bool use_top, bool use_left) {
  // An unused side is never read, so its offset may point outside the picture.
  if (!use_top && !use_left) return 128;
  const int sum = (use_top ? SumSamples<kCount>(mb + top_offset, top_step) : 0) +
                  (use_left ? SumSamples<kCount>(mb + left_offset, stride) : 0);
  // Half the divisor is added before dividing. With kCount 4, a top sum of 10 and a left sum of 21
  // give (31 + 4) / 8 = 4; the left side alone gives (21 + 2) / 4 = 5.
  return use_top && use_left ? (sum + kCount) / (2 * kCount) : (sum + kCount / 2) / kCount;
}

// By block, Cb and Cr alternating. A block off the diagonal uses only the side that it touches,
// if that side is there (H.264 8.3.4.1 to 8.3.4.3).
std::array<uint8_t, 8> IntraChromaDcValues(const uint8_t* mb, int stride,
                                           IntraAvailability available) {
  std::array<uint8_t, 8> values;
  for (int n = 0; n < 8; ++n) {
    // Blocks are numbered in raster order, so n = 5 is the Cr value of block 2, at the lower left.
    // Its top samples start at byte 1 of the row above and its left ones at byte -1 of row 4, both
    // stepping over Cb.
    const int block = n / 2, plane = n % 2;
    const int top_offset = 8 * (block % 2) + plane - stride;
    const int left_offset = 4 * (block / 2) * stride + plane - 2;
    // Block 2 falls back on the top only without a left side, and block 1 on the left only without
    // a top. Blocks 0 and 3 use whatever is there.
    const bool use_top = available.top && !(block == 2 && available.left);
    const bool use_left = available.left && !(block == 1 && available.top);
    values[n] = DcValue<4>(mb, top_offset, 2, left_offset, stride, use_top, use_left);
  }
  return values;
}

// Fills `prediction` with sample_at(byte of the row, row).
template <typename Layout, typename SampleAt>
void FillPrediction(uint8_t* prediction, SampleAt sample_at) {
  // `x` counts bytes, not samples: in chroma, byte 5 of a row is the Cr sample of column 2.
  for (int y = 0; y < Layout::kSize; ++y) {
    for (int x = 0; x < kMbSize; ++x) prediction[y * kMbSize + x] = sample_at(x, y);
  }
}

template <typename Layout>
void PredictDc(const uint8_t* mb, int stride, IntraAvailability available, uint8_t* prediction) {
  if constexpr (Layout::kPlanes == 1) {
    std::memset(prediction, Intra16x16DcValue(mb, stride, available), kMbLumaSamples);
  } else {
    const std::array<uint8_t, 8> dc = IntraChromaDcValues(mb, stride, available);
    // Turns a byte position into an index by block and component: x = 11, y = 5 gives 4 + 2 + 1 =
    // 7, the Cr value of block 3.
    FillPrediction<Layout>(prediction,
                           [&](int x, int y) { return dc[4 * (y / 4) + 2 * (x / 8) + x % 2]; });
  }
}

template <typename Layout>
void PredictPlane(const uint8_t* mb, int stride, uint8_t* prediction) {
  constexpr int kPlanes = Layout::kPlanes;
  const std::array<PlaneParams, kPlanes> planes = PlaneParamsOf<Layout>(mb, stride);
  FillPrediction<Layout>(prediction, [&](int x, int y) {
    const PlaneParams& plane = planes[x % kPlanes];
    // The origin already includes the rounding half of the shift. The sum can be negative or too
    // large for a sample, hence the clip.
    return ClipSample((plane.origin + plane.b * (x / kPlanes) + plane.c * y) >> kPlaneShift);
  });
}

// A switch on a constant: each kernel keeps only its own case.
template <typename Layout, MbPredictor kPredictor>
void PredictSamples(const uint8_t* mb, int stride, IntraAvailability available,
                    uint8_t* prediction) {
  switch (kPredictor) {
    case MbPredictor::kVertical:
      // The row above has the same interleaving as the prediction, so one expression serves both
      // layouts.
      return FillPrediction<Layout>(prediction, [&](int x, int) { return mb[x - stride]; });
    case MbPredictor::kHorizontal:
      return FillPrediction<Layout>(prediction, [&](int x, int y) {
        // In chroma, even bytes repeat the Cb sample to the left and odd bytes the Cr sample, at
        // offsets -2 and -1.
        return mb[y * stride - Layout::kPlanes + x % Layout::kPlanes];
      });
    case MbPredictor::kDc:
      return PredictDc<Layout>(mb, stride, available, prediction);
    case MbPredictor::kPlane:
      return PredictPlane<Layout>(mb, stride, prediction);
  }
}

template <typename Layout, MbPredictor kPredictor>
void Recon(uint8_t* dst, int stride, const int16_t* residual, IntraAvailability available) {
  // Packed into rows of kMbSize bytes like the residual, while `dst` advances by `stride`.
  uint8_t prediction[Layout::kSize * kMbSize];
  PredictSamples<Layout, kPredictor>(dst, stride, available, prediction);
  for (int y = 0; y < Layout::kSize; ++y) {
    for (int x = 0; x < kMbSize; ++x) {
      dst[y * stride + x] = ReconSample(prediction[y * kMbSize + x], residual[y * kMbSize + x]);
    }
  }
}

template <typename Layout, MbPredictor kPredictor>
void Predict(const uint8_t* src, int stride, uint8_t* prediction, int16_t* residual,
             IntraAvailability available) {
  // The neighbours come from around `src`, so the samples bordering the macroblock in that buffer
  // determine the prediction.
  PredictSamples<Layout, kPredictor>(src, stride, available, prediction);
  for (int y = 0; y < Layout::kSize; ++y) {
    for (int x = 0; x < kMbSize; ++x) {
      residual[y * kMbSize + x] = src[y * stride + x] - prediction[y * kMbSize + x];
    }
  }
}

// DC is the one predictor that works with any set of neighbours, down to none, where it gives 128.
constexpr MbPredictor PredictorOrDc(MbPredictor predictor, IntraAvailability available) {
  return HasNeighbours(predictor, available) ? predictor : MbPredictor::kDc;
}

using enum MbPredictor;

constexpr auto& ReconIntra16x16Vertical = Recon<LumaLayout, kVertical>;
constexpr auto& ReconIntra16x16Horizontal = Recon<LumaLayout, kHorizontal>;
constexpr auto& ReconIntra16x16Dc = Recon<LumaLayout, kDc>;
constexpr auto& ReconIntra16x16Plane = Recon<LumaLayout, kPlane>;
constexpr auto& PredictIntra16x16Vertical = Predict<LumaLayout, kVertical>;
constexpr auto& PredictIntra16x16Horizontal = Predict<LumaLayout, kHorizontal>;
constexpr auto& PredictIntra16x16Dc = Predict<LumaLayout, kDc>;
constexpr auto& PredictIntra16x16Plane = Predict<LumaLayout, kPlane>;

constexpr auto& ReconIntraChromaVertical = Recon<ChromaLayout, kVertical>;
constexpr auto& ReconIntraChromaHorizontal = Recon<ChromaLayout, kHorizontal>;
constexpr auto& ReconIntraChromaDc = Recon<ChromaLayout, kDc>;
constexpr auto& ReconIntraChromaPlane = Recon<ChromaLayout, kPlane>;
constexpr auto& PredictIntraChromaVertical = Predict<ChromaLayout, kVertical>;
constexpr auto& PredictIntraChromaHorizontal = Predict<ChromaLayout, kHorizontal>;
constexpr auto& PredictIntraChromaDc = Predict<ChromaLayout, kDc>;
constexpr auto& PredictIntraChromaPlane = Predict<ChromaLayout, kPlane>;

}  // namespace

// With both sides present this is (sum + 16) / 32. The SSE2 luma DC kernel calls it too, so the
// two forms can't differ in this value.
int Intra16x16DcValue(const uint8_t* mb, int stride, IntraAvailability available) {
  return DcValue<kMbSize>(mb, -stride, 1, -1, stride, available.top, available.left);
}

// The order must be that of the MbPredictor enumerators, whose values index both arrays.
const IntraMbKernels kIntra16x16Kernels = {
    {ReconIntra16x16Vertical, ReconIntra16x16Horizontal, ReconIntra16x16Dc, ReconIntra16x16Plane},
    {PredictIntra16x16Vertical, PredictIntra16x16Horizontal, PredictIntra16x16Dc,
     PredictIntra16x16Plane}};

const IntraMbKernels kIntraChromaKernels = {
    {ReconIntraChromaVertical, ReconIntraChromaHorizontal, ReconIntraChromaDc,
     ReconIntraChromaPlane},
    {PredictIntraChromaVertical, PredictIntraChromaHorizontal, PredictIntraChromaDc,
     PredictIntraChromaPlane}};

void ReconIntraMb(const IntraMbKernels& kernels, uint8_t* dst, int stride, const int16_t* residual,
                  IntraAvailability available, MbPredictor predictor) {
  // The kernel still gets the true `available`: plane with only the top row present becomes DC,
  // which then averages the top row alone.
  const auto kernel = kernels.recon[static_cast<int>(PredictorOrDc(predictor, available))];
  // The kernels read the residual unconditionally, so null has to be replaced here.
  kernel(dst, stride, OrNoResidual(residual), available);
}

void PredictIntraMb(const IntraMbKernels& kernels, const uint8_t* src, int stride,
                    uint8_t* prediction, int16_t* residual, IntraAvailability available,
                    MbPredictor predictor) {
  const auto kernel = kernels.predict[static_cast<int>(PredictorOrDc(predictor, available))];
  kernel(src, stride, prediction, residual, available);
}

int ChromaResidualSad(const int16_t* residual) {
  int sum = 0;
  // At most 128 * 255 = 32640.
  for (int n = 0; n < kMbChromaSamples; ++n) sum += std::abs(residual[n]);
  return sum;
}

}  // namespace jvt
