/*
 * Turns the start of a slice NAL unit into a SliceHeader, field by field in the order of the
 * syntax. What comes next depends on earlier fields and on the PPS and SPS, so PullSliceHeader
 * first reads as far as the PPS id, looks both sets up and then calls the functions for the later
 * parts. Errors take two paths: values that steer the parsing are refused at once through a
 * Result, while the range checks of HeaderReader's Ue and Se return none and surface at
 * in.Check(). A success is therefore certain only after the last Check.
 */
#include "decoder/headers/slice_header_parser.h"

#include <span>

#include "core/qp.h"
#include "decoder/headers/header_reader.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

constexpr int kMaxIdrPicId = 65535;
constexpr int kMaxLog2WeightDenom = 7;
constexpr int kMaxFilterOffsetDiv2 = 6;

Result PullSliceNalHeader(HeaderReader& in, SliceHeader& header) {
  const NalHeader nal = UnpackNalHeader(static_cast<uint8_t>(in.Bits(8)));
  // Both fields are stored ahead of the test, so they can be read after a refusal too. IsIdr() and
  // IsReference() need them later on.
  header.nal_ref_idc = nal.nal_ref_idc;
  header.nal_unit_type = nal.nal_unit_type;
  if (nal.forbidden_zero_bit || !IsSlice(nal.nal_unit_type)) {
    return Refuse(Result::kBadData, "PullSliceHeader: wrong %s in Slice Data NAL unit\n",
                  nal.forbidden_zero_bit ? "forbidden_bit" : "nal_unit_type");
  }
  return Result::kOk;
}

Result PullSliceType(HeaderReader& in, SliceHeader& header) {
  const uint32_t slice_type = in.AnyUe();
  // H.264 gives the types 0 to 4 a second set of numbers, 5 to 9, for pictures whose slices share
  // one type. Both sets are accepted, and the value is kept as coded.
  if (slice_type >= 2 * kSliceTypeCount) {
    return Refuse(Result::kBadData,
                  "PullSliceHeader should:  thiss->slice_type >= 0 && thiss->slice_type <= 4 \n");
  }
  header.slice_type = static_cast<int>(slice_type);
  if (header.IsIdr() && !IsIntraSlice(header.Type())) {
    return Refuse(Result::kBadData, "PullSliceHeader: inter slice in an IDR picture\n");
  }
  return Result::kOk;
}

void PullPictureNumbers(HeaderReader& in, const SeqParamSet& sps, const PicParamSet& pps,
                        SliceHeader& header) {
  // The SPS sets the width: log2_max_frame_num_minus4 = 0 gives 4 bits, so frame_num runs from 0
  // to 15. No field_pic_flag follows, as PullParamSetSPS returns kUnsupported for field coding.
  header.frame_num = in.Bits(sps.log2_max_frame_num_minus4 + 4);
  if (header.IsIdr()) header.idr_pic_id = in.Ue("idr_pic_id", kMaxIdrPicId);
  // Type 0 codes the low bits of the count, type 1 codes differences from the SPS's cycle unless
  // that SPS declares them zero, and type 2 codes nothing here. Fields that are not coded keep the
  // values of the cleared header.
  if (sps.pic_order_cnt_type == 0) {
    header.pic_order_cnt_lsb = in.Bits(sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
    if (pps.pic_order_present_flag) {
      header.delta_pic_order_cnt_bottom = in.Se("delta_pic_order_cnt_bottom");
    }
  } else if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
    header.delta_pic_order_cnt[0] = in.Se("delta_pic_order_cnt");
    if (pps.pic_order_present_flag) header.delta_pic_order_cnt[1] = in.Se("delta_pic_order_cnt");
  }
}

Result PullListSizes(HeaderReader& in, const PicParamSet& pps, SliceHeader& header) {
  header.num_ref_idx_active_override_flag = in.Flag();
  if (!header.num_ref_idx_active_override_flag) {
    // The PPS's sizes are the defaults. They pass through the same test below as coded ones, so
    // the loops over references can rely on the limit in either case.
    header.num_ref_idx_active_minus1 = pps.num_ref_idx_active_minus1;
  }
  for (int list = 0; list < RefListCount(header.Type()); ++list) {
    int& size_minus1 = header.num_ref_idx_active_minus1[list];
    // As the value is unsigned, one comparison also refuses a negative size. The limit is on size
    // minus 1, so kMaxRefs - 1 is the largest value that passes.
    const uint32_t value = header.num_ref_idx_active_override_flag ? in.AnyUe() : size_minus1;
    if (value >= kMaxRefs) return Refuse(Result::kBadData, "bad num refs\n");
    size_minus1 = static_cast<int>(value);
  }
  return Result::kOk;
}

