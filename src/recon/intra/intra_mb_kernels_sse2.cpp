// Each predictor hands its rows, from the top down, to emit(y, row).
#include <emmintrin.h>

#include "core/simd_sse2.h"
#include "recon/intra/intra_mb_kernels.h"

namespace jvt {
namespace {

using namespace sse2;

// Cb in the low byte, Cr in the high one.
int16_t ChromaLeftOf(const uint8_t* row) {
  // Copied bytewise, because reading the samples through an int16_t pointer would break the
  // aliasing rules.
  int16_t pair;
  std::memcpy(&pair, row - 2, sizeof(pair));
  return pair;
}

// The sums of the Cb and of the Cr bytes in each half, as the first two 16-bit lanes of that half.
__m128i SumChromaHalves(__m128i pairs) {
  const __m128i zero = _mm_setzero_si128();
  // Against zero, _mm_sad_epu8 adds up the bytes of each 64-bit half. Masking or shifting first
  // leaves one component, so a sum is at most 4 * 255 = 1020 and fits its 16-bit lane. The Cr sum
  // then moves up beside the Cb sum.
  const __m128i cb = _mm_sad_epu8(_mm_and_si128(pairs, _mm_set1_epi16(0xFF)), zero);
  const __m128i cr = _mm_sad_epu8(_mm_srli_epi16(pairs, 8), zero);
  return _mm_or_si128(cb, _mm_slli_epi32(cr, 16));
}

// A 32-bit lane for each block, Cb and Cr. Every value is the mean of two sums of four samples;
// where a block uses one side only, that side counts twice.
__m128i IntraChromaDcValuesSSE2(const uint8_t* mb, int stride, IntraAvailability available) {
  // Stands for four samples of 128. With neither side present, both sums are 512 and the result is
  // (1024 + 4) >> 3 = 128.
  __m128i left = _mm_set1_epi16(4 * 128);
  if (available.left) {
    const auto at = [&](int y) { return ChromaLeftOf(mb + y * stride); };
    const __m128i column = _mm_setr_epi16(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
    // The halves of the column are rows 0 to 3 and rows 4 to 7. Lanes follow the blocks in raster
    // order, so the upper sum goes to blocks 0 and 1 and the lower one to blocks 2 and 3.
    left = _mm_shuffle_epi32(SumChromaHalves(column), _MM_SHUFFLE(2, 2, 0, 0));
  }
  // Without a top row the left sums serve as both sides; the test below does the reverse for a
  // missing left side.
  __m128i top = left;
  if (available.top) {
    // Here the halves are columns, so blocks 0 and 2 share the first sum and blocks 1 and 3 the
    // second.
    top = _mm_shuffle_epi32(SumChromaHalves(Load(mb - stride)), _MM_SHUFFLE(2, 0, 2, 0));
    if (!available.left) left = top;
  }
  // Block 2 adds left to left and block 1 top to top; blocks 0 and 3 add one of each.
  const __m128i sums = _mm_add_epi16(Select(_mm_setr_epi32(0, 0, -1, 0), left, top),
                                     Select(_mm_setr_epi32(0, -1, 0, 0), top, left));
  // Doubling a side keeps the rounding of the plain form: a single sum of 21 gives (42 + 4) >> 3 =
  // 5, the same as (21 + 2) / 4.
  return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(4)), 3);
}

template <typename Emit>
void RepeatRow(__m128i row, int first, int count, Emit emit) {
  for (int y = first; y < first + count; ++y) emit(y, row);
}

template <typename Layout, typename Emit>
void PredictHorizontal(const uint8_t* mb, int stride, Emit emit) {
  for (int y = 0; y < Layout::kSize; ++y) {
    const uint8_t* row = mb + y * stride;
    emit(y, Layout::kPlanes == 1 ? _mm_set1_epi8(static_cast<char>(row[-1]))
                                 : _mm_set1_epi16(ChromaLeftOf(row)));
  }
}

template <typename Layout, typename Emit>
void PredictDc(const uint8_t* mb, int stride, IntraAvailability available, Emit emit) {
  if constexpr (Layout::kPlanes == 1) {
    const int dc = Intra16x16DcValue(mb, stride, available);
    RepeatRow(_mm_set1_epi8(static_cast<char>(dc)), 0, kMbSize, emit);
  } else {
    const __m128i dc = IntraChromaDcValuesSSE2(mb, stride, available);
    // Each Cb and Cr pair has to fill four columns. Packing leaves the pairs of blocks 0 to 3 in
    // the low half, the first unpack doubles them, and the 32-bit unpacks below double them again:
    // blocks 0 and 1 for the upper four rows, 2 and 3 for the lower.
    const __m128i pairs = _mm_packus_epi16(dc, dc), doubled = _mm_unpacklo_epi16(pairs, pairs);
    RepeatRow(_mm_unpacklo_epi32(doubled, doubled), 0, 4, emit);
    RepeatRow(_mm_unpackhi_epi32(doubled, doubled), 4, 4, emit);
  }
}

__m128i Alternate(int even, int odd) {
  return _mm_unpacklo_epi16(_mm_set1_epi16(static_cast<int16_t>(even)),
                            _mm_set1_epi16(static_cast<int16_t>(odd)));
}

template <typename Layout, typename Emit>
void PredictPlane(const uint8_t* mb, int stride, Emit emit) {
  constexpr bool kLuma = Layout::kPlanes == 1;
  const std::array<PlaneParams, Layout::kPlanes> params = PlaneParamsOf<Layout>(mb, stride);
  // Luma has a single set of parameters, so `even` and `odd` are the same object and every lane
  // gets equal values.
  const PlaneParams& even = params.front();
  const PlaneParams& odd = params.back();
  const __m128i b = Alternate(even.b, odd.b), c = Alternate(even.c, odd.c);
  // The sample column of each lane; in chroma, a Cb and Cr pair shares one.
  const __m128i columns =
      kLuma ? _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7) : _mm_setr_epi16(0, 0, 1, 1, 2, 2, 3, 3);
  __m128i low = _mm_add_epi16(Alternate(even.origin, odd.origin), _mm_mullo_epi16(b, columns));
  // Eight lanes further on is 8 columns in luma but 4 in chroma, which is half of kSize in both.
  __m128i high = _mm_add_epi16(low, _mm_mullo_epi16(b, _mm_set1_epi16(Layout::kSize / 2)));
  for (int y = 0; y < Layout::kSize; ++y) {
    // The shift keeps the sign and the pack clips to 0..255, so this matches ClipSample: a sum of
    // -40 becomes -2 and then 0, and 8200 becomes 256 and then 255.
    emit(y, _mm_packus_epi16(_mm_srai_epi16(low, kPlaneShift), _mm_srai_epi16(high, kPlaneShift)));
    // Moves every column down one row without multiplying. Lanes wrap at 16 bits, which does no
    // harm as long as each emitted sum fits. The step after the last row is never emitted.
    low = _mm_add_epi16(low, c);
    high = _mm_add_epi16(high, c);
  }
}

