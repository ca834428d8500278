/*
 * Parses a picture parameter set in bitstream order. A wrong header byte, a bad id or an unknown
 * SPS ends the parse at once, while other range errors are only noted and reported together by
 * Check() at the end.
 */
#include "decoder/headers/pps_parser.h"

#include "core/qp.h"
#include "decoder/headers/header_reader.h"
#include "platform/diagnostics.h"

namespace jvt {
namespace {

constexpr const char* kParser = "PullParamSetPPS";
constexpr int kMaxSliceGroups = 8;
// The limit for fields. A slice of a frame that does not override so large a default is refused.
constexpr int kMaxDefaultRefs = 32;

// Ue() would turn a bad id into 0, which names another set, so this refuses it instead. Comparing
// before the cast keeps huge values from becoming negative.
Result PullId(HeaderReader& in, const char* name, uint32_t max, int& id) {
  const uint32_t value = in.AnyUe();
  if (value > max) return Refuse(Result::kBadData, "%s: thiss->%s too large\n", kParser, name);
  id = static_cast<int>(value);
  return Result::kOk;
}

}  // namespace

Result PullParamSetPPS(BitReader& reader, const ParameterSetTable& sets, PicParamSet& pps) {
  pps = {};
  JVT_TRY(PullNalHeader(reader, NalUnitType::kPps, kParser, "PPS"));
  HeaderReader in(reader, kParser);
  JVT_TRY(PullId(in, "pic_parameter_set_id", kMaxPpsId, pps.pic_parameter_set_id));
  JVT_TRY(PullId(in, "seq_parameter_set_id", kMaxSpsId, pps.seq_parameter_set_id));
  if (!sets.FindSeqParamSet(pps.seq_parameter_set_id)) return Result::kBadData;

  pps.entropy_coding_mode_flag = in.Flag();
  pps.pic_order_present_flag = in.Flag();
  pps.num_slice_groups_minus1 = in.Ue("num_slice_groups_minus1", kMaxSliceGroups - 1);
  // The slice group syntax that would come next is not parsed. A count out of range, such as 9,
  // has become 0 and passes here, but Check() still refuses it.
  if (pps.num_slice_groups_minus1 > 0) return Result::kUnsupported;

  for (int& size : pps.num_ref_idx_active_minus1) {
    size = in.Ue("num_ref_idx_active_minus1", kMaxDefaultRefs - 1);
  }
  pps.weighted_pred_flag = in.Flag();
  // Two bits can also hold 3, which is out of range.
  pps.weighted_bipred_idc = in.InRange("weighted_bipred_idc", in.Bits(2), 0, 2);
  pps.pic_init_qp_minus26 = in.Se("pic_init_qp_minus26", -26, kMaxQp - 26);
  pps.pic_init_qs_minus26 = in.Se("pic_init_qs_minus26", -26, kMaxQp - 26);
  pps.chroma_qp_index_offset =
      in.Se("chroma_qp_index_offset", -kMaxChromaQpOffset, kMaxChromaQpOffset);
  pps.deblocking_filter_control_present_flag = in.Flag();
  pps.constrained_intra_pred_flag = in.Flag();
  pps.redundant_pic_cnt_present_flag = in.Flag();
  // Until this passes, `pps` may hold substituted values.
  JVT_TRY(in.Check());
  reader.SkipTrailingBits();
  return Result::kOk;
}

}  // namespace jvt