// H.264 7.3.3.1.
Result PullReorderingCommands(HeaderReader& in, const SeqParamSet& sps,
                              ReorderingCommands& commands) {
  // The list has no coded length. It ends at kEnd, and a list that lacks it is stopped by an
  // unknown command or by Append once `commands` is full.
  for (;;) {
    ReorderingCommand command = {static_cast<Reordering>(in.AnyUe())};
    switch (command.reordering_of_pic_nums_idc) {
      case Reordering::kSubtract:
      case Reordering::kAdd:
        // A difference is less than or equal to MaxFrameNum, as picture numbers wrap there. With 4
        // bits of frame_num the largest coded value is 15, for a difference of 16.
        command.abs_diff_pic_num_minus1 = in.Ue("abs_diff_pic_num_minus1", sps.MaxFrameNum() - 1);
        break;
      case Reordering::kLongTerm:
        command.long_term_pic_num = in.Ue("long_term_pic_num", kMaxNumRefFrames - 1);
        break;
      case Reordering::kEnd:
        return Result::kOk;
      default:
        return Refuse(Result::kBadData, "Invalid reordering_of_pic_nums_idc command\n");
    }
    if (!commands.Append(command)) {
      return Refuse(Result::kBadData, "bad list length in reordering\n");
    }
  }
}

// One flag, and if it is set a weight and an offset for each component.
void PullWeights(HeaderReader& in, int log2_denom, std::span<PredWeight> components) {
  const bool coded = in.Flag();
  for (PredWeight& entry : components) {
    // Without coded values the weight is 1 in units of the denominator: log2_denom 5 gives 32, and
    // 32 / 32 leaves the prediction unchanged. For log2_denom 7 it is 128, one more than a coded
    // weight may be, which is why int8_t would not do.
    entry.weight = static_cast<int16_t>(coded ? in.Se("weight", -128, 127) : 1 << log2_denom);
    entry.offset = static_cast<int16_t>(coded ? in.Se("offset", -128, 127) : 0);
  }
}

// H.264 7.3.3.2.
void PullPredWeightTable(HeaderReader& in, SliceHeader& header) {
  PredWeightTable& table = header.pred_weight_table;
  table.luma_log2_weight_denom = in.Ue("luma_log2_weight_denom", kMaxLog2WeightDenom);
  table.chroma_log2_weight_denom = in.Ue("chroma_log2_weight_denom", kMaxLog2WeightDenom);
  for (int list = 0; list < RefListCount(header.Type()); ++list) {
    // PullListSizes must have run before this, as the table has an entry for each active reference
    // and the sizes are not coded again.
    for (int ref = 0; ref <= header.num_ref_idx_active_minus1[list]; ++ref) {
      const std::span<PredWeight> components = table.weights[list][ref];
      // Luma is the first component and the two chroma components are the last. Luma and chroma
      // have a flag each, so one can be coded while the other gets the default weight.
      PullWeights(in, table.luma_log2_weight_denom, components.first(1));
      PullWeights(in, table.chroma_log2_weight_denom, components.last(2));
    }
  }
}

Result PullInterPrediction(HeaderReader& in, const SeqParamSet& sps, const PicParamSet& pps,
                           SliceHeader& header) {
  const bool b_slice = header.Type() == SliceType::kB;
  if (b_slice) header.direct_spatial_mv_pred_flag = in.Flag();
  // The list sizes stand in the bitstream between the direct mode flag and the reordering
  // commands, and they must be known before the weights are read.
  JVT_TRY(PullListSizes(in, pps, header));
  for (int list = 0; list < RefListCount(header.Type()); ++list) {
    header.ref_pic_list_reordering_flag[list] = in.Flag();
    if (header.ref_pic_list_reordering_flag[list]) {
      JVT_TRY(PullReorderingCommands(in, sps, header.reordering[list]));
    }
  }
  // For B slices weighted_bipred_idc has three values, and only 1 puts a table in the header: 0
  // means no weighting, and with 2 the weights are derived from picture order counts.
  if (b_slice ? pps.weighted_bipred_idc == 1 : pps.weighted_pred_flag) {
    PullPredWeightTable(in, header);
  }
  return Result::kOk;
}

MarkingCommand PullMarkingOperands(HeaderReader& in, const SeqParamSet& sps, Mmco operation) {
  MarkingCommand command = {operation};
  // The tests are separate because kShortToLong has two operands, first the picture number
  // difference and then the long-term index. An operation that matches none of them has no
  // operand, and its command holds just the operation.
  if (operation == Mmco::kUnmarkShortTerm || operation == Mmco::kShortToLong) {
    command.difference_of_pic_nums_minus1 =
        in.Ue("difference_of_pic_nums_minus1", sps.MaxFrameNum() - 1);
  }
  if (operation == Mmco::kUnmarkLongTerm) {
    command.long_term_pic_num = in.Ue("long_term_pic_num", kMaxNumRefFrames - 1);
  }
  if (operation == Mmco::kShortToLong || operation == Mmco::kCurrentToLong) {
    command.long_term_frame_idx = in.Ue("long_term_frame_idx", kMaxNumRefFrames - 1);
  }
  if (operation == Mmco::kMaxLongTermIdx) {
    // The value is an index plus 1, so 0 says that no long-term index is allowed, and the upper
    // limit is one higher than for the indices above.
    command.max_long_term_frame_idx_plus1 =
        in.Ue("max_long_term_frame_idx_plus1", kMaxNumRefFrames);
  }
  return command;
}