// A switch on a constant: each kernel keeps only its own case.
template <typename Layout, MbPredictor kPredictor, typename Emit>
void PredictRows(const uint8_t* mb, int stride, IntraAvailability available, Emit emit) {
  switch (kPredictor) {
    case MbPredictor::kVertical:
      return RepeatRow(Load(mb - stride), 0, Layout::kSize, emit);
    case MbPredictor::kHorizontal:
      return PredictHorizontal<Layout>(mb, stride, emit);
    case MbPredictor::kDc:
      return PredictDc<Layout>(mb, stride, available, emit);
    case MbPredictor::kPlane:
      return PredictPlane<Layout>(mb, stride, emit);
  }
}

template <typename Layout, MbPredictor kPredictor>
void Recon(uint8_t* dst, int stride, const int16_t* residual, IntraAvailability available) {
  // Rows go straight into the picture with no buffer between. That works because the neighbours
  // lie outside the 16 bytes stored: a horizontal row reads its left samples just before it is
  // written, and the other predictors have read theirs before the first row.
  PredictRows<Layout, kPredictor>(dst, stride, available, [=](int y, __m128i row) {
    Store(dst + y * stride, AddResidual(row, residual + y * kMbSize));
  });
}

template <typename Layout, MbPredictor kPredictor>
void Predict(const uint8_t* src, int stride, uint8_t* prediction, int16_t* residual,
             IntraAvailability available) {
  // Source rows are `stride` bytes apart, but prediction and residual rows are packed at kMbSize
  // entries.
  PredictRows<Layout, kPredictor>(src, stride, available, [=](int y, __m128i row) {
    Store(prediction + y * kMbSize, row);
    StoreResidual(residual + y * kMbSize, Load(src + y * stride), row);
  });
}

