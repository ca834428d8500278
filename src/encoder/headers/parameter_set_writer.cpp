/*
 * Serialises parameter sets and the buffering-period message into a BitWriter, field by field. The
 * order of the calls is the H.264 syntax order, and a decoder finds each field only by what came
 * before it, so no line can move. Each public writer starts with the NAL header, hands groups of
 * fields to the helpers and ends with trailing bits. Helpers that can meet an unsupported setting
 * return a Result, which goes up through JVT_TRY. Interlaced coding and slice groups are refused
 * before the first bit, but VUI and HRD settings only after earlier fields are out, so a caller
 * must discard the output on failure.
 */
#include "encoder/headers/parameter_set_writer.h"

namespace jvt {
namespace {

constexpr int kBufferingPeriodPayloadType = 0;

// Accepts a single buffer, which is why entry 0 of each rate and size array is all that is
// written.
Result PushHrdParameters(const HrdParameters& hrd, BitWriter& writer) {
  if (hrd.cpb_cnt_minus1 > 0) return Result::kUnsupported;
  WriteUe(writer, hrd.cpb_cnt_minus1);
  writer.WriteBits(hrd.bit_rate_scale, 4);
  writer.WriteBits(hrd.cpb_size_scale, 4);
  WriteUe(writer, hrd.bit_rate_value_minus1[0]);
  WriteUe(writer, hrd.cpb_size_value_minus1[0]);
  writer.WriteFlag(hrd.cbr_flag[0]);
  // These fields hold a width less one, and other messages depend on them: 23 here makes both
  // delays in the buffering-period payload 24 bits wide.
  writer.WriteBits(hrd.initial_cpb_removal_delay_length_minus1, 5);
  writer.WriteBits(hrd.cpb_removal_delay_length_minus1, 5);
  writer.WriteBits(hrd.dpb_output_delay_length_minus1, 5);
  writer.WriteBits(hrd.time_offset_length, 5);
  return Result::kOk;
}

void PushAspectRatio(const VuiParameters& vui, BitWriter& writer) {
  writer.WriteFlag(vui.aspect_ratio_info_present_flag);
  if (!vui.aspect_ratio_info_present_flag) return;
  writer.WriteBits(vui.aspect_ratio_idc, 8);
  // Other values stand for a ratio from the standard's table, so a width and height after them
  // would be misread as the next fields.
  if (vui.aspect_ratio_idc != kExtendedSar) return;
  writer.WriteBits(vui.sar_width, 16);
  writer.WriteBits(vui.sar_height, 16);
}

void PushVideoSignalType(const VuiParameters& vui, BitWriter& writer) {
  writer.WriteFlag(vui.video_signal_type_present_flag);
  if (!vui.video_signal_type_present_flag) return;
  writer.WriteBits(vui.video_format, 3);
  writer.WriteFlag(vui.video_full_range_flag);
  writer.WriteFlag(vui.colour_description_present_flag);
  if (!vui.colour_description_present_flag) return;
  writer.WriteBits(vui.colour_primaries, 8);
  writer.WriteBits(vui.transfer_characteristics, 8);
  writer.WriteBits(vui.matrix_coefficients, 8);
}

Result PushVuiParameters(const VuiParameters& vui, BitWriter& writer) {
  // These groups have no writer here. Refusing them first means that their flags below go out as
  // 0, which the syntax still requires.
  if (vui.overscan_info_present_flag || vui.chroma_loc_info_present_flag ||
      vui.timing_info_present_flag || vui.vcl_hrd_parameters_present_flag ||
      vui.bitstream_restriction_flag) {
    return Result::kUnsupported;
  }
  PushAspectRatio(vui, writer);
  writer.WriteFlag(vui.overscan_info_present_flag);
  PushVideoSignalType(vui, writer);
  writer.WriteFlag(vui.chroma_loc_info_present_flag);
  writer.WriteFlag(vui.timing_info_present_flag);
  writer.WriteFlag(vui.nal_hrd_parameters_present_flag);
  if (vui.nal_hrd_parameters_present_flag) JVT_TRY(PushHrdParameters(vui.hrd, writer));
  writer.WriteFlag(vui.vcl_hrd_parameters_present_flag);
  // The syntax has this flag if either HRD is present. The VCL one was refused above, so the NAL
  // flag alone decides.
  if (vui.nal_hrd_parameters_present_flag) writer.WriteFlag(vui.low_delay_hrd_flag);
  writer.WriteFlag(vui.pic_struct_present_flag);
  writer.WriteFlag(vui.bitstream_restriction_flag);
  return Result::kOk;
}

void PushProfileAndLevel(const SeqParamSet& sps, BitWriter& writer) {
  writer.WriteBits(sps.profile_idc, 8);
  // Four flags and the four zero bits below fill one byte, which keeps profile, constraints and
  // level three whole bytes.
  for (const bool flag : {sps.constraint_set0_flag, sps.constraint_set1_flag,
                          sps.constraint_set2_flag, sps.constraint_set3_flag}) {
    writer.WriteFlag(flag);
  }
  writer.WriteBits(0, 4);  // reserved_zero_4bits
  writer.WriteBits(sps.level_idc, 8);
}

// Type 0 adds the width of the order-count field in slice headers, type 1 a cycle of expected
// deltas, and type 2 nothing, as its order follows from frame_num.
void PushPicOrderCntType(const SeqParamSet& sps, BitWriter& writer) {
  WriteUe(writer, sps.pic_order_cnt_type);
  if (sps.pic_order_cnt_type == 0) WriteUe(writer, sps.log2_max_pic_order_cnt_lsb_minus4);
  if (sps.pic_order_cnt_type != 1) return;
  writer.WriteFlag(sps.delta_pic_order_always_zero_flag);
  WriteSe(writer, sps.offset_for_non_ref_pic);
  WriteSe(writer, sps.offset_for_top_to_bottom_field);
  WriteUe(writer, sps.num_ref_frames_in_pic_order_cnt_cycle);
  for (int i = 0; i < sps.num_ref_frames_in_pic_order_cnt_cycle; ++i) {
    WriteSe(writer, sps.offset_for_ref_frame[i]);
  }
}

void PushFrameCropping(const SeqParamSet& sps, BitWriter& writer) {
  writer.WriteFlag(sps.frame_cropping_flag);
  if (!sps.frame_cropping_flag) return;
  // In 4:2:0 frames a unit is two luma samples: 1080 lines coded as 68 macroblock rows (1088
  // lines) need a bottom offset of 4.
  for (const int offset : {sps.frame_crop_left_offset, sps.frame_crop_right_offset,
                           sps.frame_crop_top_offset, sps.frame_crop_bottom_offset}) {
    WriteUe(writer, offset);
  }
}

// Runs twice for each message, first to count and then to write, so its output must depend on
// nothing but the arguments and the bit alignment at its start.
void PushBufferingPeriodPayload(const SeiBufferingPeriod& sei, const HrdParameters& hrd,
                                BitWriter& writer) {
  const int delay_bits = hrd.initial_cpb_removal_delay_length_minus1 + 1;
  WriteUe(writer, sei.seq_parameter_set_id);
  writer.WriteBits(sei.initial_cpb_removal_delay[0], delay_bits);
  writer.WriteBits(sei.initial_cpb_removal_delay_offset[0], delay_bits);
  // A payload must fill whole bytes. With id 0 and 24-bit delays it has 1 + 24 + 24 = 49 bits,
  // padded to 56, hence a size of 7.
  if (writer.BitsWritten() % 8 != 0) WriteTrailingBits(writer);
}

}  // namespace

void PushNalHeader(NalUnitType type, bool is_reference, BitWriter& writer) {
  // As three bits the flag gives 000 or 001, so the top bit stays 0. An SPS (type 7) gets the byte
  // 0x27.
  writer.WriteBits(is_reference, 3);  // forbidden_zero_bit and nal_ref_idc
  writer.WriteBits(static_cast<uint32_t>(type), 5);
}

Result PushParamSetSPS(const SeqParamSet& sps, BitWriter& writer) {
  if (!sps.frame_mbs_only_flag) return Result::kUnsupported;
  PushNalHeader(NalUnitType::kSps, true, writer);
  PushProfileAndLevel(sps, writer);
  WriteUe(writer, sps.seq_parameter_set_id);
  WriteUe(writer, sps.log2_max_frame_num_minus4);
  PushPicOrderCntType(sps, writer);
  WriteUe(writer, sps.num_ref_frames);
  writer.WriteFlag(sps.gaps_in_frame_num_value_allowed_flag);
  WriteUe(writer, sps.pic_width_in_mbs_minus1);
  WriteUe(writer, sps.pic_height_in_map_units_minus1);
  // Always 1 after the check above. A 0 would call for mb_adaptive_frame_field_flag next, and the
  // height would count pairs of rows.
  writer.WriteFlag(sps.frame_mbs_only_flag);
  writer.WriteFlag(sps.direct_8x8_inference_flag);
  PushFrameCropping(sps, writer);
  writer.WriteFlag(sps.vui_parameters_present_flag);
  if (sps.vui_parameters_present_flag) JVT_TRY(PushVuiParameters(sps.vui, writer));
  WriteTrailingBits(writer);
  return Result::kOk;
}

Result PushParamSetPPS(const PicParamSet& pps, BitWriter& writer) {
  // More than one slice group would need a map description right after the count, which is not
  // written here.
  if (pps.num_slice_groups_minus1 > 0) return Result::kUnsupported;
  PushNalHeader(NalUnitType::kPps, true, writer);
  WriteUe(writer, pps.pic_parameter_set_id);
  WriteUe(writer, pps.seq_parameter_set_id);
  writer.WriteFlag(pps.entropy_coding_mode_flag);
  writer.WriteFlag(pps.pic_order_present_flag);
  WriteUe(writer, pps.num_slice_groups_minus1);
  // The default list sizes, which hold for slices that do not set
  // num_ref_idx_active_override_flag.
  for (const int size_minus1 : pps.num_ref_idx_active_minus1) WriteUe(writer, size_minus1);
  writer.WriteFlag(pps.weighted_pred_flag);
  writer.WriteBits(pps.weighted_bipred_idc, 2);
  // Relative to 26, so a QP of 30 is stored as 4; slice_qp_delta is then added to that.
  WriteSe(writer, pps.pic_init_qp_minus26);
  WriteSe(writer, pps.pic_init_qs_minus26);
  WriteSe(writer, pps.chroma_qp_index_offset);
  writer.WriteFlag(pps.deblocking_filter_control_present_flag);
  writer.WriteFlag(pps.constrained_intra_pred_flag);
  writer.WriteFlag(pps.redundant_pic_cnt_present_flag);
  WriteTrailingBits(writer);
  return Result::kOk;
}

void Push_SEI_BufferingPeriod(const SeiBufferingPeriod& sei, const HrdParameters& hrd,
                              BitWriter& writer) {
  BitWriter counter;  // The payload's size comes before it.
  PushBufferingPeriodPayload(sei, hrd, counter);

  PushNalHeader(NalUnitType::kSei, false, writer);
  writer.WriteBits(kBufferingPeriodPayloadType, 8);
  // One byte is enough: the largest id, 31, takes 11 bits and the delays at most 32 each, so the
  // payload stays within 10 bytes. From 255 on the syntax would need extension bytes.
  writer.WriteBits(counter.BitsWritten() / 8, 8);
  PushBufferingPeriodPayload(sei, hrd, writer);
  WriteTrailingBits(writer);
}

}  // namespace jvt
