/*
 * Subtracts and adds residuals with SSE2, one row of sixteen samples to a step. Adding goes by
 * pairs of rows, and each pass of the subtraction covers two luma rows and one chroma row, so both
 * planes end together.
 */
#include <initializer_list>

#include "core/simd_sse2.h"
#include "mc/residual.h"

namespace jvt {
namespace {

using namespace sse2;

void AddRow(uint8_t* row, const int16_t* residual) { Store(row, AddResidual(Load(row), residual)); }

void SubtractRow(const uint8_t* source, const uint8_t* prediction, int16_t* residual) {
  StoreResidual(residual, Load(source), Load(prediction));
}

}  // namespace

void AddResidualRowsSSE2(uint8_t* dst, ptrdiff_t stride, int rows, const int16_t* residual) {
  // An odd `rows` would touch one row too many: with 7, the last pass takes rows 6 and 7.
  for (int y = 0; y < rows; y += 2) {
    AddRow(dst + y * stride, residual + y * 16);
    AddRow(dst + (y + 1) * stride, residual + (y + 1) * 16);
  }
}

void ComputeResidualMbSSE2(const MbPlanes& source, const MbPlanes& prediction,
                           int16_t* luma_residual, int16_t* chroma_residual) {
  const MbPlanes s = source, p = prediction;  // vector stores could alias the originals
#pragma GCC unroll 8
  // Pass y = 3, for example, does luma rows 6 and 7 and chroma row 3.
  for (int y = 0; y < 8; ++y) {
    for (const int row : {2 * y, 2 * y + 1}) {
      SubtractRow(s.luma + row * s.lumaStride, p.luma + row * p.lumaStride,
                  luma_residual + row * 16);
    }
    SubtractRow(s.chroma + y * s.chromaStride, p.chroma + y * p.chromaStride,
                chroma_residual + y * 16);
  }
}

}  // namespace jvt