using enum MbPredictor;

constexpr auto& ReconIntra16x16VerticalSSE2 = Recon<LumaLayout, kVertical>;
constexpr auto& ReconIntra16x16HorizontalSSE2 = Recon<LumaLayout, kHorizontal>;
constexpr auto& ReconIntra16x16DcSSE2 = Recon<LumaLayout, kDc>;
constexpr auto& ReconIntra16x16PlaneSSE2 = Recon<LumaLayout, kPlane>;
constexpr auto& PredictIntra16x16VerticalSSE2 = Predict<LumaLayout, kVertical>;
constexpr auto& PredictIntra16x16HorizontalSSE2 = Predict<LumaLayout, kHorizontal>;
constexpr auto& PredictIntra16x16DcSSE2 = Predict<LumaLayout, kDc>;
constexpr auto& PredictIntra16x16PlaneSSE2 = Predict<LumaLayout, kPlane>;

constexpr auto& ReconIntraChromaVerticalSSE2 = Recon<ChromaLayout, kVertical>;
constexpr auto& ReconIntraChromaHorizontalSSE2 = Recon<ChromaLayout, kHorizontal>;
constexpr auto& ReconIntraChromaDcSSE2 = Recon<ChromaLayout, kDc>;
constexpr auto& ReconIntraChromaPlaneSSE2 = Recon<ChromaLayout, kPlane>;
constexpr auto& PredictIntraChromaVerticalSSE2 = Predict<ChromaLayout, kVertical>;
constexpr auto& PredictIntraChromaHorizontalSSE2 = Predict<ChromaLayout, kHorizontal>;
constexpr auto& PredictIntraChromaDcSSE2 = Predict<ChromaLayout, kDc>;
constexpr auto& PredictIntraChromaPlaneSSE2 = Predict<ChromaLayout, kPlane>;

}  // namespace

// Indexed by MbPredictor like the plain tables, so the order of entries has to match the
// enumerators.
const IntraMbKernels kIntra16x16KernelsSSE2 = {
    {ReconIntra16x16VerticalSSE2, ReconIntra16x16HorizontalSSE2, ReconIntra16x16DcSSE2,
     ReconIntra16x16PlaneSSE2},
    {PredictIntra16x16VerticalSSE2, PredictIntra16x16HorizontalSSE2, PredictIntra16x16DcSSE2,
     PredictIntra16x16PlaneSSE2}};

const IntraMbKernels kIntraChromaKernelsSSE2 = {
    {ReconIntraChromaVerticalSSE2, ReconIntraChromaHorizontalSSE2, ReconIntraChromaDcSSE2,
     ReconIntraChromaPlaneSSE2},
    {PredictIntraChromaVerticalSSE2, PredictIntraChromaHorizontalSSE2, PredictIntraChromaDcSSE2,
     PredictIntraChromaPlaneSSE2}};

int ChromaResidualSadSSE2(const int16_t* residual) {
  __m128i sums = _mm_setzero_si128();
  for (int n = 0; n < kMbChromaSamples; n += 8) {
    // Each lane adds up 128 / 8 = 16 magnitudes of at most 255, so it reaches 4080 at most and
    // can't overflow.
    sums = _mm_add_epi16(sums, AbsWords(Load(residual + n)));
  }
  // Multiplying by one and adding neighbours widens the eight sums to four 32-bit lanes before the
  // final total.
  return SumLanes(_mm_madd_epi16(sums, _mm_set1_epi16(1)));
}

}  // namespace jvt
