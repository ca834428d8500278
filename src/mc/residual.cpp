/*
 * Subtracts and adds macroblock residuals sample by sample. Luma and chroma share the row loops,
 * since a row of interleaved Cb and Cr is as wide as a luma row. AddResidualMb picks the plain or
 * the SSE2 adder at run time, while ComputeResidualMb stays with the plain loop.
 */
#include "mc/residual.h"

#include "core/block_geometry.h"
#include "platform/processor.h"

namespace jvt {
namespace {

void SubtractRows(const uint8_t* source, ptrdiff_t source_stride, const uint8_t* prediction,
                  ptrdiff_t prediction_stride, int rows, int16_t* residual) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The bytes are promoted to int, so the difference lies in -255..255 and fits 16 bits.
      residual[y * 16 + x] = source[y * source_stride + x] - prediction[y * prediction_stride + x];
    }
  }
}

}  // namespace

void AddResidualRows(uint8_t* dst, ptrdiff_t stride, int rows, const int16_t* residual) {
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = dst + y * stride;
    for (int x = 0; x < 16; ++x) row[x] = ReconSample(row[x], residual[y * 16 + x]);
  }
}

void ComputeResidualMb(const MbPlanes& source, const MbPlanes& prediction, int16_t* luma_residual,
                       int16_t* chroma_residual) {
  SubtractRows(source.luma, source.lumaStride, prediction.luma, prediction.lumaStride, 16,
               luma_residual);
  SubtractRows(source.chroma, source.chromaStride, prediction.chroma, prediction.chromaStride, 8,
               chroma_residual);
}

void AddResidualMb(const int16_t* luma_residual, const int16_t* chroma_residual,
                   const MbPlanes& dest) {
  // The row counts passed below are even, as the SSE2 form works on pairs of rows.
  const auto add = UseSse2() ? AddResidualRowsSSE2 : AddResidualRows;
  if (luma_residual) add(dest.luma, dest.lumaStride, 16, luma_residual);
  if (chroma_residual) add(dest.chroma, dest.chromaStride, 8, chroma_residual);
}

}  // namespace jvt
