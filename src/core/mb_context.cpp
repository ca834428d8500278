/*
 * Copies the prediction settings that hold for a whole slice into the macroblock context;
 * direct_8x8_inference_flag, the reference lists and numRefActive keep what they held and are set
 * elsewhere.
 */
#include "core/mb_context.h"

#include "core/parameter_sets.h"
#include "core/slice_header.h"

namespace jvt {

void CopySlicePredParams(const PicParamSet& pps, const SliceHeader& header, MbContext& context) {
  context.sliceType = header.Type();
  context.num_ref_idx_active_minus1 = header.num_ref_idx_active_minus1;
  context.direct_spatial_mv_pred_flag = header.direct_spatial_mv_pred_flag;
  context.entropy_coding_mode_flag = pps.entropy_coding_mode_flag;
  context.constrained_intra_pred_flag = pps.constrained_intra_pred_flag;
  context.chroma_qp_index_offset = pps.chroma_qp_index_offset;
}

}  // namespace jvt
