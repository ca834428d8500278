// The sequence and picture parameter sets, as the decoder parses and the encoder writes them.
// An element that the syntax does not reach is zero.
#pragma once

#include <array>
#include <cstdint>

namespace jvt {

// profile_idc.
inline constexpr int kBaselineIdc = 66;
inline constexpr int kMainIdc = 77;
inline constexpr int kExtendedIdc = 88;

inline constexpr int kMaxSpsId = 31;
inline constexpr int kMaxPpsId = 255;
inline constexpr int kMaxNumRefFrames = 16;
inline constexpr int kMaxPocCycleLength = 255;
inline constexpr int kMaxCpbCount = 32;
inline constexpr int kExtendedSar = 255;  // The aspect_ratio_idc that sar_width follows.

// H.264 E.1.2.
struct HrdParameters {
  int cpb_cnt_minus1 = 0;
  int bit_rate_scale = 0;
  int cpb_size_scale = 0;
  std::array<uint32_t, kMaxCpbCount> bit_rate_value_minus1{};
  std::array<uint32_t, kMaxCpbCount> cpb_size_value_minus1{};
  std::array<bool, kMaxCpbCount> cbr_flag{};
  int initial_cpb_removal_delay_length_minus1 = 0;
  int cpb_removal_delay_length_minus1 = 0;
  int dpb_output_delay_length_minus1 = 0;
  int time_offset_length = 0;
};

// H.264 E.1.1.
struct VuiParameters {
  bool aspect_ratio_info_present_flag = false;
  int aspect_ratio_idc = 0;
  int sar_width = 0;
  int sar_height = 0;
  bool overscan_info_present_flag = false;
  bool overscan_appropriate_flag = false;
  bool video_signal_type_present_flag = false;
  int video_format = 0;
  bool video_full_range_flag = false;
  bool colour_description_present_flag = false;
  int colour_primaries = 0;
  int transfer_characteristics = 0;
  int matrix_coefficients = 0;
  bool chroma_loc_info_present_flag = false;
  uint32_t chroma_sample_loc_type_top_field = 0;
  uint32_t chroma_sample_loc_type_bottom_field = 0;
  bool timing_info_present_flag = false;
  uint32_t num_units_in_tick = 0;
  uint32_t time_scale = 0;
  bool fixed_frame_rate_flag = false;
  bool nal_hrd_parameters_present_flag = false;
  bool vcl_hrd_parameters_present_flag = false;
  bool low_delay_hrd_flag = false;
  bool pic_struct_present_flag = false;
  bool bitstream_restriction_flag = false;
  bool motion_vectors_over_pic_boundaries_flag = false;
  uint32_t max_bytes_per_pic_denom = 0;
  uint32_t max_bits_per_mb_denom = 0;
  uint32_t log2_max_mv_length_horizontal = 0;
  uint32_t log2_max_mv_length_vertical = 0;
  uint32_t num_reorder_frames = 0;
  uint32_t max_dec_frame_buffering = 0;
  HrdParameters hrd;  // Of a stream with both kinds, the VCL parameters.
};

// "Unspecified" in Tables E-2 to E-5.
inline constexpr int kUnspecifiedVideoFormat = 5;
inline constexpr int kUnspecifiedColour = 2;

// H.264 7.3.2.1, without the extensions of the High profiles.
struct SeqParamSet {
  int profile_idc = 0;
  int level_idc = 0;
  bool constraint_set0_flag = false;
  bool constraint_set1_flag = false;
  bool constraint_set2_flag = false;
  bool constraint_set3_flag = false;
  int seq_parameter_set_id = 0;
  int log2_max_frame_num_minus4 = 0;
  int pic_order_cnt_type = 0;
  int log2_max_pic_order_cnt_lsb_minus4 = 0;
  bool delta_pic_order_always_zero_flag = false;
  int offset_for_non_ref_pic = 0;
  int offset_for_top_to_bottom_field = 0;
  int num_ref_frames_in_pic_order_cnt_cycle = 0;
  std::array<int, kMaxPocCycleLength> offset_for_ref_frame{};
  int num_ref_frames = 0;
  bool gaps_in_frame_num_value_allowed_flag = false;
  int pic_width_in_mbs_minus1 = 0;
  int pic_height_in_map_units_minus1 = 0;
  bool frame_mbs_only_flag = false;  // Set in every SPS that is accepted or written.
  bool direct_8x8_inference_flag = false;
  bool frame_cropping_flag = false;
  int frame_crop_left_offset = 0;  // All four in pairs of luma samples.
  int frame_crop_right_offset = 0;
  int frame_crop_top_offset = 0;
  int frame_crop_bottom_offset = 0;
  bool vui_parameters_present_flag = false;
  VuiParameters vui;

  constexpr int MaxFrameNum() const { return 1 << (log2_max_frame_num_minus4 + 4); }
  constexpr int MaxPicOrderCntLsb() const { return 1 << (log2_max_pic_order_cnt_lsb_minus4 + 4); }
  constexpr int PicWidthInMbs() const { return pic_width_in_mbs_minus1 + 1; }
  constexpr int PicHeightInMbs() const { return pic_height_in_map_units_minus1 + 1; }
  constexpr int PicSizeInMbs() const { return PicWidthInMbs() * PicHeightInMbs(); }
};

// H.264 7.3.2.2, with one slice group.
struct PicParamSet {
  int pic_parameter_set_id = 0;
  int seq_parameter_set_id = 0;
  bool entropy_coding_mode_flag = false;
  bool pic_order_present_flag = false;
  int num_slice_groups_minus1 = 0;                 // 0 in every PPS that is accepted or written.
  std::array<int, 2> num_ref_idx_active_minus1{};  // By list; the slices' default, 0 to 31.
  bool weighted_pred_flag = false;
  int weighted_bipred_idc = 0;
  int pic_init_qp_minus26 = 0;
  int pic_init_qs_minus26 = 0;
  int chroma_qp_index_offset = 0;
  bool deblocking_filter_control_present_flag = false;
  bool constrained_intra_pred_flag = false;
  bool redundant_pic_cnt_present_flag = false;
};

// The payload of a buffering period SEI message (H.264 D.1.1), by SchedSelIdx.
struct SeiBufferingPeriod {
  int seq_parameter_set_id = 0;
  std::array<uint32_t, kMaxCpbCount> initial_cpb_removal_delay{};
  std::array<uint32_t, kMaxCpbCount> initial_cpb_removal_delay_offset{};
};

}  // namespace jvt
