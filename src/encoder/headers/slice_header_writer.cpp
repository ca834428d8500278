/*
 * Writes the NAL header byte and the slice header in H.264 syntax order, with the parameter sets
 * deciding which fields appear and how wide they are. PushSliceHeader first asks CanBeWritten, so
 * the helpers need no error path and may rely on what it has ruled out. The sets passed in must be
 * those the decoder will hold, or it will read the fields at other widths. No trailing bits are
 * added, because the slice data continues in the same unit.
 */
#include "encoder/headers/slice_header_writer.h"

#include "core/pred_weights.h"
#include "core/slice_type.h"
#include "encoder/headers/parameter_set_writer.h"

namespace jvt {
namespace {

// Each setting refused here would add syntax that the helpers below do not write.
bool CanBeWritten(const SliceHeader& header, const SeqParamSet& sps, const PicParamSet& pps) {
  const SliceType type = SliceTypeOf(header.slice_type);
  const bool order_count_deltas =
      sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag;
  return sps.frame_mbs_only_flag && !order_count_deltas && pps.num_slice_groups_minus1 == 0 &&
         !pps.redundant_pic_cnt_present_flag && type != SliceType::kSP && type != SliceType::kSI &&
         !header.ref_pic_list_reordering_flag[0] && !header.ref_pic_list_reordering_flag[1] &&
         !header.adaptive_ref_pic_marking_mode_flag;
}

void PushPictureIdentity(const SliceHeader& header, const SeqParamSet& sps, const PicParamSet& pps,
                         BitWriter& writer) {
  writer.WriteBits(header.frame_num, sps.log2_max_frame_num_minus4 + 4);
  if (header.IsIdr()) WriteUe(writer, header.idr_pic_id);
  // Type 1 would carry deltas here unless they are declared zero, and CanBeWritten has refused
  // that case; type 2 carries nothing.
  if (sps.pic_order_cnt_type != 0) return;
  writer.WriteBits(header.pic_order_cnt_lsb, sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
  if (pps.pic_order_present_flag) WriteSe(writer, header.delta_pic_order_cnt_bottom);
}

// Every weight is written out, default or not.
void PushPredWeightTable(const SliceHeader& header, int list_count, BitWriter& writer) {
  const PredWeightTable& table = header.pred_weight_table;
  WriteUe(writer, table.luma_log2_weight_denom);
  WriteUe(writer, table.chroma_log2_weight_denom);
  for (int list = 0; list < list_count; ++list) {
    // Without the override flag a decoder takes the count from the PPS, so the header's counts
    // must then equal the PPS defaults, or the table has the wrong length.
    for (int index = 0; index <= header.num_ref_idx_active_minus1[list]; ++index) {
      for (int component = 0; component < 3; ++component) {
        if (component < 2) writer.WriteFlag(true);  // One flag for luma, one for Cb and Cr.
        WriteSe(writer, table.weights[list][index][component].weight);
        WriteSe(writer, table.weights[list][index][component].offset);
      }
    }
  }
}

void PushReferenceLists(const SliceHeader& header, const PicParamSet& pps, BitWriter& writer) {
  const SliceType type = SliceTypeOf(header.slice_type);
  const int list_count = RefListCount(type);
  if (type == SliceType::kB) writer.WriteFlag(header.direct_spatial_mv_pred_flag);
  writer.WriteFlag(header.num_ref_idx_active_override_flag);
  for (int list = 0; header.num_ref_idx_active_override_flag && list < list_count; ++list) {
    WriteUe(writer, header.num_ref_idx_active_minus1[list]);
  }
  for (int list = 0; list < list_count; ++list) {
    // Written as 0 after the check in CanBeWritten, so no reordering commands follow and the lists
    // keep their default order.
    writer.WriteFlag(header.ref_pic_list_reordering_flag[list]);
  }
  const bool explicit_bipred =
      static_cast<BiPredWeighting>(pps.weighted_bipred_idc) == BiPredWeighting::kExplicit;
  // P slices follow a plain flag, B slices a three-way mode. In implicit mode the decoder derives
  // the weights from picture order, so a table is sent for explicit mode alone.
  if (type == SliceType::kB ? explicit_bipred : pps.weighted_pred_flag) {
    PushPredWeightTable(header, list_count, writer);
  }
}

void PushRefPicMarking(const SliceHeader& header, BitWriter& writer) {
  if (header.IsIdr()) {
    writer.WriteFlag(header.no_output_of_prior_pics_flag);
    writer.WriteFlag(header.long_term_reference_flag);
  } else {
    // Always 0 here, which selects sliding-window marking: the oldest short-term reference drops
    // out when the buffer is full.
    writer.WriteFlag(header.adaptive_ref_pic_marking_mode_flag);
  }
}

void PushDeblockingControl(const SliceHeader& header, BitWriter& writer) {
  WriteUe(writer, header.disable_deblocking_filter_idc);
  // A value of 1 turns the filter off, and the syntax then has no offsets.
  if (header.disable_deblocking_filter_idc == 1) return;
  WriteSe(writer, header.slice_alpha_c0_offset_div2);
  WriteSe(writer, header.slice_beta_offset_div2);
}

}  // namespace

Result PushSliceHeader(const SliceHeader& header, const SeqParamSet& sps, const PicParamSet& pps,
                       BitWriter& writer) {
  if (!CanBeWritten(header, sps, pps)) return Result::kUnsupported;
  const bool inter = !IsIntraSlice(SliceTypeOf(header.slice_type));
  PushNalHeader(header.nal_unit_type, header.IsReference(), writer);
  WriteUe(writer, header.first_mb_in_slice);
  WriteUe(writer, header.slice_type);
  WriteUe(writer, header.pic_parameter_set_id);
  PushPictureIdentity(header, sps, pps, writer);
  if (inter) PushReferenceLists(header, pps, writer);
  if (header.IsReference()) PushRefPicMarking(header, writer);
  if (inter && pps.entropy_coding_mode_flag) WriteUe(writer, header.cabac_init_idc);
  // Relative to the PPS: with pic_init_qp_minus26 at 4, a delta of -2 gives 26 + 4 - 2 = 28.
  WriteSe(writer, header.slice_qp_delta);
  if (pps.deblocking_filter_control_present_flag) PushDeblockingControl(header, writer);
  return Result::kOk;
}

}  // namespace jvt
