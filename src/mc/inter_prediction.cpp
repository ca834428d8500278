#include "mc/inter_prediction.h"

#include <algorithm>
#include <cstring>

#include "mc/chroma_prediction.h"
#include "mc/luma_prediction.h"
#include "mc/partition_weights.h"
#include "mc/residual.h"
#include "mc/weighted_prediction.h"
#include "platform/processor.h"

namespace jvt {
namespace {

struct PlainKernels {
  static constexpr auto kFetchLuma = FetchLumaBlock;
  static constexpr auto kLumaQpel = PredictLumaQpel;
  static constexpr auto kChroma = PredictChroma;
  static constexpr auto kWeight = WeightRows;
  static constexpr auto kWeightBi = WeightBiRows;
  static constexpr auto kAverage = CombineBiPrediction;
};

struct Sse2Kernels {
  static constexpr auto kFetchLuma = FetchLumaBlockSSE2;
  static constexpr auto kLumaQpel = PredictLumaQpelSSE2;
  static constexpr auto kChroma = PredictChromaSSE2;
  static constexpr auto kWeight = WeightRowsSSE2;
  static constexpr auto kWeightBi = WeightBiRowsSSE2;
  static constexpr auto kAverage = CombineBiPredictionSSE2;
};

// One partition: where it lies in the picture, its motion, and where its first samples go.
struct PartitionJob {
  BlockRect area;
  const MotionRecord& motion;
  MbPlanes dest;

