/*
 * Prepares the weight tables that prediction reads while a slice is decoded.
 * SetupWeightedPrediction settles from the slice type and the PPS whether weights apply, and
 * whether they are explicit, from the slice header, or implicit, from picture distances. The
 * weights of single references are filled first, then, for bi-prediction, those of each pair.
 */
#include "decoder/slice_weights.h"

#include "core/direct_prediction.h"

namespace jvt {
namespace {

constexpr int kComponents = 3;
constexpr int kImplicitLog2Denom = 5;
// 64, so the two implicit weights of a pair add up to 64, and equal ones are 32 each.
constexpr int kImplicitWeightSum = 2 << kImplicitLog2Denom;

// The weight of the list-1 picture: the nearer in display order, the larger (H.264 8.4.2.3.1).
int ImplicitWeight(const PixInfo& current, const PixInfo& pic0, const PixInfo& pic1) {
  constexpr int kEqual = kImplicitWeightSum / 2;
  const std::optional<int> scale = DistScaleFactor(current, pic0, pic1);
  // Without a usable distance, or with a long-term picture, the two predictions are averaged
  // evenly.
  if (!scale || pic1.isLongTerm) return kEqual;
  // With order counts of 0 for pic0, 2 for the current picture and 8 for pic1, the scale is 64 and
  // the weight 16. The nearer pic0 then gets 64 - 16 = 48.
  const int weight = *scale >> 2;
  // Within these bounds the other weight, 64 less this one, also lies from -64 to 128.
  return weight < -64 || weight > 128 ? kEqual : weight;
}

void FillListWeights(const PredWeightTable& table, bool implicit, const MbContext& context,
                     PredWeights& weights) {
  weights.luma_log2_weight_denom = implicit ? kImplicitLog2Denom : table.luma_log2_weight_denom;
  weights.chroma_log2_weight_denom = implicit ? kImplicitLog2Denom : table.chroma_log2_weight_denom;
  for (int list = 0; list < RefListCount(context.sliceType); ++list) {
    for (int index = 0; index <= context.num_ref_idx_active_minus1[list]; ++index) {
      for (int component = 0; component < kComponents; ++component) {
        // 32 over a denominator of 2^5 is a factor of one, so in implicit mode a prediction from a
        // single list stays as it is.
        const PredWeight entry = implicit ? PredWeight{1 << kImplicitLog2Denom, 0}
                                          : table.weights[list][index][component];
        weights.weight[list][index][component] = entry.weight;
        weights.offset[list][index][component] = entry.offset;
      }
    }
  }
}

void FillPairWeights(bool implicit, const MbContext& context, PredWeights& weights) {
  for (int i = 0; i <= context.num_ref_idx_active_minus1[0]; ++i) {
    for (int j = 0; j <= context.num_ref_idx_active_minus1[1]; ++j) {
      int16_t *pair0 = weights.biWeight[0][i][j], *pair1 = weights.biWeight[1][i][j];
      if (implicit) {
        const int weight = ImplicitWeight(context.frame->pixInfo, context.refList[0][i]->pixInfo,
                                          context.refList[1][j]->pixInfo);
        std::fill_n(pair0, kComponents, kImplicitWeightSum - weight);
        std::fill_n(pair1, kComponents, weight);
      } else {
        // Explicit pairs reuse the weights of their single references, so FillListWeights must
        // have run for this slice.
        std::copy_n(weights.weight[0][i], kComponents, pair0);
        std::copy_n(weights.weight[1][j], kComponents, pair1);
      }
    }
  }
}

// The weights and offsets of each reference, and the weights of each pair of them when the slice
// weights bi-prediction.
void FillWeightTables(const SliceHeader& header, bool implicit, bool pairs,
                      const MbContext& context, PredWeights& weights) {
  FillListWeights(header.pred_weight_table, implicit, context, weights);
  if (pairs) FillPairWeights(implicit, context, weights);
}

}  // namespace

void SetupWeightedPrediction(const PicParamSet& pps, const SliceHeader& header,
                             const MbContext& context, PredWeights& weights) {
  weights.weightedPred = context.sliceType == SliceType::kP && pps.weighted_pred_flag;
  weights.weightedBipred = context.sliceType == SliceType::kB
                               ? static_cast<BiPredWeighting>(pps.weighted_bipred_idc)
                               : BiPredWeighting::kNone;
  const bool pairs = weights.weightedBipred != BiPredWeighting::kNone;
  const bool implicit = weights.weightedBipred == BiPredWeighting::kImplicit;
  // Without weighting the tables keep their old contents, so they mean nothing unless weightedPred
  // or weightedBipred is set.
  if (weights.weightedPred || pairs) FillWeightTables(header, implicit, pairs, context, weights);
}

}  // namespace jvt
