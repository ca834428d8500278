// Motion compensation as the decoder and the encoder see it (H.264 8.4.2).
//
// Every reference frame must have been through AttachHalfSampleCache. Any vector is accepted. The
// entries may run on many threads at once; all buffers are 16-byte aligned, and a residual is 16
// values a row (16 luma rows, 8 rows of interleaved chroma).
#pragma once

#include <cstdint>

#include "core/frame.h"
#include "core/mb_context.h"
#include "core/motion_records.h"
#include "mc/half_sample_cache.h"
#include "mc/prediction_records.h"

namespace jvt {

// Predicts the current macroblock from `ctx.motion`, `ctx.refList` and `ctx.weights` into `dest`.
// A partition whose reference is a null entry comes out mid-grey.
void PredictInterMb(const MbContext& ctx, const MbPlanes& dest);

// Predicts into the current picture and adds the residuals that are not null.
void ReconInterMb(const MbContext& ctx, const int16_t* luma_residual,
                  const int16_t* chroma_residual);

// The same into two buffers with rows of 16 bytes.
void ReconInterMbComp(const MbContext& ctx, const int16_t* luma_residual,
                      const int16_t* chroma_residual, uint8_t* luma, uint8_t* chroma);

// Predicts into `prediction` and writes source minus prediction.
void PredictInterMbResidual(const MbContext& ctx, const MbPlanes& source,
                            const MbPlanes& prediction, int16_t* luma_residual,
                            int16_t* chroma_residual);

// Predicts, unweighted, the luma block that lies at (offset_x, offset_y) in macroblock
// (mb_x, mb_y) into rows of 16 bytes. Width and height are 16, 8 or 4.
void PredictLumaBlock(const Frame& reference, MotionVector mv, int mb_x, int mb_y, int offset_x,
                      int offset_y, int width, int height, uint8_t* dst);

}  // namespace jvt