  PredictedBlock Block(SamplePlane plane) const {
    if (plane == SamplePlane::kLuma) return {dest.luma, dest.lumaStride, area.width, area.height};
    return {dest.chroma, dest.chromaStride, area.width, area.height >> 1};
  }
};

// Moves `area` by the whole samples of `mv`. Clamping changes no predicted sample: a block that it
// moves reads only repeats of the edge, before and after.
inline BlockRect ReferenceArea(const PictureBuffer& reference, SamplePlane plane,
                               const BlockRect& area, MotionVector mv) {
  const auto clamp = [&](int position, int lane) {
    lane += plane == SamplePlane::kChroma;
    return std::min(std::max(position, reference.clampMin[lane]), reference.clampMax[lane]);
  };
  return {clamp(area.left + (mv.x >> 2), 0), clamp(area.top + (mv.y >> 2), 2), area.width,
          area.height};
}

template <class Kernels>
inline void PredictLuma(const PictureBuffer& reference, const BlockRect& area, MotionVector mv,
                        uint8_t* dst, ptrdiff_t stride) {
  const HalfSampleCache& cache = CurrentHalfSampleCache(reference);
  const BlockRect rect = ReferenceArea(reference, SamplePlane::kLuma, area, mv);
  const PositionCode& code = kPositionCodes[(mv.x & 3) * 4 + (mv.y & 3)];
  if ((mv.x | mv.y) & 1) {
    Kernels::kLumaQpel(rect, cache, code, dst, stride);
  } else {
    Kernels::kFetchLuma(rect, cache, code.a.plane, dst, stride);
  }
}

template <class Kernels>
inline void PredictChromaFrom(const Frame& reference, const BlockRect& area, MotionVector mv,
                              const MbPlanes& dest) {
  const PictureBuffer& picture = reference.picture;
  Kernels::kChroma(ReferenceArea(picture, SamplePlane::kChroma, area, mv), picture, mv.x & 7,
                   mv.y & 7, dest.chroma, dest.chromaStride);
}

template <class Kernels>
inline void PredictLumaFrom(const Frame& reference, const BlockRect& area, MotionVector mv,
                            const MbPlanes& dest) {
  PredictLuma<Kernels>(reference.picture, area, mv, dest.luma, dest.lumaStride);
}

// Chroma goes first, here and for both lists. The luma tiles are the reads that most often miss the
// cache, and the chroma work gives the lines that were asked for ahead more time to arrive.
template <class Kernels>
inline void PredictFrom(const Frame& reference, const BlockRect& area, MotionVector mv,
                        const MbPlanes& dest) {
  PredictChromaFrom<Kernels>(reference, area, mv, dest);
  PredictLumaFrom<Kernels>(reference, area, mv, dest);
}

// Stands in for the prediction from a reference that the list does not hold.
[[gnu::cold]] void FillGrey(PartitionJob job) {
  for (const SamplePlane plane : {SamplePlane::kLuma, SamplePlane::kChroma}) {
    const PredictedBlock block = job.Block(plane);
    for (int y = 0; y < block.rows; ++y) {
      std::memset(block.samples + y * block.stride, 128, block.width);
    }
  }
}

template <class Kernels>
inline void WeightSingleList(const PredWeights& slice, const PartitionJob& job, SamplePlane plane,
                             int list) {
  const SingleWeights weights = SingleWeightsOf(slice, plane, list, job.motion.refIdx[list]);
  if (!weights.ChangeNothing()) Kernels::kWeight(job.Block(plane), weights);
}

template <class Kernels>
inline void PredictSingleList(const MbContext& ctx, const PartitionJob& job) {
  const int list = job.motion.predMode == PredMode::kList1;
  const Frame* reference = ctx.refList[list][job.motion.refIdx[list]];
  if (!reference) return FillGrey(job);
  PredictFrom<Kernels>(*reference, job.area, job.motion.mv[list], job.dest);
  if (WeightsSingleLists(*ctx.weights)) {
    WeightSingleList<Kernels>(*ctx.weights, job, SamplePlane::kLuma, list);
    WeightSingleList<Kernels>(*ctx.weights, job, SamplePlane::kChroma, list);
  }
}

template <class Kernels>
inline void CombineLists(const PredWeights& slice, const PartitionJob& job, SamplePlane plane,
                         const uint8_t* list1) {
  if (slice.weightedBipred != BiPredWeighting::kNone) {
    const BiWeights weights = BiWeightsOf(slice, plane, job.motion.refIdx[0], job.motion.refIdx[1]);
    if (!weights.AreTheAverage()) return Kernels::kWeightBi(job.Block(plane), list1, weights);
  }
  Kernels::kAverage(job.Block(plane), list1);
}

// List 0 goes straight to the destination and list 1 to a temporary. Only the partition's own area
// of the two is combined, so no byte is read that was not written.
template <class Kernels>
inline void PredictBothLists(const MbContext& ctx, const PartitionJob& job) {
  const Frame* reference0 = ctx.refList[0][job.motion.refIdx[0]];
  const Frame* reference1 = ctx.refList[1][job.motion.refIdx[1]];
  if (!reference0 || !reference1) return FillGrey(job);
  alignas(16) uint8_t luma[kMbLumaSamples];
  alignas(16) uint8_t chroma[kMbChromaSamples];
  const MbPlanes list1 = {luma, kMbSize, chroma, kMbSize};
  PredictChromaFrom<Kernels>(*reference0, job.area, job.motion.mv[0], job.dest);
  PredictChromaFrom<Kernels>(*reference1, job.area, job.motion.mv[1], list1);
  PredictLumaFrom<Kernels>(*reference0, job.area, job.motion.mv[0], job.dest);
  PredictLumaFrom<Kernels>(*reference1, job.area, job.motion.mv[1], list1);
  CombineLists<Kernels>(*ctx.weights, job, SamplePlane::kLuma, luma);
  CombineLists<Kernels>(*ctx.weights, job, SamplePlane::kChroma, chroma);
}

template <class Kernels>
inline void PredictPartition(const MbContext& ctx, PartitionRect rect, const MotionRecord& motion,
                             const MbPlanes& mb) {
  const PartitionJob job = {
      {kMbSize * ctx.mbX + rect.x, kMbSize * ctx.mbY + rect.y, rect.width, rect.height},
      motion,
      {mb.luma + rect.y * mb.lumaStride + rect.x, mb.lumaStride,
       mb.chroma + rect.y / 2 * mb.chromaStride + rect.x, mb.chromaStride}};
  if (motion.predMode == PredMode::kBi) {
    PredictBothLists<Kernels>(ctx, job);
  } else {
    PredictSingleList<Kernels>(ctx, job);
  }
}

// Up to here a picture's tiles, four times its luma, fit a second-level cache of 1 MiB.
constexpr int kLumaBytesThatStayCached = 256 * 1024;

// A larger picture's tiles lie far beyond the processor's caches, and are read in a pattern that it
// cannot foresee. Motion changes slowly along a row, so this asks for what the macroblocks ahead
// would newly read if they moved like this one: its 16 rows and the row below, five cache lines
// wherever the rows start, in all planes since the fractions do change; and a quarter of the chroma
// rows, whose cache lines serve four macroblocks.
[[gnu::always_inline]] inline void PrefetchAhead(const MbContext& ctx, int list) {
  constexpr int kLumaAhead = 2 * kMbSize, kChromaAhead = 5 * kMbSize;
  constexpr int kLinesPerFetch = kCacheAlignment / kTileSize;
  const Frame* reference = ctx.refList[list][ctx.motion->refIdx[list]];
  if (!reference) return;
  const PictureBuffer& picture = reference->picture;
  const auto ahead = [&](SamplePlane plane, int distance) {
    return ReferenceArea(picture, plane,
                         {kMbSize * ctx.mbX + distance, kMbSize * ctx.mbY, kMbSize, kMbSize},
                         ctx.motion->mv[list]);
  };

  const TileBlock luma(*picture.halfSampleCache, ahead(SamplePlane::kLuma, kLumaAhead), {});
  for (int row = 0; row <= kMbSize; row += kLinesPerFetch) {
    for (int plane = 0; plane < kTileBytes; plane += kTilePlaneBytes) {
      __builtin_prefetch(luma.plane + luma.lineOffsets[row] + plane);
    }
  }

  const ChromaBlock chroma(ahead(SamplePlane::kChroma, kChromaAhead), picture);
  const int32_t* rows = chroma.rowOffsets + 1 + 2 * (ctx.mbX & 3);
  __builtin_prefetch(chroma.plane + rows[0] + chroma.firstByte);
  __builtin_prefetch(chroma.plane + rows[1] + chroma.firstByte);
}

template <class Kernels>
inline void PredictPartitions(const MbContext& ctx, const MbPlanes& dest) {
  const MotionRecord* motion = ctx.motion;
  if (motion->partitionShape == PartitionShape::k16x16) {
    return PredictPartition<Kernels>(ctx, {0, 0, kMbSize, kMbSize}, *motion, dest);
  }
  const PartitionLayout& layout = LayoutOf(motion->partitionShape);
  for (int i = 0; i < layout.recordCount; ++i) {
    PredictPartition<Kernels>(ctx, layout.rect[i], motion[i], dest);
  }
}

// Flattened, so that the commonest shape gets a path of its own with its geometry folded in.
[[gnu::flatten]] void MotionCompMb(const MbContext& ctx, const MbPlanes& dest) {
  PredictPartitions<PlainKernels>(ctx, dest);
}

[[gnu::flatten]] void MotionCompMbSSE2(const MbContext& ctx, const MbPlanes& dest) {
  PredictPartitions<Sse2Kernels>(ctx, dest);
}

void Reconstruct(const MbContext& ctx, const int16_t* luma_residual, const int16_t* chroma_residual,
                 const MbPlanes& dest) {
  PredictInterMb(ctx, dest);
  if (luma_residual || chroma_residual) AddResidualMb(luma_residual, chroma_residual, dest);
}

}  // namespace

void PredictInterMb(const MbContext& ctx, const MbPlanes& dest) {
  if (UseSse2()) {
    MotionCompMbSSE2(ctx, dest);
  } else {
    MotionCompMb(ctx, dest);
  }
}

void ReconInterMb(const MbContext& ctx, const int16_t* luma_residual,
                  const int16_t* chroma_residual) {
  if (ctx.Picture().LumaBytes() > kLumaBytesThatStayCached) {
    PrefetchAhead(ctx, 0);
    PrefetchAhead(ctx, 1);
  }
  const int stride = ctx.Picture().stride;
  Reconstruct(ctx, luma_residual, chroma_residual, {ctx.MbLuma(), stride, ctx.MbChroma(), stride});
}

void ReconInterMbComp(const MbContext& ctx, const int16_t* luma_residual,
                      const int16_t* chroma_residual, uint8_t* luma, uint8_t* chroma) {
  Reconstruct(ctx, luma_residual, chroma_residual, {luma, kMbSize, chroma, kMbSize});
}

void PredictInterMbResidual(const MbContext& ctx, const MbPlanes& source,
                            const MbPlanes& prediction, int16_t* luma_residual,
                            int16_t* chroma_residual) {
  PredictInterMb(ctx, prediction);
  const auto subtract = UseSse2() ? ComputeResidualMbSSE2 : ComputeResidualMb;
  subtract(source, prediction, luma_residual, chroma_residual);
}

void PredictLumaBlock(const Frame& reference, MotionVector mv, int mb_x, int mb_y, int offset_x,
                      int offset_y, int width, int height, uint8_t* dst) {
  const BlockRect area = {kMbSize * mb_x + offset_x, kMbSize * mb_y + offset_y, width, height};
  if (UseSse2()) {
    PredictLuma<Sse2Kernels>(reference.picture, area, mv, dst, kMbSize);
  } else {
    PredictLuma<PlainKernels>(reference.picture, area, mv, dst, kMbSize);
  }
}

}  // namespace jvt
