/*
 * Measures how far a reconstructed picture is from its source and prints the result as a table row
 * with running averages. MeasurePlanes sums the squared errors of each plane and turns them into
 * decibels, and ReportFramePsnr adds these to the caller's totals before PrintRow reads them. That
 * order matters: the averages include the current picture, and the counts they divide by would
 * otherwise be zero for the first one.
 */
#include "core/picture_statistics.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/diagnostics.h"
#include "platform/processor.h"

namespace jvt {
namespace {

struct PlanePsnrs {
  float Combined() const { return (4 * y + cb + cr) * 0.16666667F; }

  float y, cb, cr;
};

float Psnr(uint64_t squared_error, size_t samples) {
  constexpr double kPeakSquared = 255 * 255;
  // An exact plane has no error to divide by. Once infinity enters a running sum, that average
  // stays infinite until the caller starts fresh totals.
  if (squared_error == 0) return std::numeric_limits<float>::infinity();
  // The double peak value keeps the product in floating point. A mean squared error of 1 gives 10
  // * log10(65025), about 48.13 dB.
  return static_cast<float>(10 * std::log10(kPeakSquared * samples / squared_error));
}

PlanePsnrs MeasurePlanes(const PictureBuffer& a, const PictureBuffer& b) {
  const auto sum = UseSse2() ? SumSquaredErrorsSSE2 : SumSquaredErrors;
  const size_t samples = a.LumaBytes();
  const SquaredErrors luma = sum(a.lumaPlane, b.lumaPlane, samples);
  const SquaredErrors chroma = sum(a.chromaPlane, b.chromaPlane, a.ChromaBytes());
  // Cb and Cr each have a quarter of the luma samples: 522240 against 2088960 for 1920 x 1088.
  return {Psnr(luma.even + luma.odd, samples), Psnr(chroma.even, samples / 4),
          Psnr(chroma.odd, samples / 4)};
}

void Count(PsnrTotals::Group& group, float luma_psnr, int64_t bits) {
  ++group.count;
  group.sumY += luma_psnr;
  group.bits += bits;
}

const char* TypeLetter(SliceType type) {
  if (IsIntraSlice(type)) return "I";
  if (type == SliceType::kP) return "P";
  return type == SliceType::kB ? "B" : "";
}

void PrintHeading() {
  Diagnose("%46s|   avg for all frames |  avg for P frames |  avg for B frames |\n", "");
  Diagnose(
      "   POC    Bit/pic QP    SnrY    SnrU    SnrV  |   SnrY   SnrU   SnrV "
      "|  SnrY        Bits |  SnrY        Bits |\n");
}

void PrintGroup(const PsnrTotals::Group& group, bool shown) {
  if (shown) {
    // The PSNR is an average, but the bits are the group's running total.
    Diagnose("|  %5.2f %10" PRId64 " ", group.sumY / group.count, group.bits);
  } else {
    // Nineteen blanks take the width of the two figures above, so the next column stays aligned.
    Diagnose("|%19s", "");
  }
}

void PrintRow(const CodedPictureSummary& picture, const PlanePsnrs& psnr,
              const PsnrTotals& totals) {
  const float share = 1.0F / totals.all.count;
  Diagnose("%4d(%s)  %8" PRId64 " %2d  %8.3f %8.3f %8.3f |  %5.2f  %5.2f  %5.2f ", picture.poc,
           TypeLetter(picture.sliceType), picture.bits, picture.qp, psnr.y, psnr.cb, psnr.cr,
           totals.all.sumY * share, totals.sumU * share, totals.sumV * share);
  PrintGroup(totals.p, picture.sliceType == SliceType::kP);
  PrintGroup(totals.b, picture.sliceType == SliceType::kB);
  Diagnose("|\n");
  std::fflush(stdout);
}

}  // namespace

// Each step reads a pair of bytes, so `size` must be even.
SquaredErrors SumSquaredErrors(const uint8_t* a, const uint8_t* b, size_t size) {
  SquaredErrors errors;
  for (size_t i = 0; i < size; i += 2) {
    const int even = a[i] - b[i];
    const int odd = a[i + 1] - b[i + 1];
    errors.even += even * even;
    errors.odd += odd * odd;
  }
  return errors;
}

double ComputeFramePsnr(const PictureBuffer& reconstruction, const PictureBuffer& source) {
  return MeasurePlanes(reconstruction, source).Combined();
}

float ReportFramePsnr(const CodedPictureSummary& picture, const PictureBuffer& reconstruction,
                      const PictureBuffer& source, PsnrTotals& totals) {
  const PlanePsnrs psnr = MeasurePlanes(reconstruction, source);
  Count(totals.all, psnr.y, picture.bits);
  totals.sumU += psnr.cb;
  totals.sumV += psnr.cr;
  // Intra pictures enter only the totals for all frames.
  if (picture.sliceType == SliceType::kP) Count(totals.p, psnr.y, picture.bits);
  if (picture.sliceType == SliceType::kB) Count(totals.b, psnr.y, picture.bits);
  if (picture.poc == 0) PrintHeading();
  PrintRow(picture, psnr, totals);
  return psnr.Combined();
}

}  // namespace jvt
