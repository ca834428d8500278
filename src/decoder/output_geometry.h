// What an SPS says about the pictures that come out of the decoder.
#pragma once

#include "core/parameter_sets.h"

namespace jvt {

// In luma samples.
struct PictureWindow {
  int width = 0;  // Whole macroblocks.
  int height = 0;
  int cropLeft = 0;  // The part to show; right and bottom are exclusive.
  int cropRight = 0;
  int cropTop = 0;
  int cropBottom = 0;

  constexpr int CroppedWidth() const { return cropRight - cropLeft; }
  constexpr int CroppedHeight() const { return cropBottom - cropTop; }
  friend constexpr bool operator==(const PictureWindow&, const PictureWindow&) = default;
};

struct OutputGeometry {
  PictureWindow window;
  int video_format = kUnspecifiedVideoFormat;
  bool video_full_range_flag = false;
  bool colour_description_present_flag = false;
  int colour_primaries = kUnspecifiedColour;
  int transfer_characteristics = kUnspecifiedColour;
  int matrix_coefficients = kUnspecifiedColour;
  int aspect_ratio_idc = 0;
};

OutputGeometry GetOutputGeometry(const SeqParamSet& sps);

}  // namespace jvt
