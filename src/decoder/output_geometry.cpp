/*
 * Works out the coded size, the visible window and the colour description of the output from an
 * SPS, leaving a default wherever the stream gives no value.
 */
#include "decoder/output_geometry.h"

namespace jvt {

OutputGeometry GetOutputGeometry(const SeqParamSet& sps) {
  constexpr int kCropUnit = 2;  // Of 4:2:0 frames (H.264 7.4.2.1).
  const int width = 16 * sps.PicWidthInMbs();
  const int height = 16 * sps.PicHeightInMbs();
  OutputGeometry geometry;
  // The offsets count units of two luma samples inwards from each edge. With 68 macroblock rows
  // the height is 1088, and a bottom offset of 4 puts cropBottom at 1088 - 2 * 4 = 1080.
  geometry.window = {.width = width,
                     .height = height,
                     .cropLeft = kCropUnit * sps.frame_crop_left_offset,
                     .cropRight = width - kCropUnit * sps.frame_crop_right_offset,
                     .cropTop = kCropUnit * sps.frame_crop_top_offset,
                     .cropBottom = height - kCropUnit * sps.frame_crop_bottom_offset};

  const VuiParameters& vui = sps.vui;
  geometry.aspect_ratio_idc = vui.aspect_ratio_idc;
  if (vui.video_signal_type_present_flag) {
    geometry.video_format = vui.video_format;
    geometry.video_full_range_flag = vui.video_full_range_flag;
  }
  if (vui.colour_description_present_flag) {
    geometry.colour_description_present_flag = true;
    geometry.colour_primaries = vui.colour_primaries;
    geometry.transfer_characteristics = vui.transfer_characteristics;
    geometry.matrix_coefficients = vui.matrix_coefficients;
  }
  return geometry;
}

}  // namespace jvt
