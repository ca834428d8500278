/*
 * Fills in the sequence and picture parameter sets and the buffering-period SEI from the encoding
 * parameters. Nothing is kept between calls. The pieces depend on each other: the cropping undoes
 * the rounding of the picture size to macroblocks, and the HRD states the field width in which the
 * SEI's delay is written.
 */
#include "encoder/stream_parameters.h"

#include <algorithm>

#include "core/block_geometry.h"
#include "core/qp.h"

namespace jvt {
namespace {

// Main profile at level 3.2, unless the library front has made its decision.
void SetProfileAndLevel(const compParams& params, SeqParamSet& sps) {
  // While profile_idc is 0, the level in the parameters is ignored too. level_idc counts tenths of
  // a level.
  const bool decided = params.profile_idc != 0;
  sps.profile_idc = decided ? params.profile_idc : kMainIdc;
  sps.level_idc = decided ? params.level_idc : 32;
  sps.constraint_set0_flag = params.constraint_set0_flag;
  sps.constraint_set1_flag = params.constraint_set1_flag || !decided;
  sps.constraint_set2_flag = params.constraint_set2_flag;
  sps.constraint_set3_flag = params.constraint_set3_flag;
}

// The padding to whole macroblocks is cropped, on top of what the parameters ask for.
void SetCropping(const compParams& params, SeqParamSet& sps) {
  const int right_padding = kMbSize * params.WidthInMbs() - params.width;
  const int bottom_padding = kMbSize * params.HeightInMbs() - params.height;
  const auto asked = [&](int offset) { return params.frame_cropping_flag ? offset : 0; };
  sps.frame_cropping_flag = params.frame_cropping_flag || right_padding > 0 || bottom_padding > 0;
  sps.frame_crop_left_offset = asked(params.leftdiv2);
  // Offsets count pairs of luma samples in 4:2:0 frames. 1080 lines take 68 macroblock rows, or
  // 1088 lines, so 8 are padding and 4 is added at the bottom.
  sps.frame_crop_right_offset = asked(params.rightdiv2) + right_padding / 2;
  sps.frame_crop_top_offset = asked(params.topdiv2);
  sps.frame_crop_bottom_offset = asked(params.bottomdiv2) + bottom_padding / 2;
}

// Lengths are stored less one, so 23 stands for 24 bits. The first must match the width of
// initial_cpb_removal_delay in the SEI, or a decoder misreads what follows.
HrdParameters InitHrdParameters(const compParams& params) {
  return {.cpb_size_scale = static_cast<int>(params.cpb_size_scale),
          .cpb_size_value_minus1 = {params.cpb_size_value_minus1},
          .initial_cpb_removal_delay_length_minus1 = kInitialCpbRemovalDelayBits - 1,
          .cpb_removal_delay_length_minus1 = 23,
          .dpb_output_delay_length_minus1 = 23,
          .time_offset_length = 24};
}

// The HRD is carried inside the VUI, so one parameter switches both.
VuiParameters InitVuiParameters(const compParams& params) {
  return {.aspect_ratio_info_present_flag = true,
          .aspect_ratio_idc = static_cast<int>(params.aspect_ratio_idc),
          .video_signal_type_present_flag = true,
          .video_format = static_cast<int>(params.video_format),
          .video_full_range_flag = params.video_full_range_flag,
          .colour_description_present_flag = true,
          .colour_primaries = static_cast<int>(params.colour_primaries),
          .transfer_characteristics = static_cast<int>(params.transfer_characteristics),
          .matrix_coefficients = static_cast<int>(params.matrix_coefficients),
          .nal_hrd_parameters_present_flag = true,
          .hrd = InitHrdParameters(params)};
}

SeqParamSet InitSeqParamSet(const compParams& params) {
  SeqParamSet sps;
  SetProfileAndLevel(params, sps);
  // frame_num gets 1 + 4 = 5 bits and wraps at 32; the low part of the picture order count gets 7
  // bits and wraps at 128.
  sps.log2_max_frame_num_minus4 = 1;
  sps.log2_max_pic_order_cnt_lsb_minus4 = 3;
  sps.num_ref_frames = NumRefFrames(params);
  sps.pic_width_in_mbs_minus1 = params.WidthInMbs() - 1;
  // Map units are single macroblock rows because frame_mbs_only_flag is set.
  sps.pic_height_in_map_units_minus1 = params.HeightInMbs() - 1;
  sps.frame_mbs_only_flag = true;
  sps.direct_8x8_inference_flag = params.direct_8x8_inference_flag;
  SetCropping(params, sps);
  sps.vui_parameters_present_flag = params.writeVuiAndHrd;
  if (params.writeVuiAndHrd) sps.vui = InitVuiParameters(params);
  return sps;
}

PicParamSet InitPicParamSet(const compParams& params, bool sub_frames) {
  PicParamSet pps;
  pps.entropy_coding_mode_flag = params.entropyCodingMode;
  pps.num_ref_idx_active_minus1.fill(ActiveReferenceCount(params) - 1);
  // The QP is stored relative to 26, so 30 becomes 4.
  pps.pic_init_qp_minus26 = ClipQp(params.pq) - 26;
  pps.chroma_qp_index_offset =
      std::clamp(params.chroma_qp_index_offset, -kMaxChromaQpOffset, kMaxChromaQpOffset);
  // Without this flag a slice header cannot carry filter settings, and the decoder would filter
  // with the defaults.
  pps.deblocking_filter_control_present_flag =
      params.loopFilterParmsSentJVTLib != DeblockMode::kDefault || sub_frames;
  // A refreshed macroblock heals nothing if it is predicted from damaged inter neighbours.
  pps.constrained_intra_pred_flag = params.intraRefresh != IntraRefresh::kOff;
  return pps;
}

}  // namespace

StreamParameters MakeStreamParameters(const compParams& params, bool sub_frames) {
  return {InitSeqParamSet(params),
          InitPicParamSet(params, sub_frames),
          {.initial_cpb_removal_delay = {params.initial_cpb_removal_delay}}};
}

}  // namespace jvt
