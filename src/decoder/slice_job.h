// One slice of the picture being decoded, and the working state in which a thread decodes it.
#pragma once

#include <memory>

#include "core/bit_reader.h"
#include "core/mb_context.h"
#include "core/mb_neighbours.h"
#include "core/parameter_sets.h"
#include "core/slice_header.h"
#include "decoder/entropy/cabac_decoder.h"
#include "platform/aligned_memory.h"
#include "platform/result.h"

namespace jvt {

struct SliceDecodeJob {
  // Settled before the jobs start.
  SliceHeader header;
  BitReader reader;  // At the start of the slice data.
  const SeqParamSet* sps = nullptr;
  PicParamSet pps;  // A copy: a later slice may come with another set under the same id.
  int sliceIndex = 0;
  int endMb = 0;  // Where the next slice starts, or the picture ends. The job never gets past it.

  // The outcome.
  Result result = Result::kOk;
  int nextMb = 0;          // The macroblocks from first_mb_in_slice up to here are complete.
  bool refreshed = false;  // The slice was decoded without fault, and is all intra.
  bool skipped = false;    // Likewise, and is all skipped.
};

// A zeroed buffer. Throws std::bad_alloc.
inline std::unique_ptr<MbResidualBuffer> AllocMbResidualBuffer() {
  return std::make_unique<MbResidualBuffer>();
}

// There is one for each decoding thread; a job borrows it for one slice. CreateSliceDecoderContext
// is the way to make one.
struct alignas(kCacheAlignment) SliceDecoderContext {
  // Throws std::bad_alloc.
  SliceDecoderContext(int width_in_mbs, int context_index)
      : index(context_index), neighbourRow(width_in_mbs) {
    SetMbContextRecords(typeInfo, predInfo, current, coeffLevels, predInfo.records.data(), mb);
    mb.weights = &weights;
  }
  SliceDecoderContext(const SliceDecoderContext&) = delete;  // It points into itself.
  SliceDecoderContext& operator=(const SliceDecoderContext&) = delete;

  const int index;  // Picks its end of a frame's motion buffers.
  MbContext mb;
  BitReader bitReader;
  CabacDecoder cabac{};
  MbNeighbourRow neighbourRow;
  MbTypeInfo typeInfo;
  MbPredInfo predInfo;
  MbNeighbourInfo current{};
  MbCoeffLevels coeffLevels{};
  const std::unique_ptr<MbResidualBuffer> residual = AllocMbResidualBuffer();
  PredWeights weights;
};

// For pictures `width_in_mbs` macroblocks wide; `context_index` picks its end of a frame's motion
// buffers. Throws std::bad_alloc. The owner frees it with DestroySliceDecoderContext.
inline std::unique_ptr<SliceDecoderContext> CreateSliceDecoderContext(int width_in_mbs,
                                                                      int context_index) {
  return std::make_unique<SliceDecoderContext>(width_in_mbs, context_index);
}

inline void DestroySliceDecoderContext(std::unique_ptr<SliceDecoderContext>& context) {
  context.reset();
}

}  // namespace jvt
