#include "core/entropy/cabac_contexts.h"

#include <algorithm>
#include <cassert>
#include <span>

#include "core/entropy/cabac_init_values.h"

namespace jvt {
namespace {

using cabac_init::Pair;
using InitSet = std::array<Pair, kCabacContextCount>;

// Gives the state in which both symbols are equally probable, at every QP.
constexpr Pair kSparePair = {0, 64};

// Deals pairs that stand in ctxIdx order out to the models that they belong to.
class Dealer {
 public:
  constexpr Dealer(InitSet& set, std::span<const Pair> pairs) : set_(set), pairs_(pairs) {}

  // Each call takes the next `count` pairs, so swapping two calls shifts values to the wrong
  // models. Running past the end of the pairs breaks the build, as the table is a constant
  // expression, but pairs left over go unnoticed.
  constexpr Dealer& To(int first_context, int count) {
    std::copy_n(pairs_.begin(), count, set_.begin() + first_context);
    pairs_ = pairs_.subspan(count);
    return *this;
  }

 private:
  InitSet& set_;
  std::span<const Pair> pairs_;
};

constexpr void DealInterValues(InitSet& set, int cabac_init_idc) {
  using namespace context;
  Dealer p_types(set, cabac_init::kPTypes[cabac_init_idc]);
  p_types.To(kSkipP, 3).To(kMbTypeP, 4).To(kIntraSuffix, 3);
  p_types.To(kSubMbTypeP, 1).To(kSubMbTypePTail, 2);

  Dealer b_types(set, cabac_init::kBTypes[cabac_init_idc]);
  // kIntraSuffix is written a second time here, over the values from the P list. The call must
  // stay, or the pairs after it would land in the wrong place.
  b_types.To(kSkipB, 3).To(kMbTypeB, 3).To(kMbTypeBTail, 3).To(kIntraSuffix, 3).To(kSubMbTypeB, 4);

  Dealer motion(set, cabac_init::kMotion[cabac_init_idc]);
  // For the horizontal component this fills 51, 53, 54 and 61 to 64, and for the vertical one 56,
  // 58, 59 and 66 to 69. The gaps match the slots 0, 2 and 3 that MvdNeighbours picks.
  for (const int component : {0, kMvdStride}) {
    motion.To(kMvd + component, 1).To(kMvd + component + 2, 2).To(kMvdTail + component, 4);
  }
  motion.To(kRefIdx, 4).To(kRefIdxTail, 2);
}

constexpr void DealResidualValues(InitSet& set, int index) {
  using namespace context;
  Dealer coded(set, cabac_init::kCodedBlocks[index]);
  coded.To(kFieldFlag, 3).To(kLumaPattern, 4).To(kChromaPattern, 4).To(kChromaAcPattern, 4);
  Dealer significant(set, cabac_init::kSignificant[index]);
  Dealer last(set, cabac_init::kLast[index]);
  Dealer field_significant(set, cabac_init::kFieldSignificant[index]);
  Dealer field_last(set, cabac_init::kFieldLast[index]);
  Dealer level(set, cabac_init::kLevel[index]);

  using enum BlockCategory;
  // The categories must come in this order, because all six dealers advance together through their
  // lists.
  for (const BlockCategory category : {kLumaDc, kLumaAc, kLuma4x4, kChromaDc, kChromaAc}) {
    const BlockLayout layout = LayoutOf(category);
    // One offset serves all four groups, whose rows are all 15 long. For kLumaAc it is 15 + 1 =
    // 16, with 14 flags, so the slot for position 0 stays spare.
    const int slot = layout.significant - kSignificant + layout.firstPosition;
    const int flags = layout.maxNumCoeff() - 1;  // The last position is inferred.
    coded.To(layout.codedBlockFlag, 4);
    significant.To(kSignificant + slot, flags);
    last.To(kLast + slot, flags);
    field_significant.To(kFieldSignificant + slot, flags);
    field_last.To(kFieldLast + slot, flags);
    // Chroma DC has only four coefficients, so it gets four models for the later bins and its
    // fifth slot stays spare.
    level.To(layout.levelFirstBin, 5).To(layout.levelLaterBins, std::min(layout.maxNumCoeff(), 5));
  }
}

// The set of I slices, then those of cabac_init_idc 0 to 2.
constexpr auto CabacInitTable = [] {
  using namespace context;
  std::array<InitSet, cabac_init::kSets> table{};
  for (int index = 0; index < cabac_init::kSets; ++index) {
    InitSet& set = table[index];
    set.fill(kSparePair);
    Dealer(set, cabac_init::kIntraMbType).To(kMbTypeI, 3).To(kMbTypeITail, 5);
    Dealer modes(set, cabac_init::kQpAndIntraModes);
    modes.To(kQpDelta, 2).To(kQpDeltaTail, 2).To(kChromaMode, 3).To(kChromaModeTail, 1);
    modes.To(kPrevIntraMode, 1).To(kRemIntraMode, 1);
    if (index > 0) DealInterValues(set, index - 1);
    DealResidualValues(set, index);
  }
  return table;
}();

// In 16-bit arithmetic and without a branch, so that the loop over a table is vectorised.
CabacContext CabacInitContext(Pair pair, int16_t slice_qp) {
  const auto slope = static_cast<int16_t>(pair.m * slice_qp);
  // With m = -10, n = 70 and QP 28, the slope is -280, its shift gives -18, and the sum 52 becomes
  // From(11, 0). The clamp to 1 to 126 keeps the first argument of From within 0 to 62 on both
  // sides.
  const auto pre_ctx_state =
      std::clamp<int16_t>(static_cast<int16_t>((slope >> 4) + pair.n), 1, 126);
  return pre_ctx_state <= 63 ? CabacContext::From(63 - pre_ctx_state, 0)
                             : CabacContext::From(pre_ctx_state - 64, 1);
}

// Every model of the table from its pair of one set, group after group in ctxIdx order.
void CabacInitContextGroups(const InitSet& set, int16_t slice_qp, CabacContextTable& table) {
  for (int i = 0; i < kCabacContextCount; ++i) table[i] = CabacInitContext(set[i], slice_qp);
}

}  // namespace

void CabacInitContexts(CabacContextTable& table, SliceType slice_type, int cabac_init_idc,
                       int slice_qp) {
  assert(cabac_init_idc >= 0 && cabac_init_idc < cabac_init::kInterSets);
  const InitSet& set = CabacInitTable[IsIntraSlice(slice_type) ? 0 : 1 + cabac_init_idc];
  // Every model is overwritten, so nothing of the previous slice's adaptation survives in the
  // table.
  CabacInitContextGroups(set, static_cast<int16_t>(slice_qp), table);
}

}  // namespace jvt
