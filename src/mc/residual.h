// Joins a predicted macroblock and its residual.
//
// A residual is 16 values a row with the rows back to back. The SSE2 forms need every sample row
// and every residual on a 16-byte boundary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mc/prediction_records.h"

namespace jvt {

// Adds `residual` to an even number of 16-byte rows. Each sum wraps in 16 bits and is then clipped
// to 0..255.
void AddResidualRows(uint8_t* dst, ptrdiff_t stride, int rows, const int16_t* residual);
void AddResidualRowsSSE2(uint8_t* dst, ptrdiff_t stride, int rows, const int16_t* residual);

// Writes source minus prediction: 16 luma rows and 8 chroma rows.
void ComputeResidualMb(const MbPlanes& source, const MbPlanes& prediction, int16_t* luma_residual,
                       int16_t* chroma_residual);
void ComputeResidualMbSSE2(const MbPlanes& source, const MbPlanes& prediction,
                           int16_t* luma_residual, int16_t* chroma_residual);

// Adds the residuals that are not null to the macroblock at `dest`.
void AddResidualMb(const int16_t* luma_residual, const int16_t* chroma_residual,
                   const MbPlanes& dest);

}  // namespace jvt
