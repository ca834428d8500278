// The quality figures of encoded pictures, and the table that shows them.
//
// The encoder codes in place, so it saves the source with CopyPictureBuffer and compares the
// reconstruction with that copy. All pictures of a call have the same size, and the padding to
// whole macroblocks counts as samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/picture_buffer.h"
#include "core/slice_type.h"

namespace jvt {

// (4 Y + Cb + Cr) / 6 of the planes' PSNR, in dB; infinite if a plane is reproduced exactly.
[[nodiscard]] double ComputeFramePsnr(const PictureBuffer& reconstruction,
                                      const PictureBuffer& source);

// Running sums over the pictures reported so far. A fresh record starts a new sequence.
struct PsnrTotals {
  struct Group {
    int count = 0;
    float sumY = 0;
    int64_t bits = 0;
  };
  Group all, p, b;
  float sumU = 0;
  float sumV = 0;
};

struct CodedPictureSummary {
  int poc;
  SliceType sliceType;
  int64_t bits;
  int qp;
};

// Counts the picture in `totals`, prints its row of the table on standard output (after the
// heading, if its order count is 0) and returns the PSNR that ComputeFramePsnr gives.
float ReportFramePsnr(const CodedPictureSummary& picture, const PictureBuffer& reconstruction,
                      const PictureBuffer& source, PsnrTotals& totals);

// Squared differences of the even and of the odd bytes: in the chroma plane, of Cb and of Cr.
struct SquaredErrors {
  uint64_t even = 0;
  uint64_t odd = 0;
};

// Over `size` bytes. For SSE2, `size` and both addresses are multiples of 16.
SquaredErrors SumSquaredErrors(const uint8_t* a, const uint8_t* b, size_t size);
SquaredErrors SumSquaredErrorsSSE2(const uint8_t* a, const uint8_t* b, size_t size);

}  // namespace jvt