// H.264 7.3.3.3.
Result PullRefPicMarking(HeaderReader& in, const SeqParamSet& sps, SliceHeader& header) {
  // An IDR picture drops the earlier references anyway, so it has two flags in place of a command
  // list.
  if (header.IsIdr()) {
    header.no_output_of_prior_pics_flag = in.Flag();
    header.long_term_reference_flag = in.Flag();
    return Result::kOk;
  }
  header.adaptive_ref_pic_marking_mode_flag = in.Flag();
  // The flag does not change in the loop; the ways out are kEnd, an unknown operation and a full
  // list. With a clear flag the list stays empty, which in H.264 means sliding window marking.
  while (header.adaptive_ref_pic_marking_mode_flag) {
    const auto operation = static_cast<Mmco>(in.AnyUe());
    if (operation == Mmco::kEnd) break;
    if (operation > Mmco::kCurrentToLong) return Refuse(Result::kBadData, "unknown MMCO received");
    if (!header.marking.Append(PullMarkingOperands(in, sps, operation))) {
      return Refuse(Result::kBadData, "too many MMCOs received");
    }
  }
  return Result::kOk;
}

void PullDeblocking(HeaderReader& in, SliceHeader& header) {
  header.disable_deblocking_filter_idc = in.Ue("disable_deblocking_filter_idc", 2);
  // With 1 the filter is off and no offsets are coded. For 0 and 2 they follow, in halves: 6
  // stands for an offset of 12.
  if (header.disable_deblocking_filter_idc == 1) return;
  header.slice_alpha_c0_offset_div2 =
      in.Se("slice_alpha_c0_offset_div2", -kMaxFilterOffsetDiv2, kMaxFilterOffsetDiv2);
  header.slice_beta_offset_div2 =
      in.Se("slice_beta_offset_div2", -kMaxFilterOffsetDiv2, kMaxFilterOffsetDiv2);
}

}  // namespace

Result PullSliceHeader(BitReader& reader, const ParameterSetTable& sets, SliceHeader& header) {
  header = {};
  HeaderReader in(reader, "PullSliceHeader");
  JVT_TRY(PullSliceNalHeader(in, header));
  // The picture size is not known before the PPS id has led to an SPS, so the limit here merely
  // keeps the value within an int. InRange applies the real one below.
  header.first_mb_in_slice = in.Ue("first_mb_in_slice", INT32_MAX);
  JVT_TRY(PullSliceType(in, header));
  header.pic_parameter_set_id = in.Ue("pic_parameter_set_id", kMaxPpsId);
  // Needed before the lookup, so that an id out of range or a header that has already ended is not
  // taken for a missing parameter set.
  JVT_TRY(in.Check());
  const ParameterSetTable::ActiveSets active = sets.FindActiveSets(header.pic_parameter_set_id);
  // A null `pps` has to stand for a missing SPS as well, since active.sps is dereferenced next
  // without a test of its own.
  if (!active.pps) return Result::kBadData;
  const SeqParamSet& sps = *active.sps;
  const PicParamSet& pps = *active.pps;
  in.InRange("first_mb_in_slice", header.first_mb_in_slice, 0, sps.PicSizeInMbs() - 1);

  PullPictureNumbers(in, sps, pps, header);
  const SliceType type = header.Type();
  // redundant_pic_cnt would come next in the bitstream, so parsing has to stop here rather than
  // after the later fields.
  if (pps.redundant_pic_cnt_present_flag || type == SliceType::kSP || type == SliceType::kSI) {
    return Result::kUnsupported;
  }
  if (type != SliceType::kI) JVT_TRY(PullInterPrediction(in, sps, pps, header));
  if (header.IsReference()) JVT_TRY(PullRefPicMarking(in, sps, header));
  if (pps.entropy_coding_mode_flag && type != SliceType::kI) {
    header.cabac_init_idc = in.Ue("cabac_init_idc", 2);
  }
  // The limits move with the PPS so that the sum stays in 0 to 51: for pic_init_qp_minus26 = 4 the
  // base is 30 and the delta may be -30 to 21.
  const int pic_qp = 26 + pps.pic_init_qp_minus26;
  header.slice_qp_delta = in.Se("slice_qp_delta", -pic_qp, kMaxQp - pic_qp);
  if (pps.deblocking_filter_control_present_flag) PullDeblocking(in, header);
  return in.Check();
}

}  // namespace jvt
